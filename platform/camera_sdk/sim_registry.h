#pragma once

// What both SDK stand-ins keep of their simulated cameras: the devices
// plugged in, the handles open on them, the failures chosen by a test, the
// call log and the pacing of the deliveries. `Handle` is the stand-in's
// handle type; it holds the device's `spec`, an atomic `removed` flag and
// its delivery `stream`. Safe from any thread.

#include "sim_call_log.h"
#include "sim_stream.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace camera_sim {

// Copies a name into a text field of an SDK's device entry, always ended by 0.
template <size_t capacity>
void copy_text(char16_t (&target)[capacity], const std::u16string &text)
{
    const size_t n = std::min(capacity - 1, text.size());
    std::copy(text.begin(), text.begin() + long(n), target);
    target[n] = 0;
}

// The resolutions a simulated camera offers: its full size, then half and a
// quarter of it (even sides), largest first.
inline std::vector<std::pair<int, int>> halving_resolutions(int width, int height)
{
    return {{width, height}, {(width / 2) & ~1, (height / 2) & ~1}, {(width / 4) & ~1, (height / 4) & ~1}};
}

template <typename Spec, typename Handle, typename Failure>
class sim_registry
{
public:
    // Removes every device, clears failures, log and step mode. Handles
    // still open stay valid but act as removed cameras.
    void reset()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            devices.clear();
            for (Handle *h : handles)
                h->removed = true;
        }
        for (auto &f : failures)
            f = false;
        log.clear();
        gate.reset();
    }

    void add_device(const Spec &spec)
    {
        std::lock_guard<std::mutex> lock(mutex);
        devices.push_back({spec, true, std::nullopt});
    }

    // An unplugged camera leaves the enumeration and its open handles act
    // as removed; plugged in again it is listed again.
    void set_plugged(const std::u16string &id, bool plugged)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (slot &d : devices) {
            if (d.spec.id == id) {
                d.plugged = plugged;
                d.back_at.reset();
            }
        }
        for (Handle *h : handles) {
            if (!plugged && h->spec.id == id)
                h->removed = true;
        }
    }

    // A cable glitch: the camera leaves the enumeration, its open handles
    // act as removed for good (the device comes back as a new one), and it
    // is listed again once `gone_for` has passed.
    void glitch(const std::u16string &id, std::chrono::milliseconds gone_for)
    {
        set_plugged(id, false);
        std::lock_guard<std::mutex> lock(mutex);
        for (slot &d : devices) {
            if (d.spec.id == id)
                d.back_at = std::chrono::steady_clock::now() + gone_for;
        }
    }

    void set_failure(Failure which, bool on) { failures.at(size_t(which)) = on; }
    bool failing(Failure which) const { return failures.at(size_t(which)).load(); }
    sim_call_log &call_log() { return log; }
    sim_step_gate &step_gate() { return gate; }

    bool is_open(const Handle *h)
    {
        if (!h)
            return false;
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(handles.begin(), handles.end(), h) != handles.end();
    }

    int open_handles()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(handles.size());
    }

    // Fills the SDK's device entries with the plugged devices, at most
    // `most` of them; a null array only counts them.
    template <typename Entry>
    unsigned enumerate(Entry *entries, unsigned most)
    {
        std::lock_guard<std::mutex> lock(mutex);
        come_back();
        unsigned n = 0;
        for (const slot &d : devices) {
            if (!d.plugged || n >= most)
                continue;
            if (entries) {
                std::memset(&entries[n], 0, sizeof(Entry));
                copy_text(entries[n].displayname, d.spec.name);
                copy_text(entries[n].id, d.spec.id);
            }
            ++n;
        }
        return n;
    }

    // A new handle on the plugged device of that id; null when there is none.
    Handle *open(const std::u16string &id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        come_back();
        for (const slot &d : devices) {
            if (d.plugged && d.spec.id == id && !d.spec.resolutions.empty()) {
                auto *h = new Handle;
                h->spec = d.spec;
                handles.push_back(h);
                return h;
            }
        }
        return nullptr;
    }

    // Stops the handle's delivery and forgets it; an unknown handle is left alone.
    void close(Handle *h)
    {
        if (!is_open(h))
            return;
        h->stream.stop();
        {
            std::lock_guard<std::mutex> lock(mutex);
            handles.erase(std::find(handles.begin(), handles.end(), h));
        }
        delete h;
    }

    // Runs f on the first open handle of that id (of those delivering, when
    // `delivering`) under the registry's lock; false when there is none.
    template <typename F>
    bool with_handle(const std::u16string &id, bool delivering, F &&f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Handle *h : handles) {
            if (h->spec.id == id && (!delivering || h->stream.running())) {
                f(*h);
                return true;
            }
        }
        return false;
    }

private:
    struct slot
    {
        Spec spec;
        bool plugged = true;
        std::optional<std::chrono::steady_clock::time_point> back_at; // after a glitch
    };

    // Devices whose glitch is over are plugged in again (lock held).
    void come_back()
    {
        const auto now = std::chrono::steady_clock::now();
        for (slot &d : devices) {
            if (d.back_at && now >= *d.back_at) {
                d.plugged = true;
                d.back_at.reset();
            }
        }
    }

    std::mutex mutex;
    std::vector<slot> devices;
    std::vector<Handle *> handles;
    std::array<std::atomic_bool, 8> failures{};
    sim_call_log log;
    sim_step_gate gate;
};

} // namespace camera_sim
