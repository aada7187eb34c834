/*
 * Simulates a camera behind the Uvcsam_ calls: a registry holds the devices and open handles, and
 * a stream per handle renders test pictures into the caller's buffer. Property puts land in a map
 * on the handle; deliver reads that map for each frame, lets auto exposure adjust it, draws the
 * picture and then calls back with a set of event bits. The uvcsam_sim functions work on the same
 * registry and handles from the side, to plug devices, force failures, inject events and pace
 * frames. A caller enumerates, opens, picks a resolution, starts and closes; the resolution cannot
 * change while the stream runs.
 */
#include "uvcsam.h"

#include "sim_registry.h"
#include "sim_stream.h"
#include "simulated_camera_env.h"
#include "uvcsam_sim.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

// State of one open camera. Caller threads and the delivery thread share it: the flags that are
// read without the lock are atomic, while the properties, resolution, pending bits and ae_quiet
// are used under the mutex.
struct UvcsamT
{
    uvcsam_sim::device_spec spec;
    std::atomic_bool removed{false};
    std::atomic_bool paused{false};
    std::mutex mutex; // properties, pending events
    // Keyed by property number. A missing key means the value was never set, and the reader
    // supplies its own default.
    std::map<int, long long> properties;
    // Index into spec.resolutions. Uvcsam_put checks its range, so deliver indexes without
    // checking again.
    int resolution = 0;
    unsigned pending_bits = 0;
    std::uint32_t counter = 0; // delivery thread only
    // Owned by the caller. It must hold 4 bytes a pixel at the chosen resolution and stay valid
    // until delivery has ended.
    void *buffer = nullptr;
    PUVCSAM_CALLBACK callback = nullptr;
    void *context = nullptr;
    std::atomic_bool stalled{false}; // hung: delivers nothing, says nothing
    std::atomic_bool failed{false};  // reported an error; delivers nothing more
    // Frames that auto exposure still sits out after a manual change of exposure, gain or the auto
    // exposure switch.
    int ae_quiet = 0;                // guarded by mutex
    bool removal_reported = false; // delivery thread only
    camera_sim::sim_stream stream;
};

namespace {

using registry = camera_sim::sim_registry<uvcsam_sim::device_spec, UvcsamT, uvcsam_sim::failure>;

// Built on first use, so callers do not depend on the order in which static objects are
// constructed.
registry &reg()
{
    static registry r;
    return r;
}

camera_sim::env_fault_schedule &environment_faults()
{
    static camera_sim::env_fault_schedule schedule;
    return schedule;
}

// Adds the camera described by the environment, once per process. Uvcsam_enum is what triggers it,
// so that camera is not listed for an open made before the first enumeration. The two families
// differ in name, id and pixel layout.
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
        if (!wanted.family.empty())
            environment_faults().arm(wanted);
    });
}

// The exposure time x gain the scene is lit for: the least exposure time
// the worker sends, at a gain of 1.
constexpr double reference_time = 100.0;
// The gain property counts in hundredths, so a gain of 1 is stored as 100 and the product to reach
// is 100 x 100 = 10000.
constexpr double lit_exposure = reference_time * 100.0;
// The white-balance gains that leave the scene's light white.
constexpr double neutral_red = 128, neutral_green = 64, neutral_blue = 128;

// Takes no lock itself; callers hold h's mutex.
long long property_or(const UvcsamT &h, int number, long long fallback)
{
    const auto found = h.properties.find(number);
    return found == h.properties.end() ? fallback : found->second;
}

// Halves the distance to the target and snaps to it once within 2 percent (at least 1). For target
// 100, 200 goes 150, 125, 113, 107, 104, 100. Without the snap, integer division would stop one
// short, since a distance of 1 halves to 0.
long long approach(long long current, long long target)
{
    const long long next = current + (target - current) / 2;
    const long long close = std::max(1LL, std::abs(target) / 50);
    return std::abs(target - next) <= close ? target : next;
}

// Auto exposure towards the level the scene is lit for (h's lock held);
// true when time or gain changed.
bool auto_expose(UvcsamT &h)
{
    if (property_or(h, UVCSAM_AE_ONOFF, 1) == 0)
        return false;
    // Lets a value just put by the caller show for a few frames before it is pulled back to the
    // target.
    if (h.ae_quiet > 0) {
        --h.ae_quiet;
        return false;
    }
    const long long gain = 100;
    const long long time = std::llround(lit_exposure / double(gain));
    const long long old_time = property_or(h, UVCSAM_EXPOTIME, time);
    const long long old_gain = property_or(h, UVCSAM_GAIN, gain);
    const long long new_time = approach(old_time, time);
    const long long new_gain = approach(old_gain, gain);
    // On the first run nothing may have changed, yet the values are still stored, so that later
    // reads find the exposure time in the map.
    if (h.properties.count(UVCSAM_EXPOTIME) && new_time == old_time && new_gain == old_gain)
        return false;
    h.properties[UVCSAM_EXPOTIME] = new_time;
    h.properties[UVCSAM_GAIN] = new_gain;
    return new_time != old_time || new_gain != old_gain;
}

// Turns the stored properties into picture settings; h's lock must be held. Exposure is relative
// to the lit level: time 200 at gain 100 gives 200 x 100 / 10000 = 2.0, twice as bright a setting
// as neutral.
camera_sim::picture_colours colours_of(const UvcsamT &h)
{
    camera_sim::picture_colours c;
    c.exposure = double(property_or(h, UVCSAM_EXPOTIME, (long long)reference_time)) *
                 double(property_or(h, UVCSAM_GAIN, 100)) /
                 lit_exposure;
    // The three gains count only in mode 0; in another mode, or when the mode was never put, the
    // picture keeps its default gains.
    if (property_or(h, UVCSAM_WBMODE, 1) == 0) {
        c.red_gain = double(property_or(h, UVCSAM_WBRED, 128)) / neutral_red;
        c.green_gain = double(property_or(h, UVCSAM_WBGREEN, 64)) / neutral_green;
        c.blue_gain = double(property_or(h, UVCSAM_WBBLUE, 128)) / neutral_blue;
    }
    c.hue = int(property_or(h, UVCSAM_HUE, 0));
    c.saturation = int(property_or(h, UVCSAM_SATURATION, 128));
    c.brightness = int(property_or(h, UVCSAM_BRIGHTNESS, 0));
    c.contrast = int(property_or(h, UVCSAM_CONTRAST, 0));
    c.gamma = int(property_or(h, UVCSAM_GAMMA, 100));
    return c;
}

// One tick of the stream. Removal or failure is reported once and ends all further output; a stall
// is silent. While paused no picture is drawn, but pending events still go out.
void deliver(HUvcsam h)
{
    camera_sim::apply_due_fault(environment_faults(), reg(), h);
    if (h->removed || h->failed) {
        if (!h->removal_reported) {
            h->removal_reported = true;
            // Removal wins over failure when both are set.
            h->callback(h->removed ? UVCSAM_EVENT_DISCONNECT : UVCSAM_EVENT_ERROR, h->context);
        }
        return;
    }
    if (h->stalled)
        return;
    unsigned bits = 0;
    int resolution = 0;
    camera_sim::picture_colours colours;
    camera_sim::picture_geometry geometry;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        // Takes the pending bits and clears them in one step under the lock, so an event is
        // neither lost nor sent twice.
        std::swap(bits, h->pending_bits);
        resolution = h->resolution;
        if (!h->paused && auto_expose(*h))
            bits |= UVCSAM_EVENT_EXPOTIME | UVCSAM_EVENT_AGAIN;
        colours = colours_of(*h);
        geometry.horizontal_flip = property_or(*h, UVCSAM_HFLIP, 0) != 0;
        geometry.vertical_flip = property_or(*h, UVCSAM_VFLIP, 0) != 0;
    }
    if (!h->paused) {
        const auto size = h->spec.resolutions[size_t(resolution)];
        geometry.sensor_width = size.first;
        geometry.sensor_height = size.second;
        camera_sim::render_test_pattern(static_cast<std::uint8_t *>(h->buffer), geometry, colours, ++h->counter,
                                        h->spec.layout);
        bits |= UVCSAM_EVENT_IMAGE;
    }
    // Called after the lock is released, because the callback may call Uvcsam_get or Uvcsam_put,
    // which lock the same non-recursive mutex.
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
    spec.resolutions = camera_sim::halving_resolutions(width, height);
    spec.layout = layout;
    return spec;
}

void reset() { reg().reset(); }
void add_device(const device_spec &spec) { reg().add_device(spec); }
void unplug(const std::u16string &id) { reg().set_plugged(id, false); }
void replug(const std::u16string &id) { reg().set_plugged(id, true); }
void set_failure(failure which, bool on) { reg().set_failure(which, on); }
camera_sim::sim_call_log &call_log() { return reg().call_log(); }
void set_step_mode(bool on) { reg().step_gate().set_step_mode(on); }
void step(int n) { reg().step_gate().step(n); }
long long frames_delivered() { return reg().step_gate().delivered(); }
bool wait_frames_delivered(long long n, std::chrono::milliseconds timeout)
{
    return reg().step_gate().wait_delivered(n, timeout);
}
int open_handles() { return reg().open_handles(); }
void glitch(const std::u16string &id, std::chrono::milliseconds gone_for) { reg().glitch(id, gone_for); }
bool stall(const std::u16string &id)
{
    return reg().with_handle(id, true, [](UvcsamT &h) { h.stalled = true; });
}
bool fail(const std::u16string &id)
{
    return reg().with_handle(id, true, [](UvcsamT &h) { h.failed = true; });
}

// Only marks the bits; the next deliver that is not stalled, removed or failed sends them. The
// same bit fired twice before then arrives once.
bool fire_event(const std::u16string &id, unsigned bits)
{
    return reg().with_handle(id, true, [bits](UvcsamT &h) {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.pending_bits |= bits;
    });
}

// Also sees values that auto exposure stored. Gives the fallback when no handle matches or the
// property was never set.
long long property(const std::u16string &id, int number, long long fallback)
{
    long long value = fallback;
    reg().with_handle(id, false, [&](UvcsamT &h) {
        std::lock_guard<std::mutex> lock(h.mutex);
        const auto found = h.properties.find(number);
        if (found != h.properties.end())
            value = found->second;
    });
    return value;
}

} // namespace uvcsam_sim

unsigned Uvcsam_enum(UvcsamDevice arr[UVCSAM_MAX])
{
    install_environment_camera();
    reg().call_log().add("Uvcsam_enum");
    return reg().enumerate(arr, UVCSAM_MAX);
}

HUvcsam Uvcsam_open(const char16_t *id)
{
    const std::u16string wanted = id ? std::u16string(id) : std::u16string();
    // Logged before the failure check, so refused opens appear too. Narrowing unit by unit keeps
    // ASCII ids intact.
    reg().call_log().add("Uvcsam_open", {}, std::string(wanted.begin(), wanted.end()));
    if (reg().failing(uvcsam_sim::failure::open_null))
        return nullptr;
    return reg().open(wanted);
}

void Uvcsam_close(HUvcsam h)
{
    reg().call_log().add("Uvcsam_close");
    reg().close(h);
}

int Uvcsam_range(HUvcsam h, int nId, int *pMin, int *pMax, int *pDef)
{
    reg().call_log().add("Uvcsam_range", {nId});
    if (!reg().is_open(h) || h->removed || reg().failing(uvcsam_sim::failure::range))
        return -1;
    if (nId == UVCSAM_RES) {
        const int n = reg().failing(uvcsam_sim::failure::zero_resolutions) ? 0 : int(h->spec.resolutions.size());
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
    reg().call_log().add("Uvcsam_get", {nId});
    if (!reg().is_open(h) || h->removed || !pVal || reg().failing(uvcsam_sim::failure::get))
        return -1;
    // Unsigned because the height flag is the top bit. The low 28 bits carry the resolution index,
    // so 0x40000001 asks for the width of resolution 1.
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
    reg().call_log().add("Uvcsam_put", {nId, val});
    if (!reg().is_open(h) || h->removed)
        return -1;
    // Handled before the forced put failure, which therefore does not affect choosing a
    // resolution. It is refused during delivery because the caller sized the buffer for the
    // current one.
    if (nId == UVCSAM_RES) {
        if (val < 0 || size_t(val) >= h->spec.resolutions.size() || h->stream.running())
            return -1;
        std::lock_guard<std::mutex> lock(h->mutex);
        h->resolution = val;
        return 0;
    }
    if (reg().failing(uvcsam_sim::failure::put))
        return -1;
    // Kept twice: the atomic flag for deliver, and the map entry below for reads of the property.
    if (nId == UVCSAM_PAUSE)
        h->paused = val != 0;
    std::lock_guard<std::mutex> lock(h->mutex);
    h->properties[nId] = val;
    if (nId == UVCSAM_AE_ONOFF || nId == UVCSAM_EXPOTIME || nId == UVCSAM_GAIN)
        h->ae_quiet = 3;
    return 0;
}

int Uvcsam_start(HUvcsam h, void *pFrameBuffer, PUVCSAM_CALLBACK pCallbackFun, void *pCallbackCtx)
{
    reg().call_log().add("Uvcsam_start");
    if (!reg().is_open(h) || h->removed || !pFrameBuffer || !pCallbackFun || reg().failing(uvcsam_sim::failure::start))
        return -1;
    // Stopped first, since deliver reads the buffer, callback and context without a lock. The
    // stall and failure flags are not cleared here, so a hung or failed handle stays so after a
    // restart.
    h->stream.stop();
    h->buffer = pFrameBuffer;
    h->callback = pCallbackFun;
    h->context = pCallbackCtx;
    h->removal_reported = false;
    // The stream keeps the bare handle, so it has to end before the handle is freed.
    h->stream.start(reg().step_gate(), h->spec.frames_per_second, [h] { deliver(h); });
    return 0;
}
