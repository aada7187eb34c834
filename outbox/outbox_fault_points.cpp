/*
 * Keeps one process-wide hook behind a mutex; a step runs a copy of it unlocked, so the hook may
 * call set_hook.
 */
#include "outbox_fault_points.h"

#include <mutex>

namespace outbox_fault_points {

namespace {

std::mutex guard;
hook current;

} // namespace

void set_hook(hook h)
{
    std::lock_guard<std::mutex> lock(guard);
    current = std::move(h);
}

outcome at(step s)
{
    hook h;
    {
        std::lock_guard<std::mutex> lock(guard);
        h = current;
    }
    return h ? h(s) : outcome::go_on;
}

} // namespace outbox_fault_points
