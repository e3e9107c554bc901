#pragma once
// Test-only writer of bare JPEG-2000 code streams (lossless), with per-component sampling and precision.

#include <cstdint>
#include <vector>

namespace vi::jpeg2000::test {

struct ComponentSpec {
    uint32_t dx = 1, dy = 1; // sampling: a component of (w / dx) x (h / dy) samples
    uint32_t precision = 8;
};

// One sample value per component at every pixel (each component holds its own samples, w/dx x h/dy).
// values[c] is component c's constant sample; the first component gets a left/right split when split is
// set: values[0] on the left half, splitValue on the right.
struct ImageSpec {
    uint32_t width = 8, height = 8;
    std::vector<ComponentSpec> components;
    std::vector<uint32_t> values;
    bool split = false;
    uint32_t split_value = 0;
};

// The code stream; empty when the encoder refused the image.
std::vector<uint8_t> EncodeCodeStream(const ImageSpec& layout);

// An image of n components of 8 bits with the given constant samples.
ImageSpec Solid(uint32_t width, uint32_t height, std::vector<uint32_t> values);

} // namespace vi::jpeg2000::test
