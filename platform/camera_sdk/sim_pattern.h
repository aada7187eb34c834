#pragma once

#include <cstdint>

namespace camera_sim {

// Byte order of one 32-bit pixel as a simulated camera writes it.
enum class pixel_layout {
    bgra, // blue, green, red, 0xff: a QImage::Format_RGB32 pixel on little-endian machines
    rgba, // red, green, blue, 0xff
};

// What a camera's settings do to the colours of its picture, as its image
// pipeline would: the scene is lit for exposure 1.0 and white balance 1.0,
// and every value here left at its default leaves the picture unchanged.
struct picture_colours
{
    double exposure = 1.0; // exposure time x gain, relative to what the scene is lit for
    double red_gain = 1.0; // white balance
    double green_gain = 1.0;
    double blue_gain = 1.0;
    int hue = 0;          // degrees, -180..180
    int saturation = 128; // 0..255
    int brightness = 0;   // -64..64
    int contrast = 0;     // -100..100
    int gamma = 100;      // 20..180, higher lifts the middle tones
};

// Which part of the sensor is read and how it is turned: the region of
// interest (its whole when width or height is 0), then the flips, then the
// rotation (degrees counter-clockwise: 0, 90, 180, 270).
struct picture_geometry
{
    int sensor_width = 0;
    int sensor_height = 0;
    int roi_x = 0;
    int roi_y = 0;
    int roi_width = 0;
    int roi_height = 0;
    bool horizontal_flip = false;
    bool vertical_flip = false;
    int rotate = 0;

    // A region that does not lie inside the sensor counts as the whole.
    bool roi_in_use() const;
    int width() const;  // of the picture delivered
    int height() const;
};

// Draws diagonal colour bands that move with the frame counter, and stores
// the counter itself in the first pixel (red, green and blue hold its three
// low bytes), so a test can tell one frame from another.
void fill_test_pattern(std::uint8_t *pixels, int width, int height, std::uint32_t counter, pixel_layout layout);

// The same scene as a camera with these settings delivers it: the bands
// coloured by `colours` and seen through `geometry`; `pixels` holds
// geometry.width() x geometry.height() pixels. The colours cost nothing per
// pixel: only the eight band colours are worked out, once a frame.
void render_test_pattern(std::uint8_t *pixels, const picture_geometry &geometry, const picture_colours &colours,
                         std::uint32_t counter, pixel_layout layout);

// The counter stored by fill_test_pattern (its low 24 bits).
std::uint32_t read_frame_counter(const std::uint8_t *pixels, pixel_layout layout);

} // namespace camera_sim
