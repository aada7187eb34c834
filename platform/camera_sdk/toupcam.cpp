/*
 * Implements a set of Toupcam calls without hardware, drawing test pictures on a thread and
 * announcing them through the caller's callback. Toupcam_Open takes a handle from a shared
 * registry, the put calls write named values into its property map, and each delivered frame is
 * drawn from those values and kept until Toupcam_PullImage copies it.
 * Toupcam_StartPullModeWithCallback sets the callback and starts the thread; a change of
 * resolution has to come before it or after Toupcam_Stop. The toupcam_sim functions work on the
 * same registry, so a test can unplug cameras, inject faults, step frames and read back settings.
 */
#include "toupcam.h"

#include "sim_pattern.h"
#include "sim_registry.h"
#include "sim_stream.h"
#include "simulated_camera_env.h"
#include "toupcam_sim.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

using camera_sim::pixel_layout;

// One open camera, created by the registry's open() and deleted by its close(). The stream is
// declared last so that its destructor, which stops the thread, runs before the other members are
// destroyed.
struct ToupcamT
{
    toupcam_sim::device_spec spec;
    bool rgb_gain_mode = false;
    std::atomic_bool removed{false};
    std::atomic_bool paused{false};

    // Frames, the chosen size and the settings; the delivery thread and the
    // caller's threads meet here.
    std::mutex mutex;
    unsigned esize = 0;
    unsigned roi_esize = 0; // the resolution the region of interest was set for
    std::vector<std::uint8_t> frame;
    int frame_width = 0;
    int frame_height = 0;
    // Goes up by one with each video frame. A still is drawn with the current value, so it carries
    // the number of the video frame before it.
    std::uint32_t counter = 0;
    std::vector<std::uint8_t> still;
    int still_width = 0;
    int still_height = 0;
    // Resolution index of the still asked for, -1 for none. There is one slot, so a second request
    // before the next delivery replaces the first.
    int pending_snap = -1;
    // Keyed by the setter's name, with an index added from the second value on: TempTint,
    // TempTint1. A missing key means never set, and the reader supplies the default.
    std::map<std::string, long long> properties;

    int ae_quiet = 0; // frames auto exposure waits after a change of its values

    PTOUPCAM_EVENT_CALLBACK callback = nullptr;
    void *context = nullptr;
    std::atomic_bool stalled{false}; // hung: delivers nothing, says nothing
    std::atomic_bool failed{false};  // reported an error; delivers nothing more
    bool disconnect_reported = false; // delivery thread only
    bool stall_reported = false;      // delivery thread only
    std::chrono::steady_clock::time_point last_frame_at; // delivery thread only
    // Events raised on other threads wait here under the mutex, so that the callback runs on the
    // delivery thread.
    std::vector<unsigned> pending_events;
    camera_sim::sim_stream stream;
};

namespace {

using registry = camera_sim::sim_registry<toupcam_sim::device_spec, ToupcamT, toupcam_sim::failure>;

// Built on first use, which avoids any dependence on the order in which static objects are
// initialised.
registry &reg()
{
    static registry r;
    return r;
}

// One schedule serves the whole process, so opening the camera again does not bring back a fault
// already given out.
camera_sim::env_fault_schedule &environment_faults()
{
    static camera_sim::env_fault_schedule schedule;
    return schedule;
}

// Guarded by a once flag because each enumeration calls it; without the flag the camera would be
// listed again every time. After reset() it is not added a second time.
void install_environment_camera()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const camera_sim::environment_camera wanted = camera_sim::environment_camera_from_env();
        if (wanted.family == "touptek") {
            toupcam_sim::add_device(
                toupcam_sim::make_device(u"UCMOS05100KPA (simulated)", u"tp-sim-0", wanted.width, wanted.height));
            environment_faults().arm(wanted);
        }
    });
}

// The exposure time x gain the scene is lit for: the camera's own defaults.
constexpr double lit_exposure = 14000.0 * 100.0;
// The colour temperature and tint of the scene's light.
constexpr double lit_temperature = 5600.0;
constexpr double lit_tint = 1000.0;

// Does not lock: the caller must hold the handle's mutex.
long long property_or(const ToupcamT &h, const std::string &name, long long fallback)
{
    const auto found = h.properties.find(name);
    return found == h.properties.end() ? fallback : found->second;
}

long long clamp_to(long long v, long long low, long long high)
{
    return std::min(std::max(v, low), high);
}

// Half the way to the target each frame, the last step exact.
long long approach(long long current, long long target)
{
    // From 20000 towards 14000 the steps are 17000, 15500, 14750, 14375 and then 14000, because
    // the next half step would land within 280, a fiftieth of the target. The margin is at least
    // 1, since halving a difference of 1 gives 0 and the value would never arrive.
    const long long next = current + (target - current) / 2;
    const long long close = std::max(1LL, std::abs(target) / 50);
    return std::abs(target - next) <= close ? target : next;
}

// Auto exposure: time and gain towards the level the scene is lit for,
// within the limits set; true when they changed (h's lock held).
bool auto_expose(ToupcamT &h)
{
    if (property_or(h, "AutoExpoEnable", 1) == 0)
        return false;
    // store() sets this to 3 after a change to an exposure setting, so the next three video frames
    // keep the values just put. Turns while paused do not count, as deliver() returns before it
    // gets here.
    if (h.ae_quiet > 0) {
        --h.ae_quiet;
        return false;
    }
    long long min_time = property_or(h, "MinAutoExpoTimeAGain", 2);
    long long max_time = property_or(h, "MaxAutoExpoTimeAGain", 360000);
    long long min_gain = std::max(20LL, property_or(h, "MinAutoExpoTimeAGain1", 100));
    long long max_gain = property_or(h, "MaxAutoExpoTimeAGain1", 5000);
    // Limits that contradict each other are replaced as a pair by the defaults, so clamp_to() gets
    // a range whose low end is not above its high end.
    if (min_time < 1 || max_time < min_time) {
        min_time = 2;
        max_time = 360000;
    }
    if (max_gain < min_gain) {
        min_gain = 100;
        max_gain = 5000;
    }
    // Gain starts as near to 100 as the limits allow, time makes up the rest, and gain is worked
    // out again for what the time limit left over. With a longest time of 7000, the time wanted is
    // 14000, is cut to 7000, and gain becomes 200.
    long long gain = clamp_to(100, min_gain, max_gain);
    const long long time = clamp_to(std::llround(lit_exposure / double(gain)), min_time, max_time);
    gain = clamp_to(std::llround(lit_exposure / double(time)), min_gain, max_gain);
    const long long old_time = property_or(h, "ExpoTime", 14000);
    const long long old_gain = property_or(h, "ExpoAGain", 100);
    const long long new_time = approach(old_time, time);
    const long long new_gain = approach(old_gain, gain);
    // Once the values have settled this returns false, which keeps deliver() from sending an
    // exposure event with every frame.
    if (new_time == old_time && new_gain == old_gain)
        return false;
    h.properties["ExpoTime"] = new_time;
    h.properties["ExpoAGain"] = new_gain;
    return true;
}

// What the settings put so far do to the picture (h's lock held).
camera_sim::picture_colours colours_of(const ToupcamT &h)
{
    camera_sim::picture_colours c;
    // Relative to the scene's light: time 28000 at gain 100 gives 2.0.
    c.exposure = double(property_or(h, "ExpoTime", 14000)) * double(property_or(h, "ExpoAGain", 100)) / lit_exposure;
    if (h.rgb_gain_mode) {
        // The stored gains are logarithmic: 0 gives a factor of 1, 127 gives 2 and -127 gives a
        // half.
        c.red_gain = std::pow(2.0, double(property_or(h, "WhiteBalanceGain", 0)) / 127.0);
        c.green_gain = std::pow(2.0, double(property_or(h, "WhiteBalanceGain1", 0)) / 127.0);
        c.blue_gain = std::pow(2.0, double(property_or(h, "WhiteBalanceGain2", 0)) / 127.0);
    } else {
        // A warmer setting than the light makes up for blue that is not there.
        const double temperature = double(std::max(1000LL, property_or(h, "TempTint", 5600)));
        const double tint = double(std::max(100LL, property_or(h, "TempTint1", 1000)));
        // At 5600 and 1000 all three gains are 1. A temperature of 7000 gives red about 1.17 and
        // blue about 0.86. The lower bounds of 1000 and 100 above keep zero and negative settings
        // out of the divisions and powers.
        c.red_gain = std::pow(temperature / lit_temperature, 0.7);
        c.blue_gain = std::pow(lit_temperature / temperature, 0.7);
        c.green_gain = std::pow(lit_tint / tint, 0.5);
    }
    c.hue = int(property_or(h, "Hue", 0));
    c.saturation = int(property_or(h, "Saturation", 128));
    c.brightness = int(property_or(h, "Brightness", 0));
    c.contrast = int(property_or(h, "Contrast", 0));
    c.gamma = int(property_or(h, "Gamma", 100));
    return c;
}

// The part of a sensor of that resolution read and how it is turned; the
// region of interest was set for the video resolution and scales with it.
camera_sim::picture_geometry geometry_of(const ToupcamT &h, size_t resolution)
{
    camera_sim::picture_geometry g;
    // An index past the end uses the last resolution. The list must not be empty, or size() - 1
    // would wrap round; the registry's open() passes over devices without resolutions.
    const auto size = h.spec.resolutions[std::min(resolution, h.spec.resolutions.size() - 1)];
    const auto video = h.spec.resolutions[std::min<size_t>(h.roi_esize, h.spec.resolutions.size() - 1)];
    g.sensor_width = size.first;
    g.sensor_height = size.second;
    // A region at x 400, 800 wide, set at 2592 pixels across, becomes x 200, 400 wide at 1296. The
    // results are rounded down to even numbers.
    const double sx = double(size.first) / double(video.first);
    const double sy = double(size.second) / double(video.second);
    g.roi_x = int(double(property_or(h, "Roi", 0)) * sx) & ~1;
    g.roi_y = int(double(property_or(h, "Roi1", 0)) * sy) & ~1;
    g.roi_width = int(double(property_or(h, "Roi2", 0)) * sx) & ~1;
    g.roi_height = int(double(property_or(h, "Roi3", 0)) * sy) & ~1;
    g.horizontal_flip = property_or(h, "HFlip", 0) != 0;
    g.vertical_flip = property_or(h, "VFlip", 0) != 0;
    const long long rotate = property_or(h, "Option24", 0);
    // Any other angle, negative ones included, counts as no rotation.
    g.rotate = rotate == 90 || rotate == 180 || rotate == 270 ? int(rotate) : 0;
    return g;
}

// The caller holds the handle's lock across the whole call, so that pull() cannot pair the size of
// one picture with the pixels of another. The buffer is resized to four bytes per pixel before
// drawing.
void render(ToupcamT &h, size_t resolution, std::vector<std::uint8_t> &pixels, int &width, int &height,
            std::uint32_t counter)
{
    const camera_sim::picture_geometry g = geometry_of(h, resolution);
    width = g.width();
    height = g.height();
    pixels.resize(size_t(width) * size_t(height) * 4);
    camera_sim::render_test_pattern(pixels.data(), g, colours_of(h), counter, pixel_layout::bgra);
}

// Common path of the setters. The call is logged before any check, so a refused call shows up in
// the log as well.
HRESULT store(HToupcam h, const char *name, std::vector<long long> values)
{
    // Logged by the SDK call's own name: Toupcam_put_ExpoTime, Toupcam_AwbInit...
    const std::string setter(name);
    reg().call_log().add((setter.rfind("Awb", 0) == 0 ? "Toupcam_" : "Toupcam_put_") + setter, values);
    // is_open() only compares the pointer with the registry's list, so it has to come first: h is
    // not read through until it is known to be open.
    if (!reg().is_open(h) || h->removed || reg().failing(toupcam_sim::failure::put))
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    // Toupcam_put_TempTint with 6000 and 900 stores TempTint = 6000 and TempTint1 = 900.
    for (size_t i = 0; i < values.size(); ++i)
        h->properties[i == 0 ? std::string(name) : std::string(name) + std::to_string(i)] = values[i];
    // Auto exposure measures anew after its values changed.
    if (setter.find("Expo") != std::string::npos)
        h->ae_quiet = 3;
    // One-push white balance finds the scene's light and says so.
    if (setter == "AwbOnePush" && !h->rgb_gain_mode) {
        h->properties["TempTint"] = (long long)lit_temperature;
        h->properties["TempTint1"] = (long long)lit_tint;
        // Queued rather than called from here, so the event arrives with the next delivery, on the
        // stream's thread and without the lock held.
        h->pending_events.push_back(TOUPCAM_EVENT_TEMPTINT);
    } else if (setter == "AwbInit" && h->rgb_gain_mode) {
        // Zero is a factor of 1 for each channel, which is neutral under the scene's light.
        for (const char *gain : {"WhiteBalanceGain", "WhiteBalanceGain1", "WhiteBalanceGain2"})
            h->properties[gain] = 0;
        h->pending_events.push_back(TOUPCAM_EVENT_WBGAIN);
    }
    return S_OK;
}

// Common path of the getters. A property never put is reported as the fallback, without being
// stored. The lock is needed because auto exposure changes properties on the delivery thread.
HRESULT fetch(HToupcam h, const char *name, long long fallback, long long *value)
{
    reg().call_log().add(std::string("Toupcam_get_") + name);
    if (!reg().is_open(h) || h->removed || !value)
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    const auto found = h->properties.find(name);
    *value = found == h->properties.end() ? fallback : found->second;
    return S_OK;
}

// One turn of the stream's thread: due faults first, then the removed, failed and stalled states,
// then queued events and the still, and last the video frame. Each callback is made with the
// handle's mutex released, because a callback that pulls the image or changes a setting takes that
// same mutex, which is not recursive.
void deliver(HToupcam h)
{
    camera_sim::apply_due_fault(environment_faults(), reg(), h);
    if (h->removed || h->failed) {
        // Reported once per start. Later turns return silently, and the thread goes on until the
        // stream is stopped. Removal takes precedence when the camera has also failed.
        if (!h->disconnect_reported) {
            h->disconnect_reported = true;
            h->callback(h->removed ? TOUPCAM_EVENT_DISCONNECTED : TOUPCAM_EVENT_ERROR, h->context);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (h->stalled) {
        // A hung camera says nothing, unless asked to report a missing frame.
        long long timeout = 0;
        {
            std::lock_guard<std::mutex> lock(h->mutex);
            timeout = property_or(*h, "Option11", 0);
        }
        // Checked once per turn, so at 25 frames per second a limit of 100 ms is reported on about
        // the third turn after the last frame. A limit of 0, the default, turns the report off.
        if (!h->stall_reported && !h->paused && timeout > 0 &&
            now - h->last_frame_at >= std::chrono::milliseconds(timeout)) {
            h->stall_reported = true;
            h->callback(TOUPCAM_EVENT_NOFRAMETIMEOUT, h->context);
        }
        return;
    }
    int snap = -1;
    std::vector<unsigned> events;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        // Both requests are taken out under the lock, so anything asked for during the callbacks
        // below waits for the next turn.
        std::swap(snap, h->pending_snap);
        events.swap(h->pending_events);
        if (snap >= 0 && size_t(snap) < h->spec.resolutions.size())
            render(*h, size_t(snap), h->still, h->still_width, h->still_height, h->counter);
    }
    for (unsigned event : events)
        h->callback(event, h->context);
    if (snap >= 0)
        h->callback(TOUPCAM_EVENT_STILLIMAGE, h->context);
    // Tested after the events and the still, which therefore go out during a pause too. Moving the
    // time of the last frame along keeps the pause from counting towards the missing-frame limit.
    if (h->paused) {
        h->last_frame_at = now;
        return;
    }
    bool exposure_changed = false;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        // Exposure is adjusted before drawing, under the same lock, so the frame already shows the
        // values that the exposure event announces just before it.
        exposure_changed = auto_expose(*h);
        render(*h, h->esize, h->frame, h->frame_width, h->frame_height, ++h->counter);
    }
    if (exposure_changed)
        h->callback(TOUPCAM_EVENT_EXPOSURE, h->context);
    h->last_frame_at = now;
    h->callback(TOUPCAM_EVENT_IMAGE, h->context);
}

// Copies the latest picture without using it up: pulling again before the next delivery gives the
// same one. With null pixels only the size is returned. Otherwise the buffer must hold width x
// height x 4 bytes, with rows packed without padding.
HRESULT pull(HToupcam h, bool still_image, void *pixels, int bits, unsigned *width, unsigned *height)
{
    if (!reg().is_open(h) || h->removed || bits != 32)
        return E_FAIL;
    if (reg().failing(still_image ? toupcam_sim::failure::still : toupcam_sim::failure::pull))
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    const std::vector<std::uint8_t> &source = still_image ? h->still : h->frame;
    const int w = still_image ? h->still_width : h->frame_width;
    const int hh = still_image ? h->still_height : h->frame_height;
    // No frame, or no still, has been drawn on this handle yet.
    if (source.empty())
        return E_FAIL;
    if (width)
        *width = unsigned(w);
    if (height)
        *height = unsigned(hh);
    if (pixels)
        std::memcpy(pixels, source.data(), source.size());
    return S_OK;
}

} // namespace

namespace toupcam_sim {

// A size of 2592 x 1944 also offers 1296 x 972 and 648 x 486.
device_spec make_device(const std::u16string &name, const std::u16string &id, int width, int height)
{
    device_spec spec;
    spec.name = name;
    spec.id = id;
    spec.resolutions = camera_sim::halving_resolutions(width, height);
    return spec;
}

void reset() { reg().reset(); }
void add_device(const device_spec &spec) { reg().add_device(spec); }
void unplug(const std::u16string &id) { reg().set_plugged(id, false); }
// Handles opened before the unplugging stay removed, so the caller has to open the camera again.
void replug(const std::u16string &id) { reg().set_plugged(id, true); }
void set_failure(failure which, bool on) { reg().set_failure(which, on); }
camera_sim::sim_call_log &call_log() { return reg().call_log(); }
void set_step_mode(bool on) { reg().step_gate().set_step_mode(on); }
void step(int n) { reg().step_gate().step(n); }
// Counts turns of all cameras since the last reset, including turns on which a paused or stalled
// camera gave no image.
long long frames_delivered() { return reg().step_gate().delivered(); }
// n is a total, not an increment: to wait for two more, pass frames_delivered() + 2.
bool wait_frames_delivered(long long n, std::chrono::milliseconds timeout)
{
    return reg().step_gate().wait_delivered(n, timeout);
}
int open_handles() { return reg().open_handles(); }
void glitch(const std::u16string &id, std::chrono::milliseconds gone_for) { reg().glitch(id, gone_for); }
// Marks a handle only while its stream runs. Neither stopping nor starting again clears the mark;
// a newly opened handle begins without it.
bool stall(const std::u16string &id)
{
    return reg().with_handle(id, true, [](ToupcamT &h) { h.stalled = true; });
}
// The next delivery reports the error event once, and no frames follow on this handle.
bool fail(const std::u16string &id)
{
    return reg().with_handle(id, true, [](ToupcamT &h) { h.failed = true; });
}

// with_handle() holds the registry's lock while the handle's mutex is taken inside it. Code that
// holds a handle's mutex must therefore not call into the registry's locking methods, or the two
// threads could deadlock.
bool fire_event(const std::u16string &id, unsigned event)
{
    return reg().with_handle(id, true, [event](ToupcamT &h) {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.pending_events.push_back(event);
    });
}

// Looks at the first open handle of that id, delivering or not. The name is the stored key, such
// as TempTint1 for the second value. The fallback comes back both when no handle is open and when
// the property was never put.
long long property(const std::u16string &id, const std::string &name, long long fallback)
{
    long long value = fallback;
    reg().with_handle(id, false, [&](ToupcamT &h) {
        std::lock_guard<std::mutex> lock(h.mutex);
        const auto found = h.properties.find(name);
        if (found != h.properties.end())
            value = found->second;
    });
    return value;
}

} // namespace toupcam_sim

// The environment's camera is added here and not in Toupcam_Open, so it can be opened only after
// an enumeration.
unsigned Toupcam_EnumV2(ToupcamDeviceV2 arr[TOUPCAM_MAX])
{
    install_environment_camera();
    reg().call_log().add("Toupcam_EnumV2");
    return reg().enumerate(arr, TOUPCAM_MAX);
}

HToupcam Toupcam_Open(const char16_t *id)
{
    std::u16string wanted = id ? std::u16string(id) : std::u16string();
    // Keeps the low byte of each character, which is exact for ASCII ids. The narrow copy is used
    // for the log alone.
    std::string narrow(wanted.begin(), wanted.end());
    reg().call_log().add("Toupcam_Open", {}, narrow);
    // The at sign asks for white balance by red, green and blue gains.
    const bool rgb_gain_mode = !wanted.empty() && wanted.front() == u'@';
    // The sign is not part of the device's id: "@tp-sim-0" opens tp-sim-0 in gain mode. The mode
    // is set once here and decides which white balance properties colours_of() reads.
    if (rgb_gain_mode)
        wanted.erase(0, 1);
    if (reg().failing(toupcam_sim::failure::open_null))
        return nullptr;
    HToupcam h = reg().open(wanted);
    if (h)
        h->rgb_gain_mode = rgb_gain_mode;
    return h;
}

// Does not test for removal, so an unplugged camera can still be stopped. Called from outside the
// callback, it returns after the last delivery has ended.
HRESULT Toupcam_Stop(HToupcam h)
{
    reg().call_log().add("Toupcam_Stop");
    if (!reg().is_open(h))
        return E_FAIL;
    h->stream.stop();
    return S_OK;
}

void Toupcam_Close(HToupcam h)
{
    reg().call_log().add("Toupcam_Close");
    reg().close(h);
}

HRESULT Toupcam_Pause(HToupcam h, int bPause)
{
    reg().call_log().add("Toupcam_Pause", {bPause});
    if (!reg().is_open(h) || h->removed)
        return E_FAIL;
    h->paused = bPause != 0;
    return S_OK;
}

// The count travels in the HRESULT itself, so callers must test for a negative value before using
// it as a number.
HRESULT Toupcam_get_ResolutionNumber(HToupcam h)
{
    reg().call_log().add("Toupcam_get_ResolutionNumber");
    if (!reg().is_open(h))
        return E_FAIL;
    if (reg().failing(toupcam_sim::failure::zero_resolutions))
        return 0;
    return HRESULT(h->spec.resolutions.size());
}

HRESULT Toupcam_get_Resolution(HToupcam h, unsigned nResolutionIndex, int *pWidth, int *pHeight)
{
    reg().call_log().add("Toupcam_get_Resolution", {nResolutionIndex});
    if (!reg().is_open(h) || nResolutionIndex >= h->spec.resolutions.size())
        return E_INVALIDARG;
    if (pWidth)
        *pWidth = h->spec.resolutions[nResolutionIndex].first;
    if (pHeight)
        *pHeight = h->spec.resolutions[nResolutionIndex].second;
    return S_OK;
}

HRESULT Toupcam_put_eSize(HToupcam h, unsigned nResolutionIndex)
{
    reg().call_log().add("Toupcam_put_eSize", {nResolutionIndex});
    if (!reg().is_open(h) || nResolutionIndex >= h->spec.resolutions.size())
        return E_INVALIDARG;
    // The size changes only while the camera does not deliver.
    if (h->stream.running())
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    h->esize = nResolutionIndex;
    return S_OK;
}

HRESULT Toupcam_get_eSize(HToupcam h, unsigned *pnResolutionIndex)
{
    reg().call_log().add("Toupcam_get_eSize");
    if (!reg().is_open(h) || !pnResolutionIndex)
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    *pnResolutionIndex = h->esize;
    return S_OK;
}

// The first delivery comes one frame period after the start, or with the first permit in step
// mode.
HRESULT Toupcam_StartPullModeWithCallback(HToupcam h, PTOUPCAM_EVENT_CALLBACK pEventCallback, void *pCallbackContext)
{
    reg().call_log().add("Toupcam_StartPullModeWithCallback");
    if (!reg().is_open(h) || h->removed || !pEventCallback || reg().failing(toupcam_sim::failure::start))
        return E_FAIL;
    // Stops an earlier stream before its callback, context and report flags are replaced, since
    // the delivery thread reads them without a lock.
    h->stream.stop();
    h->callback = pEventCallback;
    h->context = pCallbackContext;
    h->disconnect_reported = false;
    h->stall_reported = false;
    // Starts the missing-frame clock, so a camera that stalls before its first frame is measured
    // from here.
    h->last_frame_at = std::chrono::steady_clock::now();
    h->stream.start(reg().step_gate(), h->spec.frames_per_second, [h] { deliver(h); });
    return S_OK;
}

HRESULT Toupcam_PullImage(HToupcam h, void *pImageData, int bits, unsigned *pnWidth, unsigned *pnHeight)
{
    return pull(h, false, pImageData, bits, pnWidth, pnHeight);
}

HRESULT Toupcam_PullStillImage(HToupcam h, void *pImageData, int bits, unsigned *pnWidth, unsigned *pnHeight)
{
    return pull(h, true, pImageData, bits, pnWidth, pnHeight);
}

// Only leaves a request: the next delivery draws the still at this resolution and sends the
// still-image event, after which Toupcam_PullStillImage can copy it. The video size does not
// change. Without a running stream nothing would serve the request, so it is refused.
HRESULT Toupcam_Snap(HToupcam h, unsigned nResolutionIndex)
{
    reg().call_log().add("Toupcam_Snap", {nResolutionIndex});
    if (!reg().is_open(h) || h->removed || nResolutionIndex >= h->spec.resolutions.size() || !h->stream.running())
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    h->pending_snap = int(nResolutionIndex);
    return S_OK;
}

// The setters store values as given. Bounds such as the lowest temperature of 1000 are applied
// when a picture is worked out, not here.
HRESULT Toupcam_put_ExpoTime(HToupcam h, unsigned Time) { return store(h, "ExpoTime", {Time}); }
HRESULT Toupcam_put_ExpoAGain(HToupcam h, unsigned short AGain) { return store(h, "ExpoAGain", {AGain}); }
HRESULT Toupcam_put_AutoExpoEnable(HToupcam h, int bAutoExposure) { return store(h, "AutoExpoEnable", {bAutoExposure}); }
HRESULT Toupcam_put_MaxAutoExpoTimeAGain(HToupcam h, unsigned maxTime, unsigned short maxAGain)
{
    return store(h, "MaxAutoExpoTimeAGain", {maxTime, maxAGain});
}
HRESULT Toupcam_put_MinAutoExpoTimeAGain(HToupcam h, unsigned minTime, unsigned short minAGain)
{
    return store(h, "MinAutoExpoTimeAGain", {minTime, minAGain});
}
HRESULT Toupcam_put_TempTint(HToupcam h, int nTemp, int nTint) { return store(h, "TempTint", {nTemp, nTint}); }
HRESULT Toupcam_put_WhiteBalanceGain(HToupcam h, int aGain[3])
{
    if (!aGain)
        return E_INVALIDARG;
    return store(h, "WhiteBalanceGain", {aGain[0], aGain[1], aGain[2]});
}
// The callback arguments of both white balance calls are ignored; completion is announced through
// the event callback. Each call acts in one mode only, AwbInit with gains and AwbOnePush with
// temperature and tint, and is merely recorded in the other.
HRESULT Toupcam_AwbInit(HToupcam h, PITOUPCAM_WHITEBALANCE_CALLBACK, void *) { return store(h, "AwbInit", {1}); }
HRESULT Toupcam_AwbOnePush(HToupcam h, PITOUPCAM_TEMPTINT_CALLBACK, void *) { return store(h, "AwbOnePush", {1}); }
HRESULT Toupcam_put_Brightness(HToupcam h, int v) { return store(h, "Brightness", {v}); }
HRESULT Toupcam_put_Contrast(HToupcam h, int v) { return store(h, "Contrast", {v}); }
HRESULT Toupcam_put_Gamma(HToupcam h, int v) { return store(h, "Gamma", {v}); }
HRESULT Toupcam_put_Saturation(HToupcam h, int v) { return store(h, "Saturation", {v}); }
HRESULT Toupcam_put_Hue(HToupcam h, int v) { return store(h, "Hue", {v}); }
HRESULT Toupcam_put_HFlip(HToupcam h, int v) { return store(h, "HFlip", {v}); }
HRESULT Toupcam_put_VFlip(HToupcam h, int v) { return store(h, "VFlip", {v}); }
// Each option becomes a property of its own. Option11 is the missing-frame limit read by deliver()
// and Option24 the rotation read by geometry_of().
HRESULT Toupcam_put_Option(HToupcam h, unsigned iOption, int iValue)
{
    return store(h, ("Option" + std::to_string(iOption)).c_str(), {iValue});
}
HRESULT Toupcam_put_Roi(HToupcam h, unsigned xOffset, unsigned yOffset, unsigned xWidth, unsigned yHeight)
{
    const HRESULT hr = store(h, "Roi", {xOffset, yOffset, xWidth, yHeight});
    // After a failure h may not be an open handle, so it is touched only on success. store() has
    // released the mutex by now, which allows it to be locked again here.
    if (!FAILED(hr)) {
        // Given in pixels of the resolution in use; it keeps its part of the
        // sensor at the others.
        std::lock_guard<std::mutex> lock(h->mutex);
        h->roi_esize = h->esize;
    }
    return hr;
}
// The rectangle is logged and kept as a property; auto_expose() does not read it.
HRESULT Toupcam_put_AEAuxRect(HToupcam h, const RECT *r)
{
    if (!r)
        return E_INVALIDARG;
    return store(h, "AEAuxRect", {r->left, r->top, r->right, r->bottom});
}

// The default of 14000 must match the one in auto_expose() and colours_of(), or the time reported
// would not be the one the picture is drawn with. While auto exposure is on, this returns the
// value it last set.
HRESULT Toupcam_get_ExpoTime(HToupcam h, unsigned *Time)
{
    long long v = 0;
    const HRESULT hr = fetch(h, "ExpoTime", 14000, &v);
    if (!FAILED(hr) && Time)
        *Time = unsigned(v);
    return hr;
}

HRESULT Toupcam_get_ExpoAGain(HToupcam h, unsigned short *AGain)
{
    long long v = 0;
    const HRESULT hr = fetch(h, "ExpoAGain", 100, &v);
    if (!FAILED(hr) && AGain)
        *AGain = static_cast<unsigned short>(v);
    return hr;
}

HRESULT Toupcam_get_AutoExpoEnable(HToupcam h, int *bAutoExposure)
{
    long long v = 0;
    const HRESULT hr = fetch(h, "AutoExpoEnable", 1, &v);
    if (!FAILED(hr) && bAutoExposure)
        *bAutoExposure = int(v);
    return hr;
}

// Reads two properties with separate calls, both of which appear in the log. The outputs are
// written only when both reads succeeded.
HRESULT Toupcam_get_TempTint(HToupcam h, int *nTemp, int *nTint)
{
    long long temp = 0;
    long long tint = 0;
    HRESULT hr = fetch(h, "TempTint", 6503, &temp);
    if (!FAILED(hr))
        hr = fetch(h, "TempTint1", 1000, &tint);
    if (!FAILED(hr)) {
        if (nTemp)
            *nTemp = int(temp);
        if (nTint)
            *nTint = int(tint);
    }
    return hr;
}

HRESULT Toupcam_get_WhiteBalanceGain(HToupcam h, int aGain[3])
{
    if (!aGain)
        return E_INVALIDARG;
    // Collected here first, so the caller's array stays untouched when one of the three reads
    // fails.
    long long g[3] = {0, 0, 0};
    HRESULT hr = fetch(h, "WhiteBalanceGain", 0, &g[0]);
    if (!FAILED(hr))
        hr = fetch(h, "WhiteBalanceGain1", 0, &g[1]);
    if (!FAILED(hr))
        hr = fetch(h, "WhiteBalanceGain2", 0, &g[2]);
    if (!FAILED(hr)) {
        for (int i = 0; i < 3; ++i)
            aGain[i] = int(g[i]);
    }
    return hr;
}
