// Planning of an export's tiles and bands, its camera windows, and the pixel work on the band buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/frame/export/export_plan.h"

using namespace ZTX;

TEST(ExportPlan, TilesBandsAndSteps) {
    struct Case {
        uint32_t width, height, factor, mainW, mainH;
        uint32_t f, W, H, tile, band, tiles, bands;
        uint64_t steps;
    } cases[] = {
        // 4000 columns in tiles of 1280, 1280, 1280 and 160.
        {1000, 10, 4, 1280, 1024, 4, 4000, 40, 1280, 40, 4, 1, 6},
        // 0 and 1 alike; 9 as 8.
        {300, 2000, 0, 1280, 1024, 1, 300, 2000, 300, 1024, 1, 2, 6},
        {300, 2000, 1, 1280, 1024, 1, 300, 2000, 300, 1024, 1, 2, 6},
        {10, 10, 9, 1280, 1024, 8, 80, 80, 80, 80, 1, 1, 3},
        // The band height is rounded down to a multiple of f.
        {400, 400, 3, 1280, 1000, 3, 1200, 1200, 1200, 999, 1, 2, 6},
        // Wide images: W x band height stays within the band bound.
        {65535, 65535, 8, 1280, 1024, 8, 524280, 524280, 1280, 144, 410, 3641, 3641ull * 412},
    };
    for (const Case& c : cases) {
        ExportPlan p{};
        ASSERT_TRUE(PlanExport(c.width, c.height, c.factor, c.mainW, c.mainH, &p)) << c.width;
        EXPECT_EQ(p.factor, c.f);
        EXPECT_EQ(p.fullWidth, c.W);
        EXPECT_EQ(p.fullHeight, c.H);
        EXPECT_EQ(p.tileWidth, c.tile);
        EXPECT_EQ(p.bandHeight, c.band) << c.width;
        EXPECT_EQ(p.tilesPerBand, c.tiles);
        EXPECT_EQ(p.bands, c.bands);
        EXPECT_EQ(p.steps, c.steps);
    }
}

TEST(ExportPlan, BandBoundHoldsForEverySizeAndFactor) {
    for (uint32_t f = 1; f <= 8; ++f)
        for (uint32_t width : {1u, 2u, 1279u, 1281u, 9830u, 9831u, 40000u, 65534u, 65535u})
            for (uint32_t main : {1u, 8u, 640u, 1280u, 16384u}) {
                ExportPlan p{};
                const bool ok = PlanExport(width, 65535, f, main, main, &p);
                ASSERT_EQ(ok, main >= f) << width << " " << f << " " << main;
                if (!ok)
                    continue;
                EXPECT_GE(p.bandHeight, f);
                EXPECT_EQ(p.bandHeight % f, 0u);
                EXPECT_LE(p.bandHeight, main);
                EXPECT_LE(uint64_t(p.fullWidth) * p.bandHeight, kMaxBandPixels);
                EXPECT_LE(p.tileWidth, main);
            }
}

TEST(ExportPlan, RefusesWhatCannotBeTiled) {
    ExportPlan p{};
    EXPECT_FALSE(PlanExport(0, 10, 1, 1280, 1024, &p));
    EXPECT_FALSE(PlanExport(10, 0, 1, 1280, 1024, &p));
    EXPECT_FALSE(PlanExport(10, 10, 4, 1280, 3, &p)); // a one-pixel-high main back buffer, and the like
    EXPECT_FALSE(PlanExport(10, 10, 4, 3, 1024, &p));
    EXPECT_FALSE(PlanExport(10, 10, 1, 0, 0, &p));
}

// The image keeps the window copy's horizontal extent and centre; its height follows the image's aspect.
TEST(ExportPlan, ImageCameraAndTileWindows) {
    ViewDescStruct_TYP desc{};
    desc.copyLeft = -2;
    desc.copyRight = 2;
    desc.copyTop = 2.5f;
    desc.copyBottom = -0.5f; // centre 1
    const ExportCamera cam = ImageCamera(&desc, 400, 100);
    EXPECT_FLOAT_EQ(cam.left, -2);
    EXPECT_FLOAT_EQ(cam.width, 4);
    EXPECT_FLOAT_EQ(cam.height, 1);
    EXPECT_FLOAT_EQ(cam.top, 1.5f);
    EXPECT_FLOAT_EQ(desc.copyTop, 1.5f);
    EXPECT_FLOAT_EQ(desc.copyBottom, 0.5f);
    EXPECT_FLOAT_EQ(desc.copyLeft, -2);
    EXPECT_FLOAT_EQ(desc.copyRight, 2);

    // 1000 x 250 at f = 4 in tiles of 1280 x 1024: the tiles meet edge to edge and cover the image.
    ExportPlan p{};
    ASSERT_TRUE(PlanExport(1000, 250, 4, 1280, 1024, &p));
    float lastRight = cam.left;
    for (uint32_t x = 0; x < p.fullWidth; x += p.tileWidth) {
        const uint32_t cols = std::min(p.tileWidth, p.fullWidth - x);
        SetTileWindow(cam, p, x, 0, cols, p.bandHeight, &desc);
        EXPECT_FLOAT_EQ(desc.left, lastRight);
        EXPECT_NEAR(desc.right - desc.left, cols * 4.0 / 4000, 1e-6);
        EXPECT_FLOAT_EQ(desc.top, 1.5f);
        EXPECT_NEAR(desc.top - desc.bottom, p.bandHeight * 1.0 / 1000, 1e-6);
        lastRight = desc.right;
    }
    EXPECT_FLOAT_EQ(lastRight, 2);
    SetTileWindow(cam, p, 0, 500, 1280, 500, &desc);
    EXPECT_FLOAT_EQ(desc.top, 1.0f);
    EXPECT_FLOAT_EQ(desc.bottom, 0.5f);
    EXPECT_FLOAT_EQ(desc.copyTop, 1.5f); // the copy stays the image's
}

namespace {

ReadBackStruct_TYP Part(uint32_t format, int32_t l, int32_t t, int32_t r, int32_t b, int32_t pitch,
                        void* bits) {
    ReadBackStruct_TYP rb{};
    rb.format = format;
    rb.partRect[0] = l;
    rb.partRect[1] = t;
    rb.partRect[2] = r;
    rb.partRect[3] = b;
    rb.pitch = pitch;
    rb.bits = bits;
    return rb;
}

constexpr uint32_t kUntouched = 0x5A5A5A5A;

} // namespace

TEST(ExportReadBack, ConvertsEachSurfaceFormat) {
    struct Case {
        uint32_t format;
        uint32_t in;
        uint32_t out;
    } cases[] = {
        {kFormatX8R8G8B8, 0x11223344, 0x11223344}, {kFormatA8R8G8B8, 0x80FF0000, 0x80FF0000},
        {kFormatR5G6B5, 0xF800, 0x00F80000},       {kFormatR5G6B5, 0x07E0, 0x0000FC00},
        {kFormatR5G6B5, 0x001F, 0x000000F8},       {kFormatX1R5G5B5, 0x7C00, 0x00F80000},
        {kFormatA1R5G5B5, 0x83E0, 0x0000F800}, // the alpha bit is not kept
        {kFormatX1R5G5B5, 0x001F, 0x000000F8},
    };
    for (const Case& c : cases) {
        const uint32_t bpp = ReadBackBytesPerPixel(c.format);
        std::vector<uint8_t> surface(4 * 4 * bpp);
        for (size_t i = 0; i < 16; ++i)
            std::memcpy(surface.data() + i * bpp, &c.in, bpp);
        std::vector<uint32_t> band(16, kUntouched);
        ReadBackStruct_TYP rb = Part(c.format, 0, 0, 4, 4, int32_t(4 * bpp), surface.data());
        ASSERT_TRUE(CopyPartToBand(rb, 0, 0, {band.data(), 4, 4, 0, 4, 4}));
        for (uint32_t v : band)
            ASSERT_EQ(v, c.out) << std::hex << c.format << " " << c.in;
    }
    // R8G8B8 (20) is not read: the band keeps what it held.
    std::vector<uint8_t> surface(64);
    std::vector<uint32_t> band(16, kUntouched);
    EXPECT_FALSE(
        CopyPartToBand(Part(20, 0, 0, 4, 4, 16, surface.data()), 0, 0, {band.data(), 4, 4, 0, 4, 4}));
    EXPECT_EQ(band, std::vector<uint32_t>(16, kUntouched));
    EXPECT_EQ(ReadBackBytesPerPixel(20), 0u);
}

// A part lands where it lies in the tile, read from its own place in the surface, and never beyond the
// tile's columns or the band's rows.
TEST(ExportReadBack, PartsArePlacedAndClipped) {
    // A 6 x 5 surface of 32-bit pixels (pitch 32 bytes), each pixel its own index.
    std::vector<uint32_t> surface(8 * 5);
    for (uint32_t i = 0; i < surface.size(); ++i)
        surface[i] = i;
    // The part (2, 1)-(6, 5) of the surface, 4 x 4, placed at (3, 2) of a 5 x 4 tile at column 2 of a
    // band 9 wide and 4 rows high: 2 columns and 2 rows fit.
    std::vector<uint32_t> band(9 * 4, kUntouched);
    const ReadBackStruct_TYP rb = Part(kFormatX8R8G8B8, 2, 1, 6, 5, 32, surface.data());
    ASSERT_TRUE(CopyPartToBand(rb, 3, 2, {band.data(), 9, 4, 2, 5, 4}));
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 9; ++x) {
            const bool inside = y >= 2 && x >= 5 && x < 7;
            const uint32_t want = inside ? (1 + (y - 2)) * 8 + 2 + (x - 5) : kUntouched;
            EXPECT_EQ(band[y * 9 + x], want) << x << "," << y;
        }
    // A part that starts past the tile copies nothing.
    EXPECT_FALSE(CopyPartToBand(rb, 5, 0, {band.data(), 9, 4, 2, 5, 4}));
    EXPECT_FALSE(CopyPartToBand(Part(kFormatX8R8G8B8, 2, 2, 2, 4, 32, surface.data()), 0, 0,
                                {band.data(), 9, 4, 0, 5, 4}));
}

TEST(ExportDownsample, AveragesBlocksInPlace) {
    // Half-and-half blocks average each byte, rounded down.
    std::vector<uint32_t> band = {0xFF00FF00, 0x00000000, 0x10203040, 0x10203040,
                                  0xFF00FF00, 0x00000000, 0x10203041, 0x10203040};
    DownsampleBand(reinterpret_cast<uint8_t*>(band.data()), 4, 2, 2);
    EXPECT_EQ(band[0], 0x7F007F00u);
    EXPECT_EQ(band[1], 0x10203040u);

    // Several block rows at f = 3, in place: each output equals the average taken from a copy.
    const uint32_t w = 9, h = 6, f = 3;
    std::vector<uint32_t> pixels(w * h);
    for (uint32_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i * 0x01030507u;
    const std::vector<uint32_t> copy = pixels;
    DownsampleBand(reinterpret_cast<uint8_t*>(pixels.data()), w, h, f);
    for (uint32_t by = 0; by < h / f; ++by)
        for (uint32_t bx = 0; bx < w / f; ++bx) {
            uint32_t want = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (uint32_t y = 0; y < f; ++y)
                    for (uint32_t x = 0; x < f; ++x)
                        sum += (copy[(by * f + y) * w + bx * f + x] >> (8 * c)) & 0xFF;
                want |= (sum / 9) << (8 * c);
            }
            EXPECT_EQ(pixels[by * (w / f) + bx], want) << bx << "," << by;
        }
}
