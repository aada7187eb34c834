#pragma once

// Control of the simulated cameras of our uvcsam SDK stand-in. Plain C++;
// every function is safe from any thread.

#include "sim_call_log.h"
#include "sim_pattern.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace uvcsam_sim {

struct device_spec
{
    std::u16string name;
    std::u16string id;
    std::vector<std::pair<int, int>> resolutions; // index 0 the largest
    double frames_per_second = 25.0;
    camera_sim::pixel_layout layout = camera_sim::pixel_layout::rgba;
};

enum class failure {
    open_null,        // Uvcsam_open returns null
    zero_resolutions, // Uvcsam_range of the resolutions gives 0
    range,            // Uvcsam_range fails
    get,              // Uvcsam_get fails
    start,            // Uvcsam_start fails
    put,              // Uvcsam_put of any property but the resolution fails; the call is still logged
};

// A camera with the given largest size and its half and quarter.
device_spec make_device(const std::u16string &name, const std::u16string &id, int width, int height,
                        camera_sim::pixel_layout layout);

void reset();
void add_device(const device_spec &spec);
// An unplugged camera leaves the enumeration; a delivering handle announces
// its removal (UVCSAM_EVENT_DISCONNECT) and delivers nothing more.
void unplug(const std::u16string &id);
void replug(const std::u16string &id);
void set_failure(failure which, bool on);

camera_sim::sim_call_log &call_log();

void set_step_mode(bool on);
void step(int n);
long long frames_delivered();
bool wait_frames_delivered(long long n, std::chrono::milliseconds timeout);

// Adds event bits to the next delivery of that camera's stream.
bool fire_event(const std::u16string &id, unsigned bits);
// A cable glitch: the camera leaves the enumeration and comes back after
// `gone_for`; a delivering handle announces its removal and delivers
// nothing more.
void glitch(const std::u16string &id, std::chrono::milliseconds gone_for);
// The delivering camera hangs: nothing more comes, not even an event.
bool stall(const std::u16string &id);
// The delivering camera reports UVCSAM_EVENT_ERROR and delivers nothing more.
bool fail(const std::u16string &id);
int open_handles();
long long property(const std::u16string &id, int number, long long fallback = 0);

} // namespace uvcsam_sim
