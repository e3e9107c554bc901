#pragma once
// Reads a JPEG file back as 8-bit RGB, for tests that check exported images.

#include <cstdint>
#include <string>
#include <vector>

namespace jpeg_reader {

struct Jpeg {
    uint32_t width = 0, height = 0;
    bool progressive = false;
    std::vector<uint8_t> rgb; // rows top first, three bytes a pixel
    // The pixel as an opaque A8R8G8B8 word.
    uint32_t At(uint32_t x, uint32_t y) const {
        const uint8_t* p = &rgb.at((size_t(y) * width + x) * 3);
        return 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
    }
};

// False when the file cannot be opened.
bool ReadJpegFile(const std::string& path, Jpeg* out);

} // namespace jpeg_reader
