#pragma once

#include <optional>

// Brightness of the primary monitor on a 0..100 scale, whatever the scale of
// the device behind it. A monitor that cannot be driven reports failure
// (empty value, false) and is left alone. GUI thread.
class MonitorBrightness
{
public:
    virtual ~MonitorBrightness() = default;

    // Whether a device was found that these calls can drive.
    virtual bool is_supported() const = 0;

    // The current brightness 0..100, or nothing when it cannot be read.
    virtual std::optional<int> brightness() = 0;

    // Sets the brightness; the value is clamped to 0..100. False on failure.
    virtual bool set_brightness(int value) = 0;

    // Reads the current brightness and, only when that succeeds, sets the new
    // one. Returns the brightness it had before, or nothing when it could not
    // be read (then nothing was changed).
    std::optional<int> exchange_brightness(int value);

    static constexpr int minimum = 0;
    static constexpr int maximum = 100;
};
