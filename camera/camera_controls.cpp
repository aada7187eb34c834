/*
 * Carries the values of the settings panel to the open camera and keeps them in touptek_settings.
 * A single change goes through one setter, which picks the ToupTek call or the uvcsam property by
 * the handle that is open; apply_touptek_settings and push_uvcsam_settings send the whole stored
 * set at once. Exposure has its own state: manual_expo_time and manual_gain hold the manual values
 * while auto exposure runs, and the time and gain setters refuse to work until it is off. Changing
 * the white-balance mode of a ToupTek camera goes further and reopens it through connect_camera.
 */
#include "camera.h"

#include <algorithm>
#include <climits>

// The camera settings controls. Each slot answers whether the device took
// the value; the value is kept either way, so the next profile save has it.
// A ToupTek camera takes precedence; otherwise the open uvcsam camera (the
// UVCSAM one before the SCMCAM one) gets the numbered property.

namespace {

// Works in long long so that int and unsigned limits mix without wrapping: -5 against a low of 100
// gives 100, not a huge unsigned number. If low exceeds high, high wins.
long long clamped(long long value, long long low, long long high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

HUvcsam camera::open_uvcsam_handle() const
{
    if (const HUvcsam h = uvcsam_handle.load())
        return h;
    return scmcam_handle.load();
}

bool camera::put_uvcsam(int property, int value)
{
    const HUvcsam h = open_uvcsam_handle();
    return h && Uvcsam_put(h, property, value) >= 0;
}

// An open ToupTek camera decides the answer alone: if its SDK refuses the value, the uvcsam
// property is not tried instead. A negative HRESULT means refusal.
bool camera::put_to_camera(HRESULT (*toupcam_put)(HToupcam, int), int uvcsam_property, int value)
{
    if (const HToupcam h = toupcam_handle.load())
        return toupcam_put(h, value) >= 0;
    return put_uvcsam(uvcsam_property, value);
}

// While auto exposure is on, or with no camera open, the stored time stays untouched. Otherwise it
// is clamped to the limits of the open camera's family before it is stored, so the panel's value
// and the stored one may differ. The time is in microseconds; check_frame_stall also uses it to
// decide how long a missing frame is tolerated.
bool camera::set_touptek_expo_value(int value)
{
    const HToupcam h = toupcam_handle.load();
    if ((!h && !open_uvcsam_handle()) || touptek_settings.auto_expo)
        return false;
    const exposure_limits &limits = h ? touptek_exposure_limits : uvcsam_exposure_limits;
    touptek_settings.expo_time = unsigned(clamped(value, limits.min_time, limits.max_time));
    if (h)
        return Toupcam_put_ExpoTime(h, touptek_settings.expo_time) >= 0;
    return put_uvcsam(UVCSAM_EXPOTIME, int(touptek_settings.expo_time));
}

bool camera::set_touptek_expo_gain(int value)
{
    const HToupcam h = toupcam_handle.load();
    if ((!h && !open_uvcsam_handle()) || touptek_settings.auto_expo)
        return false;
    const exposure_limits &limits = h ? touptek_exposure_limits : uvcsam_exposure_limits;
    touptek_settings.gain = static_cast<unsigned short>(clamped(value, limits.min_gain, limits.max_gain));
    if (h)
        return Toupcam_put_ExpoAGain(h, touptek_settings.gain) >= 0;
    return put_uvcsam(UVCSAM_GAIN, touptek_settings.gain);
}

// Switching on sets the manual values aside and sends the auto exposure limits; switching off ends
// in return_to_manual_exposure. In both branches auto_expo is stored before that call, because the
// time and gain setters it uses refuse while the flag is still true.
bool camera::set_touptek_auto_expo(bool value)
{
    touptek_settings_struct &s = touptek_settings;
    if (const HToupcam h = toupcam_handle.load()) {
        s.auto_expo = value;
        if (Toupcam_put_AutoExpoEnable(h, value ? 1 : 0) < 0)
            return false;
        if (!value)
            return return_to_manual_exposure();
        // Set aside here so that return_to_manual_exposure can send them when auto exposure is
        // switched off.
        manual_expo_time = s.expo_time;
        manual_gain = s.gain;
        read_auto_exposure_limits(QStringLiteral("Touptek_settings"), QString(), false);
        if (Toupcam_put_MaxAutoExpoTimeAGain(h, s.max_auto_expo_time, s.max_auto_gain) < 0)
            return false;
        // Only a refusal of the upper limits makes the call fail; the result of the lower ones is
        // not looked at.
        Toupcam_put_MinAutoExpoTimeAGain(h, s.min_auto_expo_time, s.min_auto_gain);
        emit send_touptek_minMaxAutoExpoTimeAGain(s.max_auto_expo_time, s.min_auto_expo_time, s.max_auto_gain,
                                                  s.min_auto_gain);
        return true;
    }
    const HUvcsam h = open_uvcsam_handle();
    if (!h)
        return false;
    const bool uvcsam = h == uvcsam_handle.load();
    s.auto_expo = value;
    if (Uvcsam_put(h, UVCSAM_AE_ONOFF, value ? 1 : 0) < 0)
        return false;
    if (!value)
        return return_to_manual_exposure();
    manual_expo_time = s.expo_time;
    manual_gain = s.gain;
    if (uvcsam)
        read_auto_exposure_limits(QStringLiteral("UVCSAM_settings"), QStringLiteral("uvcsam_"), true);
    else
        read_auto_exposure_limits(QStringLiteral("SCMCAM_settings"), QStringLiteral("scmcam_"), true);
    // The vendor's limit properties are numbered like their default values.
    for (const auto &limit : {std::pair<int, int>{208, int(s.max_auto_expo_time)}, {16, int(s.min_auto_expo_time)},
                              {255, int(s.max_auto_gain)}, {1, int(s.min_auto_gain)}}) {
        if (Uvcsam_put(h, limit.first, limit.second) < 0)
            return false;
    }
    if (uvcsam) {
        s.max_auto_expo_time = 2000000;
        s.min_auto_expo_time = 100;
        s.max_auto_gain = 5000;
        s.min_auto_gain = 100;
    }
    emit send_touptek_minMaxAutoExpoTimeAGain(s.max_auto_expo_time, s.min_auto_expo_time, s.max_auto_gain,
                                              s.min_auto_gain);
    return true;
}

bool camera::return_to_manual_exposure()
{
    // The manual values the panel is about to show are the ones the camera
    // uses: they are sent, not left at what auto exposure reached. Before
    // any manual value was known, the values reached stay and are shown.
    touptek_settings_struct &s = touptek_settings;
    if (manual_expo_time == 0xFFFFFFFF || manual_gain == 0xFFFF) {
        manual_expo_time = s.expo_time;
        manual_gain = s.gain;
    }
    // The setter takes an int. A time above INT_MAX would turn negative there and be clamped to
    // the shortest exposure, so it is capped first.
    const bool time_taken = set_touptek_expo_value(int(std::min<unsigned>(manual_expo_time, unsigned(INT_MAX))));
    // The gain is sent even when the time was refused, so one failure does not hold back the
    // other.
    const bool gain_taken = set_touptek_expo_gain(manual_gain);
    // Read back after the setters, since they may have clamped the values to the camera's limits.
    manual_expo_time = s.expo_time;
    manual_gain = s.gain;
    emit send_touptek_exposure(s.gain, s.expo_time);
    return time_taken && gain_taken;
}

// The field pointer lets both sliders share one check. The SDK call takes temperature and tint as
// a pair, so the one that did not change is sent along from the settings. A refused call stores
// nothing.
bool camera::put_temp_tint(int touptek_settings_struct::*field, int value)
{
    // Temperature and tint belong to a ToupTek camera in its Temp/Tint mode only.
    const HToupcam h = toupcam_handle.load();
    if (open_uvcsam_handle() || !h || touptek_settings.rgb_gain_mode)
        return false;
    touptek_settings.*field = value;
    return Toupcam_put_TempTint(h, touptek_settings.wb_temp, touptek_settings.wb_tint) >= 0;
}

bool camera::set_touptek_color_temp(int value)
{
    return put_temp_tint(&touptek_settings_struct::wb_temp, value);
}

bool camera::set_touptek_color_tint(int value)
{
    return put_temp_tint(&touptek_settings_struct::wb_tint, value);
}

// The caller stores the new gain first: a ToupTek camera takes all three gains together from
// touptek_settings, and value matters only to a uvcsam camera, which has one property per colour.
bool camera::put_white_balance_gains(int uvcsam_property, int value)
{
    if (const HToupcam h = toupcam_handle.load()) {
        int gains[3] = {touptek_settings.gain_r, touptek_settings.gain_g, touptek_settings.gain_b};
        return Toupcam_put_WhiteBalanceGain(h, gains) >= 0;
    }
    return put_uvcsam(uvcsam_property, value);
}

bool camera::set_touptek_gain_red(int value)
{
    touptek_settings.gain_r = value;
    return put_white_balance_gains(UVCSAM_WBRED, value);
}

bool camera::set_touptek_gain_green(int value)
{
    touptek_settings.gain_g = value;
    return put_white_balance_gains(UVCSAM_WBGREEN, value);
}

bool camera::set_touptek_gain_blue(int value)
{
    touptek_settings.gain_b = value;
    return put_white_balance_gains(UVCSAM_WBBLUE, value);
}

void camera::put_gains_again()
{
    set_touptek_gain_red(touptek_settings.gain_r);
    set_touptek_gain_green(touptek_settings.gain_g);
    set_touptek_gain_blue(touptek_settings.gain_b);
}

bool camera::set_touptek_rgb_gain_mode(bool value)
{
    if (toupcam_handle.load()) {
        // An unchanged mode answers at once, which spares the stream a needless interruption.
        if (value == touptek_settings.rgb_gain_mode)
            return true;
        // The mode is chosen when the camera opens: open it anew, quietly.
        touptek_settings.rgb_gain_mode = value;
        // While this is set, release_camera and a completed connect_camera send no send_cam_state,
        // and check_frame_stall does not step in. connect_camera clears it again; an opening that
        // fails is still reported by fail_opening.
        reopening = true;
        return connect_camera();
    }
    if (!open_uvcsam_handle())
        return false;
    touptek_settings.rgb_gain_mode = value;
    put_uvcsam(UVCSAM_WBMODE, value ? 0 : 1);
    if (value)
        put_gains_again();
    return true;
}

bool camera::set_touptek_bright_value(int value)
{
    touptek_settings.brightness = value;
    return put_to_camera(Toupcam_put_Brightness, UVCSAM_BRIGHTNESS, value);
}

bool camera::set_touptek_contrast_value(int value)
{
    touptek_settings.contrast = value;
    return put_to_camera(Toupcam_put_Contrast, UVCSAM_CONTRAST, value);
}

bool camera::set_touptek_gamma_value(int value)
{
    touptek_settings.gamma = value;
    return put_to_camera(Toupcam_put_Gamma, UVCSAM_GAMMA, value);
}

bool camera::set_touptek_saturation_value(int value)
{
    touptek_settings.saturation = value;
    return put_to_camera(Toupcam_put_Saturation, UVCSAM_SATURATION, value);
}

bool camera::set_touptek_hue_value(int value)
{
    touptek_settings.hue = value;
    return put_to_camera(Toupcam_put_Hue, UVCSAM_HUE, value);
}

bool camera::set_touptek_horizontal_flip(bool value)
{
    touptek_settings.horizontal_flip = value;
    return put_to_camera(Toupcam_put_HFlip, UVCSAM_HFLIP, value ? 1 : 0);
}

bool camera::set_touptek_vertical_flip(bool value)
{
    touptek_settings.vertical_flip = value;
    return put_to_camera(Toupcam_put_VFlip, UVCSAM_VFLIP, value ? 1 : 0);
}

bool camera::make_touptek_auto_wb()
{
    if (const HToupcam h = toupcam_handle.load()) {
        // The SDK has a separate automatic balance for each mode: AwbInit works on the RGB gains,
        // AwbOnePush on temperature and tint.
        return (touptek_settings.rgb_gain_mode ? Toupcam_AwbInit(h, nullptr, nullptr)
                                               : Toupcam_AwbOnePush(h, nullptr, nullptr)) >= 0;
    }
    if (!open_uvcsam_handle())
        return false;
    const bool taken = put_uvcsam(UVCSAM_WBMODE, 1);
    if (touptek_settings.rgb_gain_mode)
        put_gains_again();
    return taken;
}

bool camera::rotate_left()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return false;
    // The angle stays one of 0, 90, 180 and 270 when it starts as one: 180 becomes 270, and 270
    // goes back to 0.
    touptek_settings.rotate = touptek_settings.rotate < 270 ? touptek_settings.rotate + 90 : 0;
    return Toupcam_put_Option(h, TOUPCAM_OPTION_ROTATE, touptek_settings.rotate) >= 0;
}

bool camera::rotate_right()
{
    // The other way round from rotate_left: a quarter turn each time.
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return false;
    // Here the wrap is at the lower end: 90 becomes 0, and 0 becomes 270.
    touptek_settings.rotate = touptek_settings.rotate >= 90 ? touptek_settings.rotate - 90 : 270;
    return Toupcam_put_Option(h, TOUPCAM_OPTION_ROTATE, touptek_settings.rotate) >= 0;
}

// Sends the stored settings straight to the SDK, without the setters and their clamping. Results
// are ignored, so one setting the model refuses does not keep the rest from being sent.
void camera::apply_touptek_settings()
{
    const HToupcam h = toupcam_handle.load();
    if (!h)
        return;
    const touptek_settings_struct &s = touptek_settings;
    // The camera's own report of frames that stop coming is wanted: a hung
    // camera would otherwise leave a still picture on the screen.
    Toupcam_put_Option(h, TOUPCAM_OPTION_NOFRAME_TIMEOUT, intervals.stall);
    Toupcam_put_AutoExpoEnable(h, s.auto_expo ? 1 : 0);
    Toupcam_put_ExpoTime(h, s.expo_time);
    Toupcam_put_ExpoAGain(h, s.gain);
    Toupcam_put_MaxAutoExpoTimeAGain(h, s.max_auto_expo_time, s.max_auto_gain);
    Toupcam_put_MinAutoExpoTimeAGain(h, s.min_auto_expo_time, s.min_auto_gain);
    Toupcam_put_Saturation(h, s.saturation);
    Toupcam_put_Brightness(h, s.brightness);
    Toupcam_put_Contrast(h, s.contrast);
    Toupcam_put_Gamma(h, s.gamma);
    Toupcam_put_Hue(h, s.hue);
    Toupcam_put_Option(h, TOUPCAM_OPTION_ROTATE, s.rotate);
    Toupcam_put_VFlip(h, s.vertical_flip ? 1 : 0);
    Toupcam_put_HFlip(h, s.horizontal_flip ? 1 : 0);
    // Only the values of the current mode are sent, the same split that put_temp_tint keeps.
    if (s.rgb_gain_mode) {
        int gains[3] = {s.gain_r, s.gain_g, s.gain_b};
        Toupcam_put_WhiteBalanceGain(h, gains);
    } else {
        Toupcam_put_TempTint(h, s.wb_temp, s.wb_tint);
    }
    set_cam_ROI();
}

void camera::push_uvcsam_settings()
{
    // A copy, because the setters write to touptek_settings. With auto exposure off, a stored time
    // of 50000 and a manual time of 10000, the next call sends 10000 and stores it; the copy still
    // holds 50000, which the exposure call further down then puts back.
    const touptek_settings_struct s = touptek_settings;
    set_touptek_auto_expo(s.auto_expo);
    set_touptek_horizontal_flip(s.horizontal_flip);
    set_touptek_vertical_flip(s.vertical_flip);
    set_touptek_expo_value(int(s.expo_time));
    set_touptek_bright_value(s.brightness);
    set_touptek_contrast_value(s.contrast);
    set_touptek_gamma_value(s.gamma);
    set_touptek_saturation_value(s.saturation);
    set_touptek_hue_value(s.hue);
    set_touptek_expo_gain(s.gain);
    set_touptek_rgb_gain_mode(s.rgb_gain_mode);
    set_cam_ROI();
}

void camera::apply_ucvsam_settings()
{
    if (uvcsam_handle.load())
        push_uvcsam_settings();
}

void camera::apply_scmcam_settings()
{
    // The setters reach the first open handle, with SCMCAM last in line. With another camera open,
    // these settings would go to that one.
    if (!uvcsam_handle.load() && !toupcam_handle.load() && scmcam_handle.load())
        push_uvcsam_settings();
}

// The right and bottom edges count as pixel positions: with a width of 640, right may be 639 but
// not 640. A rectangle with no width or height is refused.
bool camera::check_AuxRect_borders(RECT rect, QSizeF size)
{
    return rect.left < rect.right && rect.right <= size.width() - 1 && rect.top < rect.bottom &&
           rect.bottom <= size.height() - 1;
}
