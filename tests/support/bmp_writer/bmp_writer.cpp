#include "tests/support/bmp_writer/bmp_writer.h"

#include <cstddef>

namespace bmp_writer {

std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height,
                           const std::function<Rgb(uint32_t, uint32_t)>& pixel) {
    const uint32_t row = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> out(54 + std::size_t(row) * height, 0);
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    out[26] = 1;
    out[28] = 24;
    put32(34, row * height);
    put32(38, 2835);
    put32(42, 2835);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const Rgb c = pixel(x, height - 1 - y); // rows are stored bottom-up
            const std::size_t at = 54 + std::size_t(y) * row + x * 3;
            out[at] = c[2];
            out[at + 1] = c[1];
            out[at + 2] = c[0];
        }
    return out;
}

std::vector<uint8_t> SolidBmp24(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    return Bmp24(width, height, [&](uint32_t, uint32_t) { return Rgb{r, g, b}; });
}

} // namespace bmp_writer
