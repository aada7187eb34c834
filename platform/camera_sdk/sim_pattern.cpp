/*
 * Draws diagonal colour bands that move with the frame counter, as a camera with the given
 * geometry and colour settings would deliver them. render_test_pattern colours the palette once,
 * lays it out in a strip and copies each row from there, using sensor_point to find where the row
 * starts on the sensor. The first pixel carries the counter instead of a band, and
 * read_frame_counter recovers it if given the same layout.
 */
#include "sim_pattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace camera_sim {

namespace {

constexpr int band_width = 48;
constexpr int band_count = 8;
constexpr int period = band_width * band_count;
// The period is 384 pixels, so the bands repeat after 64 frames; only the counter pixel tells such
// frames apart.
constexpr int shift_per_frame = 6;

struct rgb
{
    std::uint8_t r, g, b;
};

constexpr std::array<rgb, band_count> band_colours{{
    {230, 70, 60}, {240, 170, 40}, {235, 230, 80}, {80, 190, 90},
    {60, 170, 220}, {70, 90, 210}, {160, 80, 200}, {245, 245, 245},
}};

void put_pixel(std::uint8_t *p, rgb c, pixel_layout layout)
{
    if (layout == pixel_layout::bgra) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    p[3] = 0xff;
}

double clamp_level(double v)
{
    return std::min(255.0, std::max(0.0, v));
}

// One band colour through the camera's pipeline: exposure and white balance
// on the sensor's levels, then hue, saturation, brightness, contrast, gamma.
rgb render_colour(rgb in, const picture_colours &c)
{
    // Clipping comes straight after the gains, so overexposure loses colour for good: at exposure
    // 2 and unit gains {230, 70, 60} becomes {255, 140, 120}, and no later step can restore the
    // ratio.
    double r = clamp_level(in.r * c.exposure * c.red_gain);
    double g = clamp_level(in.g * c.exposure * c.green_gain);
    double b = clamp_level(in.b * c.exposure * c.blue_gain);
    if (c.hue != 0) {
        // A turn about the grey axis.
        const double a = c.hue * 3.14159265358979323846 / 180.0;
        const double cs = std::cos(a);
        const double sn = std::sin(a);
        const double k = (1.0 - cs) / 3.0;
        const double s3 = std::sqrt(1.0 / 3.0) * sn;
        // The three weights add up to 1, so greys keep their level. At a hue of 120 they are 0, 0
        // and 1: red takes the old blue, green the old red and blue the old green.
        const double m0 = cs + k, m1 = k - s3, m2 = k + s3;
        const double nr = r * m0 + g * m1 + b * m2;
        const double ng = r * m2 + g * m0 + b * m1;
        const double nb = r * m1 + g * m2 + b * m0;
        r = clamp_level(nr);
        g = clamp_level(ng);
        b = clamp_level(nb);
    }
    if (c.saturation != 128) {
        const double grey = 0.299 * r + 0.587 * g + 0.114 * b;
        // 128 is neutral, 0 or less gives pure grey, and 256 doubles each channel's distance from
        // grey.
        const double s = std::max(0, c.saturation) / 128.0;
        r = clamp_level(grey + (r - grey) * s);
        g = clamp_level(grey + (g - grey) * s);
        b = clamp_level(grey + (b - grey) * s);
    }
    const double lift = c.brightness * 1.5;
    const double stretch = 1.0 + std::min(100, std::max(-100, c.contrast)) / 100.0;
    // A gamma of 100 gives power 1 and changes nothing; higher values lighten the middle tones.
    // The lower limit also keeps the divisor away from zero.
    const double power = 100.0 / std::min(180, std::max(20, c.gamma));
    // Brightness is added before contrast stretches the level about 128, so the lift is stretched
    // too: level 100 with brightness 10 and contrast 50 goes to 115, then to 108.5, and with
    // neutral gamma is stored as 109.
    const auto finish = [&](double v) {
        v = clamp_level(v + lift);
        v = clamp_level((v - 128.0) * stretch + 128.0);
        if (power != 1.0)
            v = 255.0 * std::pow(v / 255.0, power);
        return std::uint8_t(std::lround(clamp_level(v)));
    };
    return {finish(r), finish(g), finish(b)};
}

// The band of the diagonal position n, negative ones included.
int band_of(long long n)
{
    // The remainder keeps the sign of n: -1 stays -1, is moved up to 383 and falls in band 7.
    long long m = n % period;
    if (m < 0)
        m += period;
    return int(m / band_width);
}

// Where pixel (u, v) of the delivered picture lies on the sensor.
void sensor_point(const picture_geometry &g, int u, int v, long long &x, long long &y)
{
    const bool roi = g.roi_in_use();
    const int rw = roi ? g.roi_width : g.sensor_width;
    const int rh = roi ? g.roi_height : g.sensor_height;
    long long p = u;
    long long q = v;
    // Undo the rotation: (p, q) in the flipped region of rw x rh.
    switch (g.rotate) {
    // rw and rh are the sizes before the turn. For a 640 x 480 sensor the delivered picture is 480
    // wide and 640 high, and its top left pixel comes from sensor point (639, 0).
    case 90:
        p = rw - 1 - v;
        q = u;
        break;
    case 180:
        p = rw - 1 - u;
        q = rh - 1 - v;
        break;
    case 270:
        p = v;
        q = rh - 1 - u;
        break;
    default:
        break;
    }
    // The flips are undone after the rotation because they act on the sensor's own axes; in the
    // other order a quarter turn would mirror the wrong axis.
    if (g.horizontal_flip)
        p = rw - 1 - p;
    if (g.vertical_flip)
        q = rh - 1 - q;
    x = p + (roi ? g.roi_x : 0);
    y = q + (roi ? g.roi_y : 0);
}

} // namespace

bool picture_geometry::roi_in_use() const
{
    // A region that is empty, reaches outside the sensor or covers all of it counts as not in use,
    // and the whole sensor is delivered.
    return roi_width > 0 && roi_height > 0 && roi_x >= 0 && roi_y >= 0 && roi_x + roi_width <= sensor_width &&
           roi_y + roi_height <= sensor_height &&
           (roi_width != sensor_width || roi_height != sensor_height);
}

int picture_geometry::width() const
{
    const int w = roi_in_use() ? roi_width : sensor_width;
    const int h = roi_in_use() ? roi_height : sensor_height;
    // A quarter turn swaps the sides; height() has to mirror this choice.
    return rotate == 90 || rotate == 270 ? h : w;
}

int picture_geometry::height() const
{
    const int w = roi_in_use() ? roi_width : sensor_width;
    const int h = roi_in_use() ? roi_height : sensor_height;
    return rotate == 90 || rotate == 270 ? w : h;
}

void render_test_pattern(std::uint8_t *pixels, const picture_geometry &geometry, const picture_colours &colours,
                         std::uint32_t counter, pixel_layout layout)
{
    const int width = geometry.width();
    const int height = geometry.height();
    if (!pixels || width <= 0 || height <= 0)
        return;
    std::array<rgb, band_count> palette;
    for (int i = 0; i < band_count; ++i)
        palette[size_t(i)] = render_colour(band_colours[size_t(i)], colours);
    // The band of a sensor pixel depends on x + y only, and along a row of
    // the picture x + y grows or falls by one a pixel, whatever the turn:
    // each row is a copy from one of two strips, a period longer than the row.
    thread_local std::vector<std::uint8_t> rising;
    // Kept between calls to save the allocation, and separate for each thread so that parallel
    // cameras do not overwrite each other's strip.
    thread_local std::vector<std::uint8_t> falling;
    // A row may start at any offset up to 383, so the extra period keeps the copy inside: at width
    // 640 the strip has 1024 pixels and the last one read is 1022.
    const size_t strip_pixels = size_t(width) + period;
    const size_t row_bytes = size_t(width) * 4;
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    sensor_point(geometry, 0, 0, x0, y0);
    // The second pixel shows which way the diagonal runs; a picture one pixel wide has none and
    // uses the rising strip.
    sensor_point(geometry, width > 1 ? 1 : 0, 0, x1, y1);
    const bool grows = width <= 1 || (x1 + y1) > (x0 + y0);
    std::vector<std::uint8_t> &strip = grows ? rising : falling;
    strip.resize(strip_pixels * 4);
    for (size_t k = 0; k < strip_pixels; ++k)
        put_pixel(&strip[k * 4], palette[size_t(band_of(grows ? (long long)k : -(long long)k))], layout);
    // Widened before multiplying, so a large counter does not wrap at 32 bits.
    const long long moved = (long long)counter * shift_per_frame;
    for (int v = 0; v < height; ++v) {
        long long x = 0, y = 0;
        sensor_point(geometry, 0, v, x, y);
        const long long n = x + y + moved; // the diagonal position of the row's first pixel
        // In the falling strip pixel k holds the band of -k, so a row starting at n begins at -n:
        // for n = 10 that is -10, moved up to 374, and the band of -374 is again that of 10.
        long long offset = (grows ? n : -n) % period;
        if (offset < 0)
            offset += period;
        std::memcpy(pixels + size_t(v) * row_bytes, &strip[size_t(offset) * 4], row_bytes);
    }
    // Written after the rows, which would otherwise cover it. The low 24 bits go out lowest byte
    // first: 70000 becomes red 112, green 17, blue 1.
    put_pixel(pixels,
              {std::uint8_t(counter & 0xff), std::uint8_t((counter >> 8) & 0xff), std::uint8_t((counter >> 16) & 0xff)},
              layout);
}

void fill_test_pattern(std::uint8_t *pixels, int width, int height, std::uint32_t counter, pixel_layout layout)
{
    picture_geometry whole;
    whole.sensor_width = width;
    whole.sensor_height = height;
    render_test_pattern(pixels, whole, picture_colours(), counter, layout);
}

std::uint32_t read_frame_counter(const std::uint8_t *pixels, pixel_layout layout)
{
    if (!pixels)
        return 0;
    // Only 24 bits come back, so counter 16777216 reads as 0, as does a null buffer.
    const std::uint32_t r = layout == pixel_layout::bgra ? pixels[2] : pixels[0];
    const std::uint32_t g = pixels[1];
    const std::uint32_t b = layout == pixel_layout::bgra ? pixels[0] : pixels[2];
    return r | (g << 8) | (b << 16);
}

} // namespace camera_sim
