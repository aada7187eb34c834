/*
 * Turns a text such as an environment variable's value into a camera description, and later hands
 * out that camera's faults by elapsed time. Parsing is all or nothing: a size or fault that cannot
 * be read leaves the family empty. A schedule takes over the parsed times in arm(), starts its
 * clock at the first take_due() after that, and gives out each fault once.
 */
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

// Writes width and height only on success. Both must be 8 to 16384 before rounding down to even:
// "1297x973" gives 1296 by 972.
bool parse_size(const std::string &text, int &width, int &height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    char *end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    // The first number must end exactly at the x, so "12a4x100" is refused.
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

bool parse_faults(const std::string &text, environment_camera &camera)
{
    static const char *const names[env_fault_count] = {"glitch", "stall", "error"};
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(at, end - at);
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string name = item.substr(0, equals);
        const std::string number = item.substr(equals + 1);
        char *stop = nullptr;
        const double seconds = std::strtod(number.c_str(), &stop);
        // Written as a negated comparison so that NaN, which strtod accepts, is refused along with
        // negative numbers.
        if (number.empty() || *stop != '\0' || !(seconds >= 0) || seconds > 86400)
            return false;
        bool known = false;
        for (int i = 0; i < env_fault_count; ++i) {
            if (name == names[i]) {
                camera.fault_after[i] = seconds;
                known = true;
            }
        }
        if (!known)
            return false;
        at = end + 1;
    }
    return true;
}

} // namespace

environment_camera parse_environment_camera(const char *value)
{
    environment_camera result;
    if (!value)
        return result;
    std::string text(value);
    const size_t comma = text.find(',');
    // Kept apart from the result until the family and size have been accepted too.
    environment_camera faults;
    if (comma != std::string::npos) {
        if (!parse_faults(text.substr(comma + 1), faults))
            return result; // faults that cannot be read ask for nothing
        text.erase(comma);
    }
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
        for (int i = 0; i < env_fault_count; ++i)
            result.fault_after[i] = faults.fault_after[i];
    }
    return result;
}

environment_camera environment_camera_from_env()
{
    return parse_environment_camera(std::getenv("ORVANTA_SIMULATED_CAMERA"));
}

} // namespace camera_sim

namespace camera_sim {

void env_fault_schedule::arm(const environment_camera &camera)
{
    for (int i = 0; i < env_fault_count; ++i)
        after[i] = camera.fault_after[i];
    // Set last, so a delivery thread that sees the flag also sees the times copied above.
    armed = true;
}

bool env_fault_schedule::take_due(env_fault &fault)
{
    if (!armed)
        return false;
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    long long start = 0;
    // The first caller replaces zero with its own time and starts the clock. For later callers the
    // exchange fails and puts the stored start time into `start`.
    if (started_ns.compare_exchange_strong(start, now))
        start = now;
    const double elapsed = double(now - start) / 1e9;
    for (int i = 0; i < env_fault_count; ++i) {
        // The exchange comes last, so a fault not yet due is not marked as done. With glitch=10
        // and stall=10, a call after 10.1 s returns the glitch and the next call the stall.
        if (after[i] < 0 || elapsed < after[i] || done[i].exchange(true))
            continue;
        fault = env_fault(i);
        return true;
    }
    return false;
}

} // namespace camera_sim
