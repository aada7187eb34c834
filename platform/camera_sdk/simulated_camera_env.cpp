#include "simulated_camera_env.h"

#include <cstdlib>

namespace camera_sim {

namespace {

struct family_default
{
    const char *name;
    int width;
    int height;
};

constexpr family_default families[] = {
    {"touptek", 2592, 1944},
    {"uvcsam", 2592, 1944},
    {"scmcam", 3840, 2160},
};

bool parse_size(const std::string &text, int &width, int &height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    char *end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x)
        return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || w < 8 || h < 8 || w > 16384 || h > 16384)
        return false;
    // Even sizes, so the halved resolutions stay whole.
    width = int(w) & ~1;
    height = int(h) & ~1;
    return true;
}

} // namespace

environment_camera parse_environment_camera(const char *value)
{
    environment_camera result;
    if (!value)
        return result;
    const std::string text(value);
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    for (const family_default &f : families) {
        if (name != f.name)
            continue;
        int width = f.width;
        int height = f.height;
        if (colon != std::string::npos && !parse_size(text.substr(colon + 1), width, height))
            return result; // a size that cannot be read asks for nothing
        result.family = f.name;
        result.width = width;
        result.height = height;
    }
    return result;
}

environment_camera environment_camera_from_env()
{
    return parse_environment_camera(std::getenv("ORVANTA_SIMULATED_CAMERA"));
}

} // namespace camera_sim
