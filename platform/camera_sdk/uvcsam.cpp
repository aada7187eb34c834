#include "uvcsam.h"

#include "sim_stream.h"
#include "simulated_camera_env.h"
#include "uvcsam_sim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

struct UvcsamT
{
    uvcsam_sim::device_spec spec;
    std::atomic_bool removed{false};
    std::atomic_bool paused{false};
    std::mutex mutex; // properties, pending events
    std::map<int, long long> properties;
    int resolution = 0;
    unsigned pending_bits = 0;
    std::uint32_t counter = 0; // delivery thread only
    void *buffer = nullptr;
    PUVCSAM_CALLBACK callback = nullptr;
    void *context = nullptr;
    bool removal_reported = false; // delivery thread only
    camera_sim::sim_stream stream;
};

namespace {

struct device_slot
{
    uvcsam_sim::device_spec spec;
    bool plugged = true;
};

struct registry
{
    std::mutex mutex;
    std::vector<device_slot> devices;
    std::vector<UvcsamT *> handles;
    std::array<std::atomic_bool, 5> failures{};
    camera_sim::sim_call_log log;
    camera_sim::sim_step_gate gate;
};

registry &reg()
{
    static registry r;
    return r;
}

bool failing(uvcsam_sim::failure which)
{
    return reg().failures[size_t(which)].load();
}

void install_environment_camera()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const camera_sim::environment_camera wanted = camera_sim::environment_camera_from_env();
        if (wanted.family == "uvcsam")
            uvcsam_sim::add_device(uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc-sim-0", wanted.width, wanted.height,
                                                           camera_sim::pixel_layout::rgba));
        else if (wanted.family == "scmcam")
            uvcsam_sim::add_device(uvcsam_sim::make_device(u"SCM0S08300KPA", u"scm-sim-0", wanted.width, wanted.height,
                                                           camera_sim::pixel_layout::bgra));
    });
}

bool is_open(HUvcsam h)
{
    if (!h)
        return false;
    std::lock_guard<std::mutex> lock(reg().mutex);
    return std::find(reg().handles.begin(), reg().handles.end(), h) != reg().handles.end();
}

void copy_text(char16_t *target, size_t capacity, const std::u16string &text)
{
    const size_t n = std::min(capacity - 1, text.size());
    std::copy(text.begin(), text.begin() + long(n), target);
    target[n] = 0;
}

void deliver(HUvcsam h)
{
    if (h->removed) {
        if (!h->removal_reported) {
            h->removal_reported = true;
            h->callback(UVCSAM_EVENT_DISCONNECT, h->context);
        }
        return;
    }
    unsigned bits = 0;
    int resolution = 0;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        std::swap(bits, h->pending_bits);
        resolution = h->resolution;
    }
    if (!h->paused) {
        const auto size = h->spec.resolutions[size_t(resolution)];
        camera_sim::fill_test_pattern(static_cast<std::uint8_t *>(h->buffer), size.first, size.second, ++h->counter,
                                      h->spec.layout);
        bits |= UVCSAM_EVENT_IMAGE;
    }
    if (bits)
        h->callback(bits, h->context);
}

} // namespace

namespace uvcsam_sim {

device_spec make_device(const std::u16string &name, const std::u16string &id, int width, int height,
                        camera_sim::pixel_layout layout)
{
    device_spec spec;
    spec.name = name;
    spec.id = id;
    spec.resolutions = {{width, height}, {(width / 2) & ~1, (height / 2) & ~1}, {(width / 4) & ~1, (height / 4) & ~1}};
    spec.layout = layout;
    return spec;
}

void reset()
{
    std::lock_guard<std::mutex> lock(reg().mutex);
    reg().devices.clear();
    for (UvcsamT *h : reg().handles)
        h->removed = true;
    for (auto &f : reg().failures)
        f = false;
    reg().log.clear();
    reg().gate.reset();
}

void add_device(const device_spec &spec)
{
    std::lock_guard<std::mutex> lock(reg().mutex);
    reg().devices.push_back({spec, true});
}

void unplug(const std::u16string &id)
{
    std::lock_guard<std::mutex> lock(reg().mutex);
    for (device_slot &d : reg().devices) {
        if (d.spec.id == id)
            d.plugged = false;
    }
    for (UvcsamT *h : reg().handles) {
        if (h->spec.id == id)
            h->removed = true;
    }
}

void replug(const std::u16string &id)
{
    std::lock_guard<std::mutex> lock(reg().mutex);
    for (device_slot &d : reg().devices) {
        if (d.spec.id == id)
            d.plugged = true;
    }
}

void set_failure(failure which, bool on)
{
    reg().failures[size_t(which)] = on;
}

camera_sim::sim_call_log &call_log()
{
    return reg().log;
}

void set_step_mode(bool on)
{
    reg().gate.set_step_mode(on);
}

void step(int n)
{
    reg().gate.step(n);
}

long long frames_delivered()
{
    return reg().gate.delivered();
}

bool wait_frames_delivered(long long n, std::chrono::milliseconds timeout)
{
    return reg().gate.wait_delivered(n, timeout);
}

bool fire_event(const std::u16string &id, unsigned bits)
{
    std::lock_guard<std::mutex> lock(reg().mutex);
    for (UvcsamT *h : reg().handles) {
        if (h->spec.id == id && h->stream.running()) {
            std::lock_guard<std::mutex> props(h->mutex);
            h->pending_bits |= bits;
            return true;
        }
    }
    return false;
}

int open_handles()
{
    std::lock_guard<std::mutex> lock(reg().mutex);
    return int(reg().handles.size());
}

long long property(const std::u16string &id, int number, long long fallback)
{
    std::lock_guard<std::mutex> lock(reg().mutex);
    for (UvcsamT *h : reg().handles) {
        if (h->spec.id != id)
            continue;
        std::lock_guard<std::mutex> props(h->mutex);
        const auto found = h->properties.find(number);
        return found == h->properties.end() ? fallback : found->second;
    }
    return fallback;
}

} // namespace uvcsam_sim

unsigned Uvcsam_enum(UvcsamDevice arr[UVCSAM_MAX])
{
    install_environment_camera();
    reg().log.add("Uvcsam_enum");
    std::lock_guard<std::mutex> lock(reg().mutex);
    unsigned n = 0;
    for (const device_slot &d : reg().devices) {
        if (!d.plugged || n >= UVCSAM_MAX)
            continue;
        if (arr) {
            std::memset(&arr[n], 0, sizeof(UvcsamDevice));
            copy_text(arr[n].displayname, 128, d.spec.name);
            copy_text(arr[n].id, 128, d.spec.id);
        }
        ++n;
    }
    return n;
}

HUvcsam Uvcsam_open(const char16_t *id)
{
    const std::u16string wanted = id ? std::u16string(id) : std::u16string();
    reg().log.add("Uvcsam_open", {}, std::string(wanted.begin(), wanted.end()));
    if (failing(uvcsam_sim::failure::open_null))
        return nullptr;
    std::lock_guard<std::mutex> lock(reg().mutex);
    for (const device_slot &d : reg().devices) {
        if (d.plugged && d.spec.id == wanted && !d.spec.resolutions.empty()) {
            auto *h = new UvcsamT;
            h->spec = d.spec;
            reg().handles.push_back(h);
            return h;
        }
    }
    return nullptr;
}

void Uvcsam_close(HUvcsam h)
{
    reg().log.add("Uvcsam_close");
    if (!is_open(h))
        return;
    h->stream.stop();
    {
        std::lock_guard<std::mutex> lock(reg().mutex);
        reg().handles.erase(std::find(reg().handles.begin(), reg().handles.end(), h));
    }
    delete h;
}

int Uvcsam_range(HUvcsam h, int nId, int *pMin, int *pMax, int *pDef)
{
    reg().log.add("Uvcsam_range", {nId});
    if (!is_open(h) || h->removed || failing(uvcsam_sim::failure::range))
        return -1;
    if (nId == UVCSAM_RES) {
        const int n = failing(uvcsam_sim::failure::zero_resolutions) ? 0 : int(h->spec.resolutions.size());
        if (pMin)
            *pMin = 0;
        if (pMax)
            *pMax = n;
        if (pDef)
            *pDef = 0;
        return 0;
    }
    if (pMin)
        *pMin = 0;
    if (pMax)
        *pMax = 255;
    if (pDef)
        *pDef = 0;
    return 0;
}

int Uvcsam_get(HUvcsam h, int nId, int *pVal)
{
    reg().log.add("Uvcsam_get", {nId});
    if (!is_open(h) || h->removed || !pVal || failing(uvcsam_sim::failure::get))
        return -1;
    const unsigned id = unsigned(nId);
    if (id & (UVCSAM_WIDTH | UVCSAM_HEIGHT)) {
        const unsigned index = id & 0x0fffffffu;
        if (index >= h->spec.resolutions.size())
            return -1;
        const auto size = h->spec.resolutions[index];
        *pVal = (id & UVCSAM_WIDTH) ? size.first : size.second;
        return 0;
    }
    std::lock_guard<std::mutex> lock(h->mutex);
    if (nId == UVCSAM_RES) {
        *pVal = h->resolution;
        return 0;
    }
    const auto found = h->properties.find(nId);
    *pVal = found == h->properties.end() ? 0 : int(found->second);
    return 0;
}

int Uvcsam_put(HUvcsam h, int nId, int val)
{
    reg().log.add("Uvcsam_put", {nId, val});
    if (!is_open(h) || h->removed)
        return -1;
    if (nId == UVCSAM_RES) {
        if (val < 0 || size_t(val) >= h->spec.resolutions.size() || h->stream.running())
            return -1;
        std::lock_guard<std::mutex> lock(h->mutex);
        h->resolution = val;
        return 0;
    }
    if (nId == UVCSAM_PAUSE)
        h->paused = val != 0;
    std::lock_guard<std::mutex> lock(h->mutex);
    h->properties[nId] = val;
    return 0;
}

int Uvcsam_start(HUvcsam h, void *pFrameBuffer, PUVCSAM_CALLBACK pCallbackFun, void *pCallbackCtx)
{
    reg().log.add("Uvcsam_start");
    if (!is_open(h) || h->removed || !pFrameBuffer || !pCallbackFun || failing(uvcsam_sim::failure::start))
        return -1;
    h->stream.stop();
    h->buffer = pFrameBuffer;
    h->callback = pCallbackFun;
    h->context = pCallbackCtx;
    h->removal_reported = false;
    h->stream.start(reg().gate, h->spec.frames_per_second, [h] { deliver(h); });
    return 0;
}
