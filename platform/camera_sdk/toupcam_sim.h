#pragma once

// Control of the simulated cameras of our ToupTek SDK stand-in: the devices
// it lists, their plugging, chosen failures, the call log and step mode.
// Plain C++; every function is safe from any thread.

#include "sim_call_log.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace toupcam_sim {

struct device_spec
{
    std::u16string name;
    std::u16string id;
    // Index 0 is the largest, as the cameras list them.
    std::vector<std::pair<int, int>> resolutions;
    double frames_per_second = 25.0;
};

// Calls that can be made to fail.
enum class failure {
    open_null,        // Toupcam_Open returns null
    zero_resolutions, // Toupcam_get_ResolutionNumber returns 0
    start,            // Toupcam_StartPullModeWithCallback fails
    pull,             // Toupcam_PullImage fails
    still,            // Toupcam_PullStillImage fails
    put,              // every setter (Toupcam_put_..., Toupcam_Awb...) fails; the call is still logged
};

// A camera with the given largest size and its half and quarter.
device_spec make_device(const std::u16string &name, const std::u16string &id, int width, int height);

// Removes every device and open state, clears failures, log and step mode.
// Handles still open stay valid but act as removed cameras.
void reset();
void add_device(const device_spec &spec);
// An unplugged camera leaves the enumeration; its open handles fail their pulls.
void unplug(const std::u16string &id);
void replug(const std::u16string &id);
void set_failure(failure which, bool on);

camera_sim::sim_call_log &call_log();

// In step mode no frame comes by itself; step(n) delivers exactly n.
void set_step_mode(bool on);
void step(int n);
long long frames_delivered();
bool wait_frames_delivered(long long n, std::chrono::milliseconds timeout);

// Fires a callback event of the open stream of that camera (exposure,
// temperature and tint, gains) as the camera would.
bool fire_event(const std::u16string &id, unsigned event);
// A cable glitch: the camera leaves the enumeration and comes back after
// `gone_for`; its open handles report TOUPCAM_EVENT_DISCONNECTED and deliver
// nothing more, as the device returns as a new one.
void glitch(const std::u16string &id, std::chrono::milliseconds gone_for);
// The delivering camera of that id hangs: no frame and no event any more
// (but the no-frame event, when its timeout is set) until it is opened anew.
bool stall(const std::u16string &id);
// The delivering camera of that id reports TOUPCAM_EVENT_ERROR and delivers
// nothing more until it is opened anew; it stays listed.
bool fail(const std::u16string &id);
// Number of handles that are open now.
int open_handles();
// The value last put by a named setter (or reached by auto exposure) on an open camera of that id
// ("ExpoTime", "Brightness", "Option24", ...); `fallback` when never put.
long long property(const std::u16string &id, const std::string &name, long long fallback = 0);

} // namespace toupcam_sim
