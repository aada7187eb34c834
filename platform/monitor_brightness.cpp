/*
 * Swaps in a new brightness and hands back the old one.
 */
#include "monitor_brightness.h"

std::optional<int> MonitorBrightness::exchange_brightness(int value)
{
    const std::optional<int> before = brightness();
    if (before)
        set_brightness(value);
    return before;
}
