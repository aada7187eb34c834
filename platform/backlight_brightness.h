#pragma once

#include "monitor_brightness.h"

#include <QString>
#include <QStringList>

// Brightness through the kernel's backlight class: the first device under
// <sysfs>/class/backlight with readable brightness and max_brightness files
// (firmware devices first, then platform, then raw). Values are scaled
// between the device's 0..max_brightness and 0..100. Where this user may not
// write the brightness file, the login manager sets it for the user's
// session (busctl, through the process launcher).
class BacklightBrightness : public MonitorBrightness
{
public:
    // sysfs_root is "/sys" on a real system; tests give a folder of their own.
    explicit BacklightBrightness(const QString &sysfs_root = QStringLiteral("/sys"));
    // busctl: the busctl executable, empty for none.
    BacklightBrightness(const QString &sysfs_root, const QString &busctl);

    bool is_supported() const override;
    std::optional<int> brightness() override;
    bool set_brightness(int value) override;

    // The device folder in use, empty when there is none.
    QString device_path() const { return device_; }

    // Whether a usable backlight device exists under sysfs_root.
    static bool available(const QString &sysfs_root = QStringLiteral("/sys"));

    // The arguments given to busctl to set a raw value for a device name.
    static QStringList session_arguments(const QString &device_name, int raw);
    static constexpr int session_timeout_ms = 3000;

private:
    static QString find_device(const QString &sysfs_root);
    std::optional<int> max_brightness() const;

    QString device_;
    QString busctl_;
};
