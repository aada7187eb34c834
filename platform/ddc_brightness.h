#pragma once

#include "monitor_brightness.h"

#include <QString>

// Brightness of an external monitor over DDC/CI (VCP feature 0x10) through
// the ddcutil program, run by the process launcher with argument lists.
// Values are scaled between the monitor's own maximum and 0..100.
class DdcBrightness : public MonitorBrightness
{
public:
    // program: the ddcutil executable (a full path, or empty when missing).
    explicit DdcBrightness(const QString &program);

    bool is_supported() const override;
    std::optional<int> brightness() override;
    bool set_brightness(int value) override;

    // ddcutil is slow on a busy I2C bus, but a hung bus must not hold the
    // GUI for long.
    static constexpr int timeout_ms = 4000;

    // The ddcutil executable found on this system, empty when none.
    static QString find_program();

    struct Reading
    {
        int current = 0;
        int maximum = 0;
    };
    // Parses the answer of "ddcutil --brief getvcp 10" ("VCP 10 C 40 100").
    static std::optional<Reading> parse_brief_reading(const QByteArray &output);

private:
    std::optional<Reading> read();

    QString program_;
    int last_maximum_ = 0;
};
