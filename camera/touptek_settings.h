#pragma once

#include <QMetaType>

// The ToupTek region of interest: a zoom into the sensor in percent, from the
// whole sensor on in steps, and its offset either way.
namespace roi_zoom {
constexpr int whole = 100;
constexpr int step = 5;
constexpr int most = 175;
constexpr int offset_limit = 100;
} // namespace roi_zoom

// The camera settings record of the worker: what the camera page shows and
// what a camera profile stores. The uvcsam cameras share it.
struct touptek_settings_struct
{
    int wb_temp = 6503;
    int wb_tint = 1000;
    int brightness = 0;
    int contrast = 0;
    int gamma = 0;
    int saturation = 0;
    int hue = 0;
    int rotate = 0; // degrees: 0, 90, 180 or 270
    unsigned expo_time = 0; // microseconds
    unsigned short gain = 100; // percent
    unsigned max_auto_expo_time = 0;
    unsigned min_auto_expo_time = 0;
    unsigned short max_auto_gain = 100;
    unsigned short min_auto_gain = 100;
    bool auto_expo = true;
    bool vertical_flip = false;
    bool horizontal_flip = false;
    bool rgb_gain_mode = false;
    int gain_r = 0;
    int gain_g = 0;
    int gain_b = 0;
    int roi_x = 0; // -100..100
    int roi_y = 0;
    int roi_percent = 100; // 100 (whole sensor) .. 175
    // White-balance rectangle in pixels of the full-size frame; -1 = not set.
    int wb_rect_left = -1;
    int wb_rect_top = -1;
    int wb_rect_right = -1;
    int wb_rect_bottom = -1;
};
Q_DECLARE_METATYPE(touptek_settings_struct)

// What each family of vendor cameras accepts for a manual exposure; the
// setters and the reading of a profile hold values to these.
struct exposure_limits
{
    unsigned min_time; // microseconds
    unsigned max_time;
    unsigned short min_gain; // percent
    unsigned short max_gain;
};
constexpr exposure_limits touptek_exposure_limits{2, 360000, 20, 5000};
constexpr exposure_limits uvcsam_exposure_limits{100, 2000000, 100, 5000};

// What each family of vendor cameras accepts for its image settings, the
// ranges of the side panel's sliders: a profile's values are held to them,
// so a slider is never set beyond its end.
struct setting_range
{
    int low;
    int high;
};
struct image_setting_limits
{
    setting_range brightness;
    setting_range contrast;
    setting_range gamma;
    setting_range saturation;
    setting_range hue;
    setting_range wb_temp;
    setting_range wb_tint;
    setting_range wb_gain; // each of the red, green and blue gains
};
constexpr image_setting_limits touptek_image_limits{{-64, 64},    {-100, 100},   {20, 180},  {0, 255},
                                                    {-180, 180},  {2000, 15000}, {200, 2500}, {-127, 127}};
constexpr image_setting_limits uvcsam_image_limits{{-64, 64},    {-100, 100},   {20, 180},  {0, 255},
                                                   {-180, 180},  {2000, 15000}, {200, 2500}, {1, 255}};

// A camera profile is a small INI file; anything larger is not one, and is
// refused before it is read.
constexpr long long camera_profile_max_bytes = 1024 * 1024;
