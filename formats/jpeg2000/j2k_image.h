#pragma once
// A bare JPEG-2000 code stream decoded to 32-bit pixels, and the in-memory image file that carries them to
// the image loader with their alpha.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vi::jpeg2000 {

// Bounds checked on the code stream's size marker before the decoder sees the stream (it holds four bytes
// a sample of every component, and per-tile state for every tile the marker declares).
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr uint32_t kMaxSide = 16384;
inline constexpr uint64_t kMaxPixels = 16ull * 1024 * 1024;
inline constexpr uint32_t kMaxTiles = 4096;
#else
inline constexpr uint32_t kMaxSide = 1024;
inline constexpr uint64_t kMaxPixels = 64 * 1024;
inline constexpr uint32_t kMaxTiles = 256;
#endif

enum class J2kFault {
    none,
    header,           // no code stream header could be read
    component_count,  // fewer than 3 or more than 4 components
    component_layout, // components differ in size, sampling or precision, or a precision above 16 bits
    too_large,        // beyond kMaxSide, kMaxPixels or kMaxTiles
    decode,           // the code stream did not decode
};
const char* J2kFaultName(J2kFault fault);

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    // Rows top to bottom, 4 bytes a pixel: blue, green, red, alpha (255 without a fourth component).
    std::vector<uint8_t> bgra;
};

// Components 0, 1, 2 are red, green and blue, component 3 alpha. Samples of other precisions than 8 bits
// are scaled to 8 bits; signed samples are shifted to unsigned first.
J2kFault DecodeCodeStream(std::span<const uint8_t> bytes, Image& out);

// A PNG file of the image (8-bit RGBA, unfiltered rows): the image decoder takes a 32-bit BMP's fourth byte
// for padding, a PNG's alpha it keeps. Empty when the pixels cannot be compressed.
std::vector<uint8_t> BuildPng(const Image& image);

} // namespace vi::jpeg2000
