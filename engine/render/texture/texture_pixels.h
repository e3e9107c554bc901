#pragma once
// Pixel work of the texture code that needs no device: texture parameters, the in-memory BMP images handed
// to the image loader, BMP header checks, bump-map texels and average colours. Windows-free.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZTX {

#pragma pack(push, 1)
// Creation parameters of a texture.
struct TextureParamsStruct_TYP {
    uint32_t width;     // 0: the image's own
    uint32_t height;    // 0: the image's own
    uint32_t mipLevels; // 0: full chain
    uint32_t format;    // D3DFORMAT, or kFormatDirectPixels
    uint32_t filter;    // image filter
    uint32_t mipFilter; // mip filter
    uint32_t colorKey;  // ARGB
};
#pragma pack(pop)
static_assert(sizeof(TextureParamsStruct_TYP) == 28, "seven 32-bit fields");

// The pseudo format "ZXFQ": create the texture directly from raw pixels.
constexpr uint32_t kFormatDirectPixels = 'Z' | ('X' << 8) | ('F' << 16) | (uint32_t('Q') << 24);

// Format numbers the pixel code knows (D3DFORMAT values).
enum : uint32_t {
    kFmtR8G8B8 = 20,
    kFmtA8R8G8B8 = 21,
    kFmtX8R8G8B8 = 22,
    kFmtR5G6B5 = 23,
    kFmtX1R5G5B5 = 24,
    kFmtA1R5G5B5 = 25,
    kFmtV8U8 = 60,
    kFmtL6V5U5 = 61,
    kFmtX8L8V8U8 = 62,
};

// Defaults: own size, full mip chain, A8R8G8B8, box filters, colour key opaque black.
TextureParamsStruct_TYP DefaultTextureParams();

// Largest side and pixel count accepted for images built in memory.
constexpr uint32_t kMaxImageSide = 65536;
constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

// A 32-bit BMP (108-byte V4 header with bit-field masks, pixel data at 122) of width x height from ARGB
// rows of a srcWidth x srcHeight image (stride in bytes). Rows are written top row first; the header says
// top-down unless bottomUp. Pixels equal to colorKey get alpha 254. Texels outside the source stay 0.
bool BuildArgbBmp(const uint8_t* bits, ptrdiff_t stride, uint32_t srcWidth, uint32_t srcHeight,
                  uint32_t width, uint32_t height, bool bottomUp, uint32_t colorKey,
                  std::vector<uint8_t>& out);

// A top-down BMP with a 40-byte header from packed rows: 8-bit indices with a 1024-byte palette
// (rows padded to 4 bytes), or 32-bit pixels without one.
bool BuildPixelBmp(const uint8_t* pixels, const uint8_t* palette, uint32_t width, uint32_t height,
                   std::vector<uint8_t>& out);

// Caps the colour-count word of a BMP with a 40-byte or larger info header at 256.
void CapBmpColorCount(uint8_t* bytes, size_t size);
// More than 54 bytes, "BM" and 8 bits per pixel.
bool IsEightBitBmp(const uint8_t* bytes, size_t size);

// Bump texels from the heights of a 32-bit source (first byte of each pixel), neighbours wrapping at the
// edges. False for a source that is not 4 bytes a pixel or an unknown bump format.
bool GenerateBumpTexels(const uint8_t* src, size_t srcPitch, uint32_t srcBytesPerPixel, uint32_t width,
                        uint32_t height, uint32_t format, uint8_t* dst, size_t dstPitch);
// Bytes per texel of a bump format, 0 for others.
uint32_t BumpTexelSize(uint32_t format);

// Averages red, green, blue, alpha (0..1) over a level; a channel the format lacks stays 0.
// False for formats other than 20..25.
bool AverageTexelColor(const uint8_t* bits, size_t pitch, uint32_t width, uint32_t height, uint32_t format,
                       float out[4]);

// Bytes per pixel of the formats whose texels are 32-bit words (A8R8G8B8, X8R8G8B8, A8B8G8R8, ...), else 0.
uint32_t FourBytePixelSize(uint32_t format);

// Rows of a locked level: a quarter (rounded up) of the height for block-compressed formats.
uint32_t LockedRowCount(uint32_t format, uint32_t height);

} // namespace ZTX
