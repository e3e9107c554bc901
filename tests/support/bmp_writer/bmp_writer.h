// Test-only writer of tiny uncompressed BMP images.
#pragma once

#include <cstdint>
#include <vector>

namespace bmp_writer {

// A width x height 24-bit BMP of one colour: rows padded to four bytes, no resolution.
std::vector<uint8_t> SolidBmp24(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b);

} // namespace bmp_writer
