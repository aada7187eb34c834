#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace camera_sim {

// Faults of a simulated camera that the environment can ask for, each once,
// a number of seconds after the camera first began to deliver.
enum class env_fault {
    glitch, // unplugged and plugged in again 50 ms later
    stall,  // no frame any more, no event, until the camera is opened anew
    error,  // an error event, then nothing more until the camera is opened anew
};
constexpr int env_fault_count = 3;

// The simulated camera asked for by the environment variable
// ORVANTA_SIMULATED_CAMERA: "touptek", "uvcsam" or "scmcam", optionally
// followed by ":WIDTHxHEIGHT" for the largest resolution, then optionally by
// ",glitch=S", ",stall=S", ",error=S" (S seconds, a decimal number) for
// faults, e.g. "touptek:1296x972,glitch=10,stall=30".
struct environment_camera
{
    std::string family; // empty when none (or an unknown one) is asked for
    int width = 0;
    int height = 0;
    double fault_after[env_fault_count] = {-1, -1, -1}; // seconds; negative when not asked for
};

environment_camera parse_environment_camera(const char *value);
environment_camera environment_camera_from_env();

// The faults of one environment camera, due in turn once its delivery began.
class env_fault_schedule
{
public:
    void arm(const environment_camera &camera);
    // Called by each delivery; the fault that is due now (each comes once),
    // or false. Safe from any thread.
    bool take_due(env_fault &fault);

private:
    std::atomic_bool armed{false};
    std::atomic<long long> started_ns{0};
    double after[env_fault_count] = {-1, -1, -1};
    std::atomic_bool done[env_fault_count] = {};
};

// How long a glitch keeps a simulated camera unplugged.
constexpr std::chrono::milliseconds env_glitch_length{50};

// Called by each delivery of a simulated camera: the fault of the schedule
// that is due now happens to the camera behind handle. A glitch goes
// through the camera's registry (which unplugs and plugs it in again); a
// stall or an error is marked on the handle, which delivers nothing more.
template <typename Registry, typename Handle>
void apply_due_fault(env_fault_schedule &schedule, Registry &registry, Handle handle)
{
    env_fault fault;
    if (!schedule.take_due(fault))
        return;
    switch (fault) {
    case env_fault::glitch:
        registry.glitch(handle->spec.id, env_glitch_length);
        break;
    case env_fault::stall:
        handle->stalled = true;
        break;
    case env_fault::error:
        handle->failed = true;
        break;
    }
}

} // namespace camera_sim
