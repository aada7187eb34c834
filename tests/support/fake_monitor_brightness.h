#pragma once

#include "monitor_brightness.h"

#include <QList>

#include <algorithm>

// A monitor in memory: remembers its brightness and every value set.
class FakeMonitorBrightness : public MonitorBrightness
{
public:
    explicit FakeMonitorBrightness(std::optional<int> value = 50)
        : value_(value)
    {
    }

    bool is_supported() const override { return value_.has_value(); }
    std::optional<int> brightness() override { return value_; }
    bool set_brightness(int value) override
    {
        set_calls.append(value);
        if (!value_)
            return false;
        value_ = std::clamp(value, minimum, maximum);
        return true;
    }

    // Nothing makes the monitor unreadable, as a monitor without DDC is.
    void set_value(std::optional<int> value) { value_ = value; }

    QList<int> set_calls;

private:
    std::optional<int> value_;
};
