/*
 * Stores calls in arrival order in one vector, with each method holding the same mutex for its
 * whole body. calls returns a copy, so a reader can walk through it while other threads keep
 * adding.
 */
#include "sim_call_log.h"

#include <algorithm>

namespace camera_sim {

void sim_call_log::add(std::string name, std::vector<long long> args, std::string text)
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back({std::move(name), std::move(args), std::move(text)});
}

std::vector<sim_call> sim_call_log::calls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
}

int sim_call_log::count(const std::string &name) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(std::count_if(entries.begin(), entries.end(), [&](const sim_call &c) { return c.name == name; }));
}

void sim_call_log::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
}

} // namespace camera_sim
