#include "sim_pattern.h"

#include <array>
#include <cstring>
#include <vector>

namespace camera_sim {

namespace {

constexpr int band_width = 48;
constexpr int band_count = 8;
constexpr int period = band_width * band_count;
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

} // namespace

void fill_test_pattern(std::uint8_t *pixels, int width, int height, std::uint32_t counter, pixel_layout layout)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    // One row of the bands, a period longer than the frame, from which every
    // row copies at its own offset: the bands run diagonally and move.
    thread_local std::vector<std::uint8_t> strip;
    const size_t strip_pixels = size_t(width) + period;
    const size_t row_bytes = size_t(width) * 4;
    strip.resize(strip_pixels * 4);
    for (size_t x = 0; x < strip_pixels; ++x)
        put_pixel(&strip[x * 4], band_colours[(x / band_width) % band_count], layout);
    const size_t moved = size_t(counter) * shift_per_frame;
    for (int y = 0; y < height; ++y) {
        const size_t offset = (moved + size_t(y)) % period;
        std::memcpy(pixels + size_t(y) * row_bytes, &strip[offset * 4], row_bytes);
    }
    put_pixel(pixels, {std::uint8_t(counter & 0xff), std::uint8_t((counter >> 8) & 0xff),
                       std::uint8_t((counter >> 16) & 0xff)},
              layout);
}

std::uint32_t read_frame_counter(const std::uint8_t *pixels, pixel_layout layout)
{
    if (!pixels)
        return 0;
    const std::uint32_t r = layout == pixel_layout::bgra ? pixels[2] : pixels[0];
    const std::uint32_t g = pixels[1];
    const std::uint32_t b = layout == pixel_layout::bgra ? pixels[0] : pixels[2];
    return r | (g << 8) | (b << 16);
}

} // namespace camera_sim
