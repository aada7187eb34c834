/*
 * Stands in when no brightness control was found, failing each request at once.
 */
#include "unsupported_brightness.h"

bool UnsupportedBrightness::is_supported() const
{
    return false;
}

std::optional<int> UnsupportedBrightness::brightness()
{
    return std::nullopt;
}

bool UnsupportedBrightness::set_brightness(int)
{
    return false;
}
