/*
 * Builds the set of desktop services, either from an installed factory or from this system's own
 * implementations. make_platform_services() decides between the two on each call, so a factory
 * must be installed before the set is made and does not affect sets already handed out.
 */
#include "platform_services.h"

#include "backlight_brightness.h"
#include "ddc_brightness.h"
#include "mount_table_watcher.h"
#include "system_power_off.h"
#include "unsupported_brightness.h"
#include "xrandr_patient_screen.h"

namespace {

PlatformServicesFactory &installed_factory()
{
    // Starts empty, which means the system services.
    static PlatformServicesFactory factory;
    return factory;
}

std::unique_ptr<MonitorBrightness> make_brightness()
{
    if (BacklightBrightness::available())
        return std::make_unique<BacklightBrightness>();
    const QString ddcutil = DdcBrightness::find_program();
    if (!ddcutil.isEmpty())
        return std::make_unique<DdcBrightness>(ddcutil);
    return std::make_unique<UnsupportedBrightness>();
}

} // namespace

PlatformServices make_system_platform_services()
{
    PlatformServices services;
    services.brightness = make_brightness();
    services.patient_screen = std::make_unique<XrandrPatientScreen>(XrandrPatientScreen::find_program());
    auto watcher = std::make_unique<MountTableWatcher>();
    // Nobody is connected yet, but start() emits nothing for volumes already present, so no signal
    // is lost here.
    watcher->start();
    services.volume_watcher = std::move(watcher);
    services.power = std::make_unique<SystemPowerOff>();
    return services;
}

void set_platform_services_factory(PlatformServicesFactory factory)
{
    installed_factory() = std::move(factory);
}

PlatformServices make_platform_services()
{
    if (installed_factory())
        return installed_factory()();
    return make_system_platform_services();
}
