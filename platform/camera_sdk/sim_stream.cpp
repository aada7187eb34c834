/*
 * Runs one thread per simulated camera that calls a delivery function once per turn, and decides
 * when each turn comes. A stream's thread loops through the gate's wait_turn(), its deliver
 * function and count_delivery(). Streams given the same gate share its mode, permits and count.
 * One condition variable serves pacing, stopping and wait_delivered(), so a woken thread has to
 * check its own condition again.
 */
#include "sim_stream.h"

namespace camera_sim {

void sim_step_gate::set_step_mode(bool on)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stepping = on;
        // Permits left over are dropped, so step mode begins with no turn allowed.
        permits = 0;
    }
    changed.notify_all();
}

bool sim_step_gate::step_mode() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return stepping;
}

void sim_step_gate::step(int n)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        permits += n;
    }
    changed.notify_all();
}

bool sim_step_gate::wait_turn(const std::atomic_bool &stopping, std::chrono::steady_clock::time_point due)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (stopping.load())
            return false;
        // Step mode ignores the due time. A permit goes to whichever stream takes the lock first,
        // so step(2) may give both turns to one camera.
        if (stepping) {
            if (permits > 0) {
                --permits;
                return true;
            }
            changed.wait(lock);
        } else if (changed.wait_until(lock, due) == std::cv_status::timeout) {
            // The lock was released during the wait, so both values are read again: if step mode
            // came on meanwhile, this turn needs a permit.
            if (stopping.load())
                return false;
            if (!stepping)
                return true;
        }
    }
}

void sim_step_gate::wake_all()
{
    // Taking the lock orders the wake-up after a waiter's last check.
    { std::lock_guard<std::mutex> lock(mutex); }
    changed.notify_all();
}

void sim_step_gate::count_delivery()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++delivered_;
    }
    changed.notify_all();
}

bool sim_step_gate::wait_delivered(long long n, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return delivered_.load() >= n; });
}

void sim_step_gate::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    stepping = false;
    permits = 0;
    delivered_ = 0;
}

void sim_stream::start(sim_step_gate &gate, double frames_per_second, std::function<void()> deliver)
{
    stop();
    stopping = false;
    gate_ = &gate;
    // A rate of zero or less becomes 25 frames per second, a period of 40 ms.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / (frames_per_second > 0 ? frames_per_second : 25.0)));
    worker = std::thread([this, &gate, period, deliver = std::move(deliver)] {
        auto due = std::chrono::steady_clock::now() + period;
        while (gate.wait_turn(stopping, due)) {
            deliver();
            gate.count_delivery();
            due += period;
            const auto now = std::chrono::steady_clock::now();
            if (due < now)
                due = now; // a slow consumer does not earn a burst afterwards
        }
    });
}

void sim_stream::stop()
{
    if (!worker.joinable())
        return;
    // Set before wake_all(), so a woken waiter finds the flag and leaves.
    stopping = true;
    if (gate_)
        gate_->wake_all();
    if (on_stream_thread()) {
        // Stopped from its own delivery: the thread ends after this turn.
        worker.detach();
        return;
    }
    worker.join();
}

} // namespace camera_sim
