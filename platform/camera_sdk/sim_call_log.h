#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace camera_sim {

// One call that a simulated SDK received: its name, its number arguments in
// order (the handle left out) and its text argument, if any.
struct sim_call
{
    std::string name;
    std::vector<long long> args;
    std::string text;
};

// The calls of one SDK family, in order; safe from every thread.
class sim_call_log
{
public:
    void add(std::string name, std::vector<long long> args = {}, std::string text = {});
    std::vector<sim_call> calls() const;
    // How many calls of this name were made.
    int count(const std::string &name) const;
    void clear();

private:
    mutable std::mutex mutex;
    std::vector<sim_call> entries;
};

} // namespace camera_sim
