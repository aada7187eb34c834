#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace camera_sim {

// Paces the deliveries of the simulated cameras of one SDK family: freely at
// each camera's frame rate, or in step mode exactly as many deliveries as
// were allowed by step(). Also counts what was delivered.
class sim_step_gate
{
public:
    void set_step_mode(bool on);
    bool step_mode() const;
    // Allows n more deliveries in step mode.
    void step(int n);
    // Waits for the next delivery to be due; false when `stopping` was set.
    bool wait_turn(const std::atomic_bool &stopping, std::chrono::steady_clock::time_point due);
    // Wakes every waiting stream (one of them is stopping).
    void wake_all();

    void count_delivery();
    long long delivered() const { return delivered_.load(); }
    // Waits until at least n deliveries were counted; false on time-out.
    bool wait_delivered(long long n, std::chrono::milliseconds timeout);
    void reset();

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stepping = false;
    long long permits = 0;
    std::atomic<long long> delivered_{0};
};

// The delivery thread of one simulated camera. deliver() runs on that thread
// once per turn; stop() returns only after the last deliver() has returned.
class sim_stream
{
public:
    sim_stream() = default;
    sim_stream(const sim_stream &) = delete;
    sim_stream &operator=(const sim_stream &) = delete;
    ~sim_stream() { stop(); }

    void start(sim_step_gate &gate, double frames_per_second, std::function<void()> deliver);
    void stop();
    bool running() const { return worker.joinable(); }
    bool on_stream_thread() const { return worker.get_id() == std::this_thread::get_id(); }

private:
    std::thread worker;
    std::atomic_bool stopping{false};
    sim_step_gate *gate_ = nullptr;
};

} // namespace camera_sim
