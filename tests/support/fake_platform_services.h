#pragma once

#include "fake_monitor_brightness.h"
#include "fake_patient_screen.h"
#include "fake_power_control.h"
#include "fake_volume_watcher.h"
#include "platform_services.h"

// Installs, for its lifetime, a platform services factory that hands out
// fakes; the test keeps pointers to the fakes of the last set made (owned
// by whoever took the set).
class FakePlatformServices
{
public:
    FakePlatformServices()
    {
        set_platform_services_factory([this] {
            PlatformServices services;
            auto brightness = std::make_unique<FakeMonitorBrightness>(initial_brightness);
            auto screen = std::make_unique<FakePatientScreen>();
            auto watcher = std::make_unique<FakeVolumeWatcher>();
            auto power = std::make_unique<FakePowerControl>();
            this->brightness = brightness.get();
            this->screen = screen.get();
            this->watcher = watcher.get();
            this->power = power.get();
            watcher->start();
            services.brightness = std::move(brightness);
            services.patient_screen = std::move(screen);
            services.volume_watcher = std::move(watcher);
            services.power = std::move(power);
            return services;
        });
    }
    ~FakePlatformServices() { set_platform_services_factory(nullptr); }

    FakePlatformServices(const FakePlatformServices &) = delete;
    FakePlatformServices &operator=(const FakePlatformServices &) = delete;

    std::optional<int> initial_brightness = 50;
    FakeMonitorBrightness *brightness = nullptr;
    FakePatientScreen *screen = nullptr;
    FakeVolumeWatcher *watcher = nullptr;
    FakePowerControl *power = nullptr;
};
