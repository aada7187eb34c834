#include "toupcam.h"

#include "sim_pattern.h"
#include "sim_registry.h"
#include "sim_stream.h"
#include "simulated_camera_env.h"
#include "toupcam_sim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

using camera_sim::pixel_layout;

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
    std::vector<std::uint8_t> frame;
    int frame_width = 0;
    int frame_height = 0;
    std::uint32_t counter = 0;
    std::vector<std::uint8_t> still;
    int still_width = 0;
    int still_height = 0;
    int pending_snap = -1;
    std::map<std::string, long long> properties;

    PTOUPCAM_EVENT_CALLBACK callback = nullptr;
    void *context = nullptr;
    bool disconnect_reported = false; // delivery thread only
    std::vector<unsigned> pending_events;
    camera_sim::sim_stream stream;
};

namespace {

using registry = camera_sim::sim_registry<toupcam_sim::device_spec, ToupcamT, toupcam_sim::failure>;

registry &reg()
{
    static registry r;
    return r;
}

void install_environment_camera()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const camera_sim::environment_camera wanted = camera_sim::environment_camera_from_env();
        if (wanted.family == "touptek")
            toupcam_sim::add_device(
                toupcam_sim::make_device(u"UCMOS05100KPA (simulated)", u"tp-sim-0", wanted.width, wanted.height));
    });
}

HRESULT store(HToupcam h, const char *name, std::vector<long long> values)
{
    // Logged by the SDK call's own name: Toupcam_put_ExpoTime, Toupcam_AwbInit...
    const std::string setter(name);
    reg().call_log().add((setter.rfind("Awb", 0) == 0 ? "Toupcam_" : "Toupcam_put_") + setter, values);
    if (!reg().is_open(h) || h->removed || reg().failing(toupcam_sim::failure::put))
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    for (size_t i = 0; i < values.size(); ++i)
        h->properties[i == 0 ? std::string(name) : std::string(name) + std::to_string(i)] = values[i];
    return S_OK;
}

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

void deliver(HToupcam h)
{
    if (h->removed) {
        if (!h->disconnect_reported) {
            h->disconnect_reported = true;
            h->callback(TOUPCAM_EVENT_DISCONNECTED, h->context);
        }
        return;
    }
    int snap = -1;
    std::vector<unsigned> events;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        std::swap(snap, h->pending_snap);
        events.swap(h->pending_events);
        if (snap >= 0 && size_t(snap) < h->spec.resolutions.size()) {
            h->still_width = h->spec.resolutions[size_t(snap)].first;
            h->still_height = h->spec.resolutions[size_t(snap)].second;
            h->still.resize(size_t(h->still_width) * size_t(h->still_height) * 4);
            camera_sim::fill_test_pattern(h->still.data(), h->still_width, h->still_height, h->counter,
                                          pixel_layout::bgra);
        }
    }
    for (unsigned event : events)
        h->callback(event, h->context);
    if (snap >= 0)
        h->callback(TOUPCAM_EVENT_STILLIMAGE, h->context);
    if (h->paused)
        return;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        const auto size = h->spec.resolutions[std::min<size_t>(h->esize, h->spec.resolutions.size() - 1)];
        h->frame_width = size.first;
        h->frame_height = size.second;
        h->frame.resize(size_t(size.first) * size_t(size.second) * 4);
        camera_sim::fill_test_pattern(h->frame.data(), size.first, size.second, ++h->counter, pixel_layout::bgra);
    }
    h->callback(TOUPCAM_EVENT_IMAGE, h->context);
}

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

bool fire_event(const std::u16string &id, unsigned event)
{
    return reg().with_handle(id, true, [event](ToupcamT &h) {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.pending_events.push_back(event);
    });
}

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

unsigned Toupcam_EnumV2(ToupcamDeviceV2 arr[TOUPCAM_MAX])
{
    install_environment_camera();
    reg().call_log().add("Toupcam_EnumV2");
    return reg().enumerate(arr, TOUPCAM_MAX);
}

HToupcam Toupcam_Open(const char16_t *id)
{
    std::u16string wanted = id ? std::u16string(id) : std::u16string();
    std::string narrow(wanted.begin(), wanted.end());
    reg().call_log().add("Toupcam_Open", {}, narrow);
    // The at sign asks for white balance by red, green and blue gains.
    const bool rgb_gain_mode = !wanted.empty() && wanted.front() == u'@';
    if (rgb_gain_mode)
        wanted.erase(0, 1);
    if (reg().failing(toupcam_sim::failure::open_null))
        return nullptr;
    HToupcam h = reg().open(wanted);
    if (h)
        h->rgb_gain_mode = rgb_gain_mode;
    return h;
}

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

HRESULT Toupcam_StartPullModeWithCallback(HToupcam h, PTOUPCAM_EVENT_CALLBACK pEventCallback, void *pCallbackContext)
{
    reg().call_log().add("Toupcam_StartPullModeWithCallback");
    if (!reg().is_open(h) || h->removed || !pEventCallback || reg().failing(toupcam_sim::failure::start))
        return E_FAIL;
    h->stream.stop();
    h->callback = pEventCallback;
    h->context = pCallbackContext;
    h->disconnect_reported = false;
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

HRESULT Toupcam_Snap(HToupcam h, unsigned nResolutionIndex)
{
    reg().call_log().add("Toupcam_Snap", {nResolutionIndex});
    if (!reg().is_open(h) || h->removed || nResolutionIndex >= h->spec.resolutions.size() || !h->stream.running())
        return E_FAIL;
    std::lock_guard<std::mutex> lock(h->mutex);
    h->pending_snap = int(nResolutionIndex);
    return S_OK;
}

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
HRESULT Toupcam_AwbInit(HToupcam h, PITOUPCAM_WHITEBALANCE_CALLBACK, void *) { return store(h, "AwbInit", {1}); }
HRESULT Toupcam_AwbOnePush(HToupcam h, PITOUPCAM_TEMPTINT_CALLBACK, void *) { return store(h, "AwbOnePush", {1}); }
HRESULT Toupcam_put_Brightness(HToupcam h, int v) { return store(h, "Brightness", {v}); }
HRESULT Toupcam_put_Contrast(HToupcam h, int v) { return store(h, "Contrast", {v}); }
HRESULT Toupcam_put_Gamma(HToupcam h, int v) { return store(h, "Gamma", {v}); }
HRESULT Toupcam_put_Saturation(HToupcam h, int v) { return store(h, "Saturation", {v}); }
HRESULT Toupcam_put_Hue(HToupcam h, int v) { return store(h, "Hue", {v}); }
HRESULT Toupcam_put_HFlip(HToupcam h, int v) { return store(h, "HFlip", {v}); }
HRESULT Toupcam_put_VFlip(HToupcam h, int v) { return store(h, "VFlip", {v}); }
HRESULT Toupcam_put_Option(HToupcam h, unsigned iOption, int iValue)
{
    return store(h, ("Option" + std::to_string(iOption)).c_str(), {iValue});
}
HRESULT Toupcam_put_Roi(HToupcam h, unsigned xOffset, unsigned yOffset, unsigned xWidth, unsigned yHeight)
{
    return store(h, "Roi", {xOffset, yOffset, xWidth, yHeight});
}
HRESULT Toupcam_put_AEAuxRect(HToupcam h, const RECT *r)
{
    if (!r)
        return E_INVALIDARG;
    return store(h, "AEAuxRect", {r->left, r->top, r->right, r->bottom});
}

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
