#pragma once

#include <cstdint>

namespace camera_sim {

// Byte order of one 32-bit pixel as a simulated camera writes it.
enum class pixel_layout {
    bgra, // blue, green, red, 0xff: a QImage::Format_RGB32 pixel on little-endian machines
    rgba, // red, green, blue, 0xff
};

// Draws diagonal colour bands that move with the frame counter, and stores
// the counter itself in the first pixel (red, green and blue hold its three
// low bytes), so a test can tell one frame from another.
void fill_test_pattern(std::uint8_t *pixels, int width, int height, std::uint32_t counter, pixel_layout layout);

// The counter stored by fill_test_pattern (its low 24 bits).
std::uint32_t read_frame_counter(const std::uint8_t *pixels, pixel_layout layout);

} // namespace camera_sim
