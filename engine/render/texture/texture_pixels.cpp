/*
 * Pixel work on plain memory, without any Direct3D call: it builds BMP files for D3DX to load,
 * inspects and patches BMP headers, computes bump texels and averages colours. The functions share
 * no state and work on buffers that the caller provides or has locked. Sizes and formats are
 * checked before pixels are touched, and an unsupported one is reported as false or 0. Buffer
 * lengths are mostly not passed in, so the caller must guarantee them.
 */
#include "engine/render/texture/texture_pixels.h"

#include <algorithm>
#include <cstring>

namespace ZTX {
namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Written byte by byte, lowest first, because BMP fields are little-endian and may be unaligned,
// such as the file size at offset 2.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

bool image_size_ok(uint32_t w, uint32_t h) {
    return w && h && w <= kMaxImageSide && h <= kMaxImageSide && uint64_t(w) * h <= kMaxImagePixels;
}

// The first character lands in the lowest byte, as in Direct3D's own four-character format codes.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint8_t(a) | (uint8_t(b) << 8) | (uint8_t(c) << 16) | (uint32_t(uint8_t(d)) << 24);
}

} // namespace

TextureParamsStruct_TYP DefaultTextureParams() {
    return {0, 0, 0, kFmtA8R8G8B8, 5, 5, 0xFF000000u};
}

bool BuildArgbBmp(const uint8_t* bits, ptrdiff_t stride, uint32_t srcWidth, uint32_t srcHeight,
                  uint32_t width, uint32_t height, bool bottomUp, uint32_t colorKey,
                  std::vector<uint8_t>& out) {
    if (!bits || !image_size_ok(width, height))
        return false;
    const size_t pixelBytes = size_t(width) * height * 4;
    // 122 is the 14-byte file header plus a 108-byte version 4 info header, which has room for the
    // alpha mask set below.
    const size_t total = 122 + pixelBytes;
    out.assign(total, 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, uint32_t(total));
    put32(p + 10, 122);
    uint8_t* h = p + 14;
    put32(h + 0, 108);
    put32(h + 4, width);
    // A negative height marks the rows as top-down. The rows are stored in the same order either
    // way, so a positive height makes the reader turn the image upside down.
    put32(h + 8, bottomUp ? height : uint32_t(-int32_t(height)));
    put16(h + 12, 1);
    put16(h + 14, 32);
    put32(h + 16, 3); // bit fields
    put32(h + 40, 0x00FF0000u);
    put32(h + 44, 0x0000FF00u);
    put32(h + 48, 0x000000FFu);
    put32(h + 52, 0xFF000000u);
    // Only the area common to both sizes is copied. The rest keeps the zeros from assign, which is
    // transparent black.
    const uint32_t rows = std::min(height, srcHeight);
    const uint32_t cols = std::min(width, srcWidth);
    for (uint32_t y = 0; y < rows; ++y) {
        // The stride is signed, so a source whose rows run backwards in memory works as well.
        const uint8_t* s = bits + ptrdiff_t(y) * stride;
        uint8_t* d = p + 122 + size_t(y) * width * 4;
        for (uint32_t x = 0; x < cols; ++x) {
            uint32_t argb = get32(s + 4 * x);
            // The match includes alpha: with key 0xFF000000 an opaque black pixel becomes
            // 0xFE000000, while 0x80000000 stays as it is.
            if (argb == colorKey)
                argb = (argb & 0x00FFFFFFu) | 0xFE000000u;
            put32(d + 4 * x, argb);
        }
    }
    return true;
}

bool BuildPixelBmp(const uint8_t* pixels, const uint8_t* palette, uint32_t width, uint32_t height,
                   std::vector<uint8_t>& out) {
    if (!pixels || !image_size_ok(width, height))
        return false;
    const size_t srcRow = palette ? width : size_t(width) * 4;
    // BMP rows are padded to a multiple of 4 bytes, so a palette image of width 5 uses 8 bytes per
    // row.
    const size_t dstRow = (srcRow + 3) & ~size_t(3);
    // 54 is the 14-byte file header plus the 40-byte info header; the palette adds 256 entries of
    // 4 bytes, giving 1078.
    const size_t offset = palette ? 1078 : 54;
    const size_t total = offset + dstRow * height;
    out.assign(total, 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, uint32_t(total));
    put32(p + 10, uint32_t(offset));
    uint8_t* h = p + 14;
    put32(h + 0, 40);
    put32(h + 4, width);
    put32(h + 8, uint32_t(-int32_t(height)));
    put16(h + 12, 1);
    put16(h + 14, palette ? 8 : 32);
    // The full 1024 bytes are read whatever indices the pixels use, so a shorter palette must not
    // be passed.
    if (palette)
        std::memcpy(p + 54, palette, 1024);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(p + offset + y * dstRow, pixels + y * srcRow, srcRow);
    return true;
}

void CapBmpColorCount(uint8_t* bytes, size_t size) {
    // Offset 46 is the colour count only in 40-byte and larger info headers.
    if (!bytes || size < 50 || bytes[0] != 'B' || bytes[1] != 'M' || get32(bytes + 14) < 40)
        return;
    // A count of 300 becomes 256, the most an 8-bit palette can use; smaller counts, including 0,
    // stay.
    if (get32(bytes + 46) > 256)
        put32(bytes + 46, 256);
}

bool IsEightBitBmp(const uint8_t* bytes, size_t size) {
    // The bit count lies at offset 28, that is 14 bytes into the info header.
    return bytes && size > 54 && bytes[0] == 'B' && bytes[1] == 'M' && (bytes[28] | (bytes[29] << 8)) == 8;
}

// The 0 for other formats doubles as the test for a supported bump format.
uint32_t BumpTexelSize(uint32_t format) {
    switch (format) {
    case kFmtV8U8:
    case kFmtL6V5U5:
        return 2;
    case kFmtX8L8V8U8:
        return 4;
    default:
        return 0;
    }
}

bool GenerateBumpTexels(const uint8_t* src, size_t srcPitch, uint32_t srcBytesPerPixel, uint32_t width,
                        uint32_t height, uint32_t format, uint8_t* dst, size_t dstPitch) {
    const uint32_t texel = BumpTexelSize(format);
    if (!src || !dst || srcBytesPerPixel != 4 || !texel || !width || !height)
        return false;
    // The height is the lowest byte of the pixel, which is blue in the A8R8G8B8 layout.
    auto at = [&](uint32_t x, uint32_t y) { return int(src[y * srcPitch + size_t(x) * 4]); };
    // Slopes beyond the signed range of the format are clamped, not wrapped.
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    for (uint32_t y = 0; y < height; ++y) {
        // Neighbours wrap around the edges, so a tiling texture gets a seamless bump map. Adding
        // the height first keeps the unsigned value from going below zero: row 0 of 4 gives row 3.
        const uint32_t up = (y + height - 1) % height, down = (y + 1) % height;
        uint8_t* d = dst + y * dstPitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t left = (x + width - 1) % width, right = (x + 1) % width;
            const int du = at(left, y) - at(right, y);
            const int dv = at(x, up) - at(x, down);
            const int l = at(x, y) <= 128 ? 127 : 10;
            uint8_t* t = d + size_t(x) * texel;
            if (format == kFmtL6V5U5) {
                // U takes bits 0 to 4, V bits 5 to 9 and luminance bits 10 to 15. A slope of 150
                // shifts to 18 and is clamped to 15; one of -40 gives -5, stored as 27.
                const int u5 = clamp(du >> 3, -16, 15), v5 = clamp(dv >> 3, -16, 15);
                put16(t, uint16_t((u5 & 0x1F) | ((v5 & 0x1F) << 5) | ((l >> 2) << 10)));
            } else {
                t[0] = uint8_t(int8_t(clamp(du, -128, 127)));
                t[1] = uint8_t(int8_t(clamp(dv, -128, 127)));
                if (format == kFmtX8L8V8U8) {
                    t[2] = uint8_t(l);
                    t[3] = 0;
                }
            }
        }
    }
    return true;
}

bool AverageTexelColor(const uint8_t* bits, size_t pitch, uint32_t width, uint32_t height, uint32_t format,
                       float out[4]) {
    int bytesPerTexel;
    int bitCount[4]; // red, green, blue, alpha; 0 = absent
    switch (format) {
    case kFmtR8G8B8:
        bytesPerTexel = 3, bitCount[0] = bitCount[1] = bitCount[2] = 8, bitCount[3] = 0;
        break;
    case kFmtA8R8G8B8:
        bytesPerTexel = 4, bitCount[0] = bitCount[1] = bitCount[2] = bitCount[3] = 8;
        break;
    case kFmtX8R8G8B8:
        bytesPerTexel = 4, bitCount[0] = bitCount[1] = bitCount[2] = 8, bitCount[3] = 0;
        break;
    case kFmtR5G6B5:
        bytesPerTexel = 2, bitCount[0] = 5, bitCount[1] = 6, bitCount[2] = 5, bitCount[3] = 0;
        break;
    case kFmtX1R5G5B5:
        bytesPerTexel = 2, bitCount[0] = bitCount[1] = bitCount[2] = 5, bitCount[3] = 0;
        break;
    case kFmtA1R5G5B5:
        bytesPerTexel = 2, bitCount[0] = bitCount[1] = bitCount[2] = 5, bitCount[3] = 1;
        break;
    default:
        // The output is left unwritten when the function returns false.
        return false;
    }
    if (!bits || !width || !height)
        return false;
    double sum[4] = {};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + y * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* t = row + size_t(x) * bytesPerTexel;
            uint32_t c[4] = {};
            if (bytesPerTexel >= 3) {
                c[2] = t[0], c[1] = t[1], c[0] = t[2];
                // For X8R8G8B8 the unused byte is read too, but its bit count of 0 keeps it out of
                // the sum.
                c[3] = bytesPerTexel == 4 ? t[3] : 0;
            } else {
                const uint32_t w = t[0] | (t[1] << 8);
                if (format == kFmtR5G6B5) {
                    c[0] = (w >> 11) & 0x1F, c[1] = (w >> 5) & 0x3F, c[2] = w & 0x1F;
                } else {
                    c[0] = (w >> 10) & 0x1F, c[1] = (w >> 5) & 0x1F, c[2] = w & 0x1F, c[3] = (w >> 15) & 1;
                }
            }
            for (int i = 0; i < 4; ++i)
                if (bitCount[i])
                    sum[i] += c[i];
        }
    }
    const double count = double(width) * height;
    // Each channel is scaled by its largest value to the range 0 to 1. Two 5-bit reds of 31 and 0
    // sum to 31, and 31 / 31 / 2 gives 0.5. An absent alpha comes out as 0, not 1.
    for (int i = 0; i < 4; ++i)
        out[i] = bitCount[i] ? float(sum[i] * (1.0 / ((1u << bitCount[i]) - 1)) / count) : 0.0f;
    return true;
}

uint32_t FourBytePixelSize(uint32_t format) {
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case 31: // A2B10G10R10
    case 32: // A8B8G8R8
    case 33: // X8B8G8R8
    case 34: // G16R16
    case 35: // A2R10G10B10
        return 4;
    default:
        return 0;
    }
}

uint32_t LockedRowCount(uint32_t format, uint32_t height) {
    switch (format) {
    case fourcc('D', 'X', 'T', '1'):
    case fourcc('D', 'X', 'T', '2'):
    case fourcc('D', 'X', 'T', '3'):
    case fourcc('D', 'X', 'T', '4'):
    case fourcc('D', 'X', 'T', '5'):
        // These formats store blocks of 4 x 4 texels, so a locked row covers four lines. Rounding
        // up counts a partial block: height 10 gives 3 rows, and height 1 gives 1.
        return (height + 3) / 4;
    default:
        return height;
    }
}

} // namespace ZTX
