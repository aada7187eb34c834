/*
 * Stands in for monitor brightness, the second display, volume events and power off with fakes
 * that report to one shared log. FakePlatform installs a factory whose lambda builds the whole set
 * around a pointer to its own log, so a test reads the log while the window owns the fakes. The
 * log must outlive those fakes, which is why a fixture declares its FakePlatform before the
 * window.
 */
#pragma once

#include "platform_services.h"

#include <QList>
#include <memory>

// Desktop services that only record what the main window asks of them.
// One shared log per test, so a test can look after the window took its set.
struct FakePlatformLog
{
    int brightness = 40;
    bool brightness_readable = true;
    QList<int> brightness_sets;
    QList<bool> patient_screen_requests;
    int power_off_requests = 0;
    bool power_off_accepted = true;
    // Borrowed: a unique_ptr in the services owns the watcher. Null until the factory has run.
    VolumeWatcher *watcher = nullptr;
};

class FakeBrightness : public MonitorBrightness
{
public:
    explicit FakeBrightness(FakePlatformLog *log) : log(log) {}
    bool is_supported() const override { return log->brightness_readable; }
    std::optional<int> brightness() override
    {
        if (!log->brightness_readable)
            return std::nullopt;
        return log->brightness;
    }
    bool set_brightness(int value) override
    {
        log->brightness_sets << value;
        // Written back so that the next brightness() reads it: 40 at first, 70 after
        // set_brightness(70).
        log->brightness = value;
        return true;
    }

private:
    FakePlatformLog *log;
};

class FakePatientScreen : public PatientScreen
{
public:
    explicit FakePatientScreen(FakePlatformLog *log) : log(log) {}
    bool has_second_display() override { return true; }
    bool set_enabled(bool on) override
    {
        log->patient_screen_requests << on;
        return true;
    }

private:
    FakePlatformLog *log;
};

class FakeVolumeWatcher : public VolumeWatcher
{
public:
    void start() override {}
    void stop() override {}
    void mount(const QString &path) { emit volume_mounted(path); }
    void remove(const QString &path) { emit volume_removed(path); }
};

class FakePower : public PowerControl
{
public:
    explicit FakePower(FakePlatformLog *log) : log(log) {}
    bool power_off() override
    {
        ++log->power_off_requests;
        return log->power_off_accepted;
    }

private:
    FakePlatformLog *log;
};

// Installs a factory of fakes for its lifetime.
class FakePlatform
{
public:
    FakePlatform()
    {
        FakePlatformLog *l = &log;
        set_platform_services_factory([l] {
            PlatformServices services;
            services.brightness = std::make_unique<FakeBrightness>(l);
            services.patient_screen = std::make_unique<FakePatientScreen>(l);
            auto watcher = std::make_unique<FakeVolumeWatcher>();
            // Taken before the move below, which leaves the local pointer null.
            l->watcher = watcher.get();
            services.volume_watcher = std::move(watcher);
            services.power = std::make_unique<FakePower>(l);
            return services;
        });
    }
    // The empty function replaces the lambda, whose pointer leads into this object.
    ~FakePlatform() { set_platform_services_factory({}); }

    // The cast holds because the factory above stores a FakeVolumeWatcher there.
    FakeVolumeWatcher *watcher() const { return static_cast<FakeVolumeWatcher *>(log.watcher); }

    FakePlatformLog log;
};
