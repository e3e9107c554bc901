// The export's walk over bands and tiles with a fake renderer, and its BMP and JPEG files read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/frame/export/image_files.h"
#include "tests/support/jpeg_reader/jpeg_reader.h"

using namespace ZTX;

namespace {

std::string TempFile(const char* name) {
    return ::testing::TempDir() + name;
}

bool Exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Paints every tile in one colour of its own (the tile's number in the band in blue, the band's in green),
// as the frame of a tile reaches the band buffer; records the tiles it was asked for.
struct FakeRenderer : ExportTileRenderer {
    Result RenderTile(const ViewDescStruct_TYP&, const BandTarget& t) override {
        if (t.xOffset == 0)
            ++band;
        const uint32_t tile = t.xOffset / 1000 + 1; // tiles 1000 wide in these plans
        tiles.push_back(t.tileColumns);
        if (int(tiles.size()) == failTile)
            return {failResult, false};
        for (uint32_t y = 0; y < t.tileRows; ++y)
            for (uint32_t x = 0; x < t.tileColumns; ++x)
                t.band[uint64_t(y) * t.bandWidth + t.xOffset + x] = 0xFF000000u | (band << 8) | tile * 16;
        return {0, true};
    }
    uint32_t band = 0;
    int failTile = -1;
    int32_t failResult = int32_t(0x80004005);
    std::vector<uint32_t> tiles;
};

struct MemoryOutput : ExportOutput {
    bool WriteRows(const uint8_t* pixels, uint32_t rows, uint32_t width) override {
        if (failWrites)
            return false;
        this->width = width;
        const auto* p = reinterpret_cast<const uint32_t*>(pixels);
        image.insert(image.end(), p, p + size_t(rows) * width);
        return true;
    }
    bool Stoppable() const override { return stoppable; }
    uint32_t At(uint32_t x, uint32_t y) const { return image.at(size_t(y) * width + x); }
    std::vector<uint32_t> image;
    uint32_t width = 0;
    bool stoppable = true, failWrites = false;
};

struct Progress {
    static bool Report(float fraction, uintptr_t user) {
        auto* p = reinterpret_cast<Progress*>(user);
        p->fractions.push_back(fraction);
        return int(p->fractions.size()) != p->stopAt;
    }
    std::vector<float> fractions;
    int stopAt = -1;
};

struct ExportCase {
    explicit ExportCase(uint32_t width, uint32_t height, uint32_t factor) {
        EXPECT_TRUE(PlanExport(width, height, factor, 1000, 300, &plan));
        desc.copyLeft = -1;
        desc.copyRight = 1;
        desc.copyTop = 1;
        desc.copyBottom = -1;
        camera = ImageCamera(&desc, width, height);
    }
    ExportOutcome Go() {
        return RunExport(plan, camera, desc, renderer, output, &Progress::Report,
                         reinterpret_cast<uintptr_t>(&progress));
    }
    ExportPlan plan{};
    ViewDescStruct_TYP desc{};
    ExportCamera camera{};
    FakeRenderer renderer;
    MemoryOutput output;
    Progress progress;
};

} // namespace

// 2500 x 500 in tiles of 1000 x 300: two bands of three tiles (1000, 1000, 500), every step reported.
TEST(ExportRun, WalksBandsAndTilesAndReportsEveryStep) {
    ExportCase run(2500, 500, 1);
    const ExportOutcome o = run.Go();
    EXPECT_EQ(o.end, ExportEnd::kComplete);
    EXPECT_EQ(o.frameResult, 0);
    EXPECT_EQ(run.renderer.tiles, (std::vector<uint32_t>{1000, 1000, 500, 1000, 1000, 500}));
    ASSERT_EQ(run.progress.fractions.size(), run.plan.steps);
    EXPECT_EQ(run.plan.steps, 10u);
    for (size_t i = 0; i < run.progress.fractions.size(); ++i)
        EXPECT_FLOAT_EQ(run.progress.fractions[i], float(i + 1) / 10);
    ASSERT_EQ(run.output.image.size(), 2500u * 500);
    EXPECT_EQ(run.output.At(999, 299), 0xFF000110u);
    EXPECT_EQ(run.output.At(1000, 0), 0xFF000120u);
    EXPECT_EQ(run.output.At(2499, 300), 0xFF000230u);
}

// At f = 2 the band is averaged before it is written: 600 x 150 is written as 300 x 75 in one band.
TEST(ExportRun, OversampledBandsAreAveragedDown) {
    ExportCase run(600, 150, 2); // W 1200: tiles 1000 and 200, where pixels 498-499 and 500 differ
    EXPECT_EQ(run.Go().end, ExportEnd::kComplete);
    ASSERT_EQ(run.output.width, 600u);
    ASSERT_EQ(run.output.image.size(), 600u * 150);
    EXPECT_EQ(run.output.At(10, 10), 0xFF000110u);
    EXPECT_EQ(run.output.At(590, 140), 0xFF000120u);
}

TEST(ExportRun, StopsWhenAskedUnlessTheOutputCannotStop) {
    for (int stopAt : {1, 3, 4, 5}) {
        ExportCase run(2500, 500, 1);
        run.progress.stopAt = stopAt;
        EXPECT_EQ(run.Go().end, ExportEnd::kCancelled) << stopAt;
        EXPECT_EQ(run.progress.fractions.size(), size_t(stopAt));
        // Step 5 is the writing of the first band; nothing is written before it.
        EXPECT_EQ(run.output.image.size(), stopAt == 5 ? 2500u * 300 : 0u) << stopAt;
    }
    ExportCase run(2500, 500, 1);
    run.progress.stopAt = 2;
    run.output.stoppable = false;
    EXPECT_EQ(run.Go().end, ExportEnd::kComplete);
    EXPECT_EQ(run.progress.fractions.size(), 10u);
}

// A tile whose frame failed, or drew but was not read back, is black in the image (not the previous band's
// pixels), and the export fails; a failed write ends the export.
TEST(ExportRun, FailedTilesAndWrites) {
    for (int32_t frame : {int32_t(0x8007000E), 0}) {
        ExportCase run(2500, 500, 1);
        run.renderer.failTile = 5; // the middle tile of the second band
        run.renderer.failResult = frame;
        const ExportOutcome o = run.Go();
        EXPECT_EQ(o.end, ExportEnd::kComplete);
        EXPECT_EQ(o.frameResult, frame ? frame : int32_t(0x80004005));
        EXPECT_EQ(run.output.At(1500, 400), 0xFF000000u);
        EXPECT_EQ(run.output.At(500, 400), 0xFF000210u);
    }

    ExportCase broken(2500, 500, 1);
    broken.output.failWrites = true;
    EXPECT_EQ(broken.Go().end, ExportEnd::kWriteFailed);
    EXPECT_EQ(broken.renderer.tiles.size(), 3u);
}

TEST(ExportBmp, HeaderAndPaddedTopDownRows) {
    const std::string path = TempFile("export_bmp_5x2.bmp");
    // Width 5: rows of 15 bytes padded to 16.
    const uint32_t pixels[10] = {0x00112233, 0, 0, 0, 0xFFAABBCC, 0xFF010203, 0, 0, 0, 0x00445566};
    {
        BmpFileOutput out;
        ASSERT_TRUE(out.Open(path.c_str(), 5, 2));
        ASSERT_TRUE(out.WriteRows(reinterpret_cast<const uint8_t*>(pixels), 2, 5));
        ASSERT_TRUE(out.Close());
    }
    const std::vector<uint8_t> b = ReadAll(path);
    ASSERT_EQ(b.size(), 54u + 32);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), 86u);
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 5u);
    EXPECT_EQ(int32_t(U32(b, 22)), -2); // top-down
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    for (size_t at = 30; at < 54; ++at)
        EXPECT_EQ(b[at], 0) << at;
    // First row first, blue, green, red per pixel, the padding byte 0.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 57), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 66, b.begin() + 70),
              (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 0}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 70, b.begin() + 73), (std::vector<uint8_t>{0x03, 0x02, 0x01}));
    EXPECT_EQ(b[85], 0);
    std::remove(path.c_str());
}

TEST(ExportBmp, UnwritablePathAndAbandonLeaveNoFile) {
    const std::string missing = TempFile("no_such_folder/x.bmp");
    BmpFileOutput out;
    EXPECT_FALSE(out.Open(missing.c_str(), 4, 4));
    EXPECT_FALSE(Exists(missing));

    const std::string path = TempFile("export_abandoned.bmp");
    BmpFileOutput partial;
    ASSERT_TRUE(partial.Open(path.c_str(), 4, 4));
    EXPECT_TRUE(Exists(path));
    partial.Abandon();
    EXPECT_FALSE(Exists(path));
}

TEST(ExportJpeg, QualityFraction) {
    struct Case {
        float fraction;
        int quality;
    } cases[] = {{0.9f, 90},  {0.904f, 90}, {0.995f, 100}, {0.0f, 0},
                 {1.0f, 100}, {1.5f, 100},  {-1.0f, 0},    {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(JpegQuality(c.fraction), c.quality) << c.fraction;
}

namespace {

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

} // namespace

// Left half red, right half blue (32-bit blue, green, red pixels), read back by libjpeg.
TEST(ExportJpeg, ProgressiveFileOfTheRequestedSize) {
    const std::string path = TempFile("export_halves.jpg");
    const uint32_t w = 96, h = 40;
    std::vector<uint32_t> pixels(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels[y * w + x] = x < w / 2 ? 0x00FF0000 : 0x000000FF;
    {
        JpegFileOutput out;
        ASSERT_TRUE(out.Open(path.c_str(), w, h, 0.9f));
        ASSERT_TRUE(out.WriteRows(reinterpret_cast<const uint8_t*>(pixels.data()), 25, w));
        ASSERT_TRUE(out.WriteRows(reinterpret_cast<const uint8_t*>(pixels.data() + 25 * w), 15, w));
        ASSERT_TRUE(out.Close());
    }
    jpeg_reader::Jpeg j;
    ASSERT_TRUE(jpeg_reader::ReadJpegFile(path, &j));
    EXPECT_EQ(j.width, w);
    EXPECT_EQ(j.height, h);
    EXPECT_TRUE(j.progressive);
    EXPECT_PRED3(Near, j.At(20, 20), 0xFFFF0000u, 12);
    EXPECT_PRED3(Near, j.At(76, 20), 0xFF0000FFu, 12);
    std::remove(path.c_str());
}

// libjpeg's fatal errors end the file, not the process: an image wider than libjpeg allows, one whose
// coefficients would take more than the bound, and too few rows for the image's height.
TEST(ExportJpeg, LibraryErrorsLeaveNoFile) {
    const std::string wide = TempFile("export_too_wide.jpg");
    {
        JpegFileOutput out;
        EXPECT_FALSE(out.Open(wide.c_str(), 65535, 2, 0.9f));
    }
    EXPECT_FALSE(Exists(wide));
    // 30,000 x 30,000 would hold about 2.5 GiB of coefficients: refused before any is allocated.
    {
        JpegFileOutput out;
        EXPECT_FALSE(out.Open(wide.c_str(), 30000, 30000, 0.9f));
    }
    EXPECT_FALSE(Exists(wide));
    {
        JpegFileOutput out; // 16,000 x 16,000 fits
        EXPECT_TRUE(out.Open(wide.c_str(), 16000, 16000, 0.9f));
        out.Abandon();
    }
    EXPECT_FALSE(Exists(wide));

    const std::string path = TempFile("export_too_few.jpg");
    std::vector<uint32_t> row(16, 0x00808080);
    JpegFileOutput out;
    ASSERT_TRUE(out.Open(path.c_str(), 16, 8, 0.9f));
    ASSERT_TRUE(out.WriteRows(reinterpret_cast<const uint8_t*>(row.data()), 1, 16));
    EXPECT_FALSE(out.Close()); // 1 of 8 rows: libjpeg refuses to finish
    EXPECT_FALSE(Exists(path));

    const std::string missing = TempFile("no_such_folder/x.jpg");
    JpegFileOutput none;
    EXPECT_FALSE(none.Open(missing.c_str(), 4, 4, 0.9f));
    EXPECT_FALSE(Exists(missing));
}
