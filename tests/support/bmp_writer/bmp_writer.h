// Test-only writer of tiny uncompressed BMP images.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace bmp_writer {

using Rgb = std::array<uint8_t, 3>;

// A width x height 24-bit bottom-up BMP whose pixel (x, y), y counted from the top row, is pixel(x, y):
// rows padded to four bytes, 72 dpi.
std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height,
                           const std::function<Rgb(uint32_t, uint32_t)>& pixel);

// A width x height 24-bit BMP of one colour.
std::vector<uint8_t> SolidBmp24(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b);

} // namespace bmp_writer
