#pragma once

#include "monitor_brightness.h"
#include "patient_screen.h"
#include "power_control.h"
#include "volume_watcher.h"

#include <functional>
#include <memory>

// The desktop services the main window uses: monitor brightness, the
// patient's screen, removable-volume notifications and power-off. The main
// window takes one set with make_platform_services() in the GUI thread and
// keeps it for its lifetime; tests install a factory that gives fakes.
struct PlatformServices
{
    std::unique_ptr<MonitorBrightness> brightness;
    std::unique_ptr<PatientScreen> patient_screen;
    std::unique_ptr<VolumeWatcher> volume_watcher;   // started, no parent
    std::unique_ptr<PowerControl> power;
};

// The services of this system: backlight, else DDC (ddcutil), else
// unsupported brightness; xrandr patient screen; mount table watcher
// (started); orderly system power-off.
PlatformServices make_system_platform_services();

using PlatformServicesFactory = std::function<PlatformServices()>;

// Tests replace the factory; an empty one restores the system services.
void set_platform_services_factory(PlatformServicesFactory factory);

// A new set from the installed factory, or the system services.
PlatformServices make_platform_services();
