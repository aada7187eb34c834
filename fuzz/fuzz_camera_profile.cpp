// The camera profile reader: a profile may be any file the doctor picks on
// the camera page, or the last used one edited by hand. Whatever it holds,
// every value read stays within what the cameras accept. It is read under a
// byte bound the fuzzer can pass; past it, the profile reads as a missing one.
#include "camera_profile_reader.h"
#include "fuzz_support.h"

#include <cstdlib>

namespace {

void expect(bool held)
{
    if (!held)
        abort();
}

bool within(long long value, long long low, long long high)
{
    return value >= low && value <= high;
}

// A rectangle edge is a pixel position of some sensor, or -1 for none.
bool rect_edge(int value)
{
    return value == -1 || within(value, 0, (1 << 16) - 1);
}

void expect_image_settings(const touptek_settings_struct &s, const image_setting_limits &limits)
{
    expect(within(s.brightness, limits.brightness.low, limits.brightness.high));
    expect(within(s.contrast, limits.contrast.low, limits.contrast.high));
    expect(within(s.gamma, limits.gamma.low, limits.gamma.high));
    expect(within(s.saturation, limits.saturation.low, limits.saturation.high));
    expect(within(s.hue, limits.hue.low, limits.hue.high));
    for (const int gain : {s.gain_r, s.gain_g, s.gain_b})
        expect(within(gain, limits.wb_gain.low, limits.wb_gain.high));
}

// A time the file does not give is the family's default, which may lie
// below its manual range (auto exposure is on then).
void expect_exposure(const touptek_settings_struct &s, const exposure_limits &limits, unsigned time_default)
{
    expect(s.expo_time == time_default || within(s.expo_time, limits.min_time, limits.max_time));
    expect(within(s.gain, limits.min_gain, limits.max_gain));
    // The auto-exposure limits leave their sliders room to move.
    expect(s.min_auto_expo_time < s.max_auto_expo_time);
    expect(s.min_auto_gain < s.max_auto_gain);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz_support::as_file(fuzz_support::bytes(data, size));
    const qint64 bound = fuzz_support::file_byte_bound;
    const bool past_bound = qint64(size) > bound;
    expect(camera_profile::is_readable(path, bound) == !past_bound);

    const touptek_settings_struct toupcam = camera_profile::read_touptek(path, touptek_settings_struct(), bound);
    expect_exposure(toupcam, touptek_exposure_limits, 14000);
    expect_image_settings(toupcam, touptek_image_limits);
    expect(within(toupcam.wb_temp, touptek_image_limits.wb_temp.low, touptek_image_limits.wb_temp.high));
    expect(within(toupcam.wb_tint, touptek_image_limits.wb_tint.low, touptek_image_limits.wb_tint.high));
    expect(toupcam.rotate == 0 || toupcam.rotate == 90 || toupcam.rotate == 180 || toupcam.rotate == 270);
    expect(within(toupcam.roi_percent, roi_zoom::whole, roi_zoom::most));
    expect((toupcam.roi_percent - roi_zoom::whole) % roi_zoom::step == 0);
    for (const int edge : {toupcam.wb_rect_left, toupcam.wb_rect_top, toupcam.wb_rect_right, toupcam.wb_rect_bottom})
        expect(rect_edge(edge));

    // The two uvcsam families: fixed auto-exposure limits, and the file's.
    const struct
    {
        QString group;
        QString prefix;
        bool fixed_limits;
    } families[] = {{QStringLiteral("UVCSAM_settings"), QStringLiteral("uvcsam_"), true},
                    {QStringLiteral("SCMCAM_settings"), QStringLiteral("scmcam_"), false}};
    for (const auto &family : families) {
        touptek_settings_struct uvcsam;
        camera_profile::read_uvcsam(path, family.group, family.prefix, family.fixed_limits, uvcsam, bound);
        expect_exposure(uvcsam, uvcsam_exposure_limits, 48);
        expect_image_settings(uvcsam, uvcsam_image_limits);
    }

    touptek_settings_struct limits;
    camera_profile::read_auto_exposure_limits(path, QStringLiteral("Touptek_settings"), QString(), false, limits,
                                              bound);
    expect(limits.min_auto_expo_time < limits.max_auto_expo_time && limits.min_auto_gain < limits.max_auto_gain);

    for (int kind = camera_toupcam; kind <= camera_sg; ++kind) {
        const camera_profile::resolution_indexes read =
            camera_profile::read_resolution_indexes(path, camera_type(kind), 3, bound);
        expect(within(read.video, 0, 2) && within(read.photo, 0, 2));
        if (past_bound) {
            const camera_profile::resolution_indexes missing =
                camera_profile::read_resolution_indexes(QString(), camera_type(kind), 3);
            expect(read.video == missing.video && read.photo == missing.photo);
        }
    }
    return 0;
}
