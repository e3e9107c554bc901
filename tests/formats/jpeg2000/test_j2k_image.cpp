/*
 * Encodes small images with the test writer, then checks the decoder's pixels, its fault codes and
 * the PNG made from an image. Most inputs come from Solid, with single fields of the specification
 * changed before encoding; some refused ones are made by overwriting words in the header of a good
 * stream. At reads decoded pixels in blue, green, red, alpha order, the reverse colour order of
 * the components that went in. The PNG test fills an Image by hand and needs no code stream.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <zlib.h>

#include "formats/jpeg2000/j2k_image.h"
#include "tests/support/j2k_writer/j2k_writer.h"

using namespace vi::jpeg2000;
using vi::jpeg2000::test::ComponentSpec;
using vi::jpeg2000::test::EncodeCodeStream;
using vi::jpeg2000::test::ImageSpec;
using vi::jpeg2000::test::Solid;

namespace {

// Pixel (x, y) as blue, green, red, alpha.
std::array<uint8_t, 4> At(const Image& img, uint32_t x, uint32_t y) {
    // x and y must lie inside the image, as nothing checks them here. The cast makes the product
    // size_t before it can overflow 32 bits; in a 16-pixel-wide image, (1, 1) is byte (16 + 1) * 4
    // = 68.
    const uint8_t* p = &img.bgra[(size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The stream with a big-endian word of its size marker (right after SOC) replaced; nothing else changes,
// so the stream is refused before its tile data would be decoded.
std::vector<uint8_t> Put32(std::vector<uint8_t> s, size_t at, uint32_t v) {
    // Most significant byte first: 20000 is written as 00 00 4E 20. The stream needs at least at +
    // 4 bytes, and being a copy it leaves the caller's intact.
    for (int i = 0; i < 4; ++i)
        s[at + i] = uint8_t(v >> (24 - 8 * i));
    return s;
}
// Image size w x h (offsets 8, 12) and tile size tw x th (offsets 24, 28).
std::vector<uint8_t> Resized(const std::vector<uint8_t>& s, uint32_t w, uint32_t h, uint32_t tw,
                             uint32_t th) {
    return Put32(Put32(Put32(Put32(s, 8, w), 12, h), 24, tw), 28, th);
}

} // namespace

// Each case is sampled one pixel in from two opposite corners, so a split image shows both of its
// halves.
TEST(Jpeg2000, ComponentsBecomeBlueGreenRedAlpha) {
    struct Case {
        const char* name;
        ImageSpec layout;
        std::array<uint8_t, 4> left, right;
    };
    ImageSpec rgb = Solid(16, 8, {200, 100, 50});
    rgb.split = true;
    rgb.split_value = 10;
    ImageSpec twelveBit = Solid(8, 8, {4095, 2048, 0});
    for (auto& c : twelveBit.components)
        c.precision = 12;
    // 4-bit samples show that the full range is stretched: 5 of 15 becomes 5 * 255 / 15 = 85,
    // where a shift by four would give 80. In the 12-bit case, 2048 * 255 / 4095 is about 127.5
    // and has to come out as 128, not 127.
    ImageSpec fourBit = Solid(8, 8, {15, 0, 5});
    for (auto& c : fourBit.components)
        c.precision = 4;
    const Case cases[] = {
        {"three components: opaque", rgb, {50, 100, 200, 255}, {50, 100, 10, 255}},
        {"four components: alpha from the fourth",
         Solid(8, 8, {10, 20, 30, 128}),
         {30, 20, 10, 128},
         {30, 20, 10, 128}},
        {"12-bit samples scaled", twelveBit, {0, 128, 255, 255}, {0, 128, 255, 255}},
        {"4-bit samples scaled", fourBit, {85, 0, 255, 255}, {85, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> stream = EncodeCodeStream(c.layout);
        // An empty result is the encoder's failure; stopping here keeps it from showing up as a
        // decoder fault.
        ASSERT_FALSE(stream.empty());
        Image img;
        ASSERT_EQ(DecodeCodeStream(stream, img), J2kFault::none);
        EXPECT_EQ(img.width, c.layout.width);
        EXPECT_EQ(img.height, c.layout.height);
        EXPECT_EQ(img.bgra.size(), size_t(img.width) * img.height * 4);
        EXPECT_EQ(At(img, 1, 1), c.left);
        EXPECT_EQ(At(img, img.width - 2, img.height - 2), c.right);
    }
}

// Covers layouts that encode well but have no pixel mapping, and headers that are broken or
// declare too much.
TEST(Jpeg2000, RefusesWhatItCannotMapToPixels) {
    ImageSpec subsampled = Solid(8, 8, {1, 2, 3});
    subsampled.components[1].dx = 2;
    subsampled.components[2].dx = 2;
    subsampled.components[2].dy = 2;
    ImageSpec mixedPrecision = Solid(8, 8, {1, 2, 3});
    mixedPrecision.components[2].precision = 12;
    const std::vector<uint8_t> good = EncodeCodeStream(Solid(8, 8, {1, 2, 3}));
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        J2kFault fault;
    };
    // The cut at 20 bytes falls before the tile size at offset 24, so the size marker is
    // incomplete. The two bounds are tested apart: 20000 x 20000 is 400 million pixels in one
    // tile, while 1000 x 1000 with 1 x 1 tiles is a small image of a million tiles.
    const Case cases[] = {
        {"one component", EncodeCodeStream(Solid(8, 8, {7})), J2kFault::component_count},
        {"two components", EncodeCodeStream(Solid(8, 8, {7, 8})), J2kFault::component_count},
        {"subsampled chroma", EncodeCodeStream(subsampled), J2kFault::component_layout},
        {"precisions differ", EncodeCodeStream(mixedPrecision), J2kFault::component_layout},
        {"no code stream", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, J2kFault::header},
        {"empty", {}, J2kFault::header},
        {"cut after the main header", std::vector<uint8_t>(good.begin(), good.begin() + 20),
         J2kFault::header},
        {"declared beyond the size bound", Resized(good, 20000, 20000, 20000, 20000), J2kFault::too_large},
        {"declared beyond the tile bound", Resized(good, 1000, 1000, 1, 1), J2kFault::too_large},
        {"tiles of no size", Put32(good, 24, 0), J2kFault::header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img;
        // The second decode belongs to the failure message and runs only when the comparison
        // fails.
        EXPECT_EQ(DecodeCodeStream(c.bytes, img), c.fault) << J2kFaultName(DecodeCodeStream(c.bytes, img));
        EXPECT_TRUE(img.bgra.empty());
    }
    // Every cut of a good stream ends cleanly (a fault or, for cuts inside the tile data, some pixels).
    for (size_t n = 0; n < good.size(); ++n) {
        Image img;
        const J2kFault f = DecodeCodeStream(std::span(good.data(), n), img);
        // A cut stream that still decodes must deliver the full 8 x 8 buffer of 256 bytes, not a
        // shortened one.
        if (f == J2kFault::none) {
            EXPECT_EQ(img.bgra.size(), size_t(8) * 8 * 4);
        }
    }
}

// Walks the file chunk by chunk at fixed offsets, then unpacks the pixel data with zlib.
TEST(Jpeg2000, PngCarriesTheRgbaPixels) {
    Image img;
    img.width = 3;
    img.height = 2;
    img.components = 4;
    for (int k = 0; k < 6; ++k)
        img.bgra.insert(img.bgra.end(), {uint8_t(k), 0x20, 0x30, 0x40});
    const std::vector<uint8_t> png = BuildPng(img);
    // The sum is signature, whole IHDR chunk, and the 12 bytes of length, type and check value for
    // IDAT and for IEND. It must be exceeded because IDAT also holds data.
    ASSERT_GT(png.size(), 8u + 25 + 12 + 12);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
               png[at + 3];
    };
    // IHDR: 3 x 2, 8 bits, RGBA; its check value covers type and data.
    EXPECT_EQ(be32(8), 13u);
    EXPECT_EQ(std::memcmp(&png[12], "IHDR", 4), 0);
    EXPECT_EQ(be32(16), 3u);
    EXPECT_EQ(be32(20), 2u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    EXPECT_EQ(be32(29), uint32_t(crc32(0, &png[12], 17)));
    // IDAT inflates to unfiltered RGBA rows.
    const size_t idat = 33;
    ASSERT_EQ(std::memcmp(&png[idat + 4], "IDAT", 4), 0);
    const uint32_t n = be32(idat);
    std::vector<uint8_t> rows(2 * (1 + 3 * 4));
    uLongf rowsSize = uLongf(rows.size());
    // Surplus pixel data does not fit the 26 bytes of rows and fails here; missing data is caught
    // by the size comparison after it.
    ASSERT_EQ(uncompress(rows.data(), &rowsSize, &png[idat + 8], n), Z_OK);
    ASSERT_EQ(rowsSize, rows.size());
    EXPECT_EQ(rows[0], 0);
    // Rows are 13 bytes, a filter byte and three pixels, so this is offset 22. Blue holds k and
    // therefore comes third in the file's red, green, blue, alpha order.
    const size_t last = 13 + 1 + 2 * 4; // row 1, pixel 2 (k = 5)
    EXPECT_EQ(rows[last], 0x30);
    EXPECT_EQ(rows[last + 1], 0x20);
    EXPECT_EQ(rows[last + 2], 5);
    EXPECT_EQ(rows[last + 3], 0x40);
    EXPECT_EQ(std::memcmp(&png[png.size() - 8], "IEND", 4), 0);
    // Pixels that do not match the size give no file.
    img.bgra.pop_back();
    EXPECT_TRUE(BuildPng(img).empty());
}
