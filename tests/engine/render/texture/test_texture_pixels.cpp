/*
 * Checks the pixel helpers on plain memory, without a device: building BMP files from raw pixels,
 * vetting BMP headers, deriving bump texels from heights, and averaging colours. Expected values
 * are read at fixed BMP offsets or worked out from tiny images. Some sources sit in heap blocks of
 * their exact size so that a memory checker catches a read past the end.
 */
#include "engine/render/texture/texture_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace ZTX;

namespace {

// Copies the bytes because offsets such as 2, 10 and 22 are not 4-byte aligned within the buffer.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A heap block of exactly n bytes so that ASan sees reads past it.
std::unique_ptr<uint8_t[]> Block(const std::vector<uint8_t>& v) {
    std::unique_ptr<uint8_t[]> b(new uint8_t[v.size()]);
    std::memcpy(b.get(), v.data(), v.size());
    return b;
}

} // namespace

TEST(TexturePixels, ArgbBmpKeysBlackAndStaysInsideTheSource) {
    const uint32_t src[2 * 2] = {0xFF000000u, 0x80FF0000u, 0x00000000u, 0xFF00FF00u};
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(BuildArgbBmp(reinterpret_cast<const uint8_t*>(src), 8, 2, 2, 2, 2, false, 0xFF000000u, bmp));
    // 122 is the 14-byte file header plus a 108-byte info header, and 16 is four 32-bit pixels,
    // which together give the 138 stored as the file size.
    ASSERT_EQ(bmp.size(), 122u + 16);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(Get32(bmp, 2), 138u);
    EXPECT_EQ(Get32(bmp, 10), 122u);
    EXPECT_EQ(Get32(bmp, 14), 108u);
    // A negative height marks the rows as top-down; the later call with the bottom-up argument
    // stores a positive one.
    EXPECT_EQ(int32_t(Get32(bmp, 22)), -2);
    EXPECT_EQ(Get32(bmp, 30), 3u);
    EXPECT_EQ(Get32(bmp, 66), 0xFF000000u);  // alpha mask
    // Opaque black equals the key passed in and loses one step of alpha, while the other three
    // texels come through unchanged.
    EXPECT_EQ(Get32(bmp, 122), 0xFE000000u); // keyed
    EXPECT_EQ(Get32(bmp, 126), 0x80FF0000u);
    EXPECT_EQ(Get32(bmp, 130), 0x00000000u); // transparent black is not the key
    // Bottom-up header, larger target: the extra texels are zero, nothing past the source is read.
    auto block = Block(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(src),
                                            reinterpret_cast<const uint8_t*>(src) + 16));
    ASSERT_TRUE(BuildArgbBmp(block.get(), 8, 2, 2, 3, 4, true, 0, bmp));
    EXPECT_EQ(Get32(bmp, 22), 4u);
    // With a key of 0, opaque black is left as it is.
    EXPECT_EQ(Get32(bmp, 122), 0xFF000000u);
    // A target row is 3 x 4 = 12 bytes. Offset 8 is the third texel, beyond the 2-texel source
    // row, and offset 36 starts the fourth row, beyond its 2 rows.
    EXPECT_EQ(Get32(bmp, 122 + 8), 0u);
    EXPECT_EQ(Get32(bmp, 122 + 12 * 3), 0u);
    EXPECT_FALSE(BuildArgbBmp(block.get(), 8, 2, 2, 0, 4, false, 0, bmp));
    // 65536 x 65536 x 4 bytes is 2^34, more than a 32-bit size can hold, so the call must refuse
    // instead of wrapping.
    EXPECT_FALSE(BuildArgbBmp(block.get(), 8, 2, 2, 65536, 65536, false, 0, bmp));
}

TEST(TexturePixels, PixelBmpPadsPaletteRows) {
    const uint8_t idx[3 * 2] = {1, 2, 3, 4, 5, 6};
    uint8_t palette[1024] = {};
    palette[4] = 0x11;
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(BuildPixelBmp(idx, palette, 3, 2, bmp));
    // Three 8-bit pixels pad to a row of 4, so two rows take 8 bytes after the 54 header bytes and
    // the 1024-byte palette.
    EXPECT_EQ(bmp.size(), 1078u + 8);
    EXPECT_EQ(Get32(bmp, 10), 1078u);
    EXPECT_EQ(bmp[28], 8);
    EXPECT_EQ(bmp[54 + 4], 0x11);
    EXPECT_EQ(bmp[1078 + 4], 4); // second row starts at the padded offset
    const uint32_t argb[2] = {0xFF112233u, 0x01020304u};
    ASSERT_TRUE(BuildPixelBmp(reinterpret_cast<const uint8_t*>(argb), nullptr, 2, 1, bmp));
    // A null palette means 32-bit pixels: they follow the 54 header bytes directly, and the height
    // is negative.
    EXPECT_EQ(bmp.size(), 54u + 8);
    EXPECT_EQ(int32_t(Get32(bmp, 22)), -1);
    EXPECT_EQ(Get32(bmp, 58), 0x01020304u);
}

TEST(TexturePixels, BmpHeaderChecks) {
    std::vector<uint8_t> bmp(60, 0);
    // Only the fields that matter are filled: signature, info header size at 14, bits per pixel at
    // 28 and colour count at 46.
    bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[28] = 8;
    bmp[46] = 0xE8, bmp[47] = 0x03; // 1000 colours
    CapBmpColorCount(bmp.data(), bmp.size());
    EXPECT_EQ(Get32(bmp, 46), 256u);
    std::vector<uint8_t> core = bmp;
    core[14] = 12; // core header: offset 46 is pixel data
    // Sets 1000 again, since the copy was made after the first cap had already changed it to 256.
    core[46] = 0xE8, core[47] = 0x03;
    CapBmpColorCount(core.data(), core.size());
    EXPECT_EQ(Get32(core, 46), 1000u);
    // The colour count occupies bytes 46 to 49, so a 49-byte buffer cuts off its last byte and
    // must be left alone.
    std::vector<uint8_t> small(bmp.begin(), bmp.begin() + 49);
    small[46] = 0xFF;
    CapBmpColorCount(small.data(), small.size());
    EXPECT_EQ(small[46], 0xFF);

    // The 54 header bytes alone are not enough; at least one byte has to follow them.
    EXPECT_TRUE(IsEightBitBmp(bmp.data(), 55));
    EXPECT_FALSE(IsEightBitBmp(bmp.data(), 54));
    bmp[28] = 24;
    EXPECT_FALSE(IsEightBitBmp(bmp.data(), bmp.size()));
    const uint8_t png[60] = {0x89, 'P', 'N', 'G'};
    EXPECT_FALSE(IsEightBitBmp(png, sizeof png));
}

TEST(TexturePixels, BumpTexelsWrapAndPack) {
    // 3 x 2 heights (blue byte of ARGB pixels); row pitch with padding.
    const uint8_t h[2][3] = {{10, 200, 40}, {0, 100, 250}};
    std::vector<uint8_t> src(2 * 16, 0xCD);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            src[y * 16 + x * 4] = h[y][x];
    auto block = Block(src);
    uint8_t v8u8[2][6];
    ASSERT_TRUE(GenerateBumpTexels(block.get(), 16, 4, 3, 2, kFmtV8U8, &v8u8[0][0], 6));
    // (0,0): du = h(2,0) - h(1,0) = 40 - 200; dv = h(0,1) - h(0,1) = 0 (wraps both ways)
    EXPECT_EQ(int8_t(v8u8[0][0]), -128); // -160 clamped, not wrapped to +96
    EXPECT_EQ(int8_t(v8u8[0][1]), 0);
    // (1,1): du = 0 - 250 clamped; dv = 200 - 200
    EXPECT_EQ(int8_t(v8u8[1][2]), -128);
    EXPECT_EQ(int8_t(v8u8[1][3]), 0);
    // (1,0): du = 10 - 40 = -30
    EXPECT_EQ(int8_t(v8u8[0][2]), -30);

    uint8_t x8[2][12];
    ASSERT_TRUE(GenerateBumpTexels(block.get(), 16, 4, 3, 2, kFmtX8L8V8U8, &x8[0][0], 12));
    EXPECT_EQ(x8[0][2], 127);    // height 10 <= 128
    EXPECT_EQ(x8[0][4 + 2], 10); // height 200
    EXPECT_EQ(x8[0][3], 0);

    uint16_t l6[2][3];
    // U fills bits 0 to 4, V bits 5 to 9 and L the six above. Texel (1, 0) is thus 0x1C | 2 << 10
    // = 0x081C, and a U of -16 reads as 0x10.
    ASSERT_TRUE(GenerateBumpTexels(block.get(), 16, 4, 3, 2, kFmtL6V5U5, reinterpret_cast<uint8_t*>(l6), 6));
    // (1,0): du -30 >> 3 = -4, dv = 100 - 100 = 0, L 10 >> 2 = 2
    EXPECT_EQ(l6[0][1], uint16_t((-4 & 0x1F) | (2 << 10)));
    // (0,0): du -160 >> 3 = -20 clamped to -16
    EXPECT_EQ(l6[0][0] & 0x1F, 0x10);

    // Only 32-bit sources and bump formats.
    EXPECT_FALSE(GenerateBumpTexels(block.get(), 16, 2, 3, 2, kFmtV8U8, &v8u8[0][0], 6));
    EXPECT_FALSE(GenerateBumpTexels(block.get(), 16, 4, 3, 2, kFmtA8R8G8B8, &v8u8[0][0], 6));
}

TEST(TexturePixels, AverageColourPerFormat) {
    struct Case {
        uint32_t format;
        std::vector<uint8_t> texel;
        float rgba[4];
    };
    // Texel bytes are in memory order, lowest first: {0xE0, 0x83} is the word 0x83E0, full green
    // with the alpha bit set. Formats without alpha report 0 even when their unused bits are set,
    // as with the 128 and the 0x80.
    const Case cases[] = {
        {kFmtA8R8G8B8, {0, 0, 255, 128}, {1, 0, 0, 128 / 255.0f}},
        {kFmtX8R8G8B8, {255, 0, 0, 128}, {0, 0, 1, 0}},
        {kFmtR8G8B8, {0, 255, 51}, {0.2f, 1, 0, 0}},
        {kFmtR5G6B5, {0x00, 0xF8}, {1, 0, 0, 0}},
        {kFmtX1R5G5B5, {0x1F, 0x80}, {0, 0, 1, 0}},
        {kFmtA1R5G5B5, {0xE0, 0x83}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        float out[4];
        ASSERT_TRUE(AverageTexelColor(c.texel.data(), c.texel.size(), 1, 1, c.format, out)) << c.format;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.rgba[i], 1e-5) << c.format << " channel " << i;
    }
    // Two texels average; pitch is honoured.
    const uint8_t two[2][8] = {{0, 0, 255, 255, 0xAA, 0xAA, 0xAA, 0xAA},
                               {0, 0, 0, 255, 0xAA, 0xAA, 0xAA, 0xAA}};
    float out[4];
    // Red averages (255 + 0) / 2, which is 0.5. Each row has 4 bytes of 0xAA after its texel,
    // which would shift the result if the pitch were ignored.
    ASSERT_TRUE(AverageTexelColor(&two[0][0], 8, 1, 2, kFmtA8R8G8B8, out));
    EXPECT_NEAR(out[0], 0.5f, 1e-5);
    EXPECT_NEAR(out[3], 1.0f, 1e-5);
    EXPECT_FALSE(AverageTexelColor(&two[0][0], 8, 1, 2, kFmtV8U8, out));
}
