// The background description's defaults, copy and stored form, its colour and mode rules, and the geometry
// each mode hands to the model constructor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/result_codes.h"
#include "engine/frame/background/background_desc.h"
#include "engine/frame/background/background_geometry.h"

using namespace ZTX;

namespace {

uint32_t TotalFaces(const BackgroundGeometry& g, BackgroundPiece::Kind kind) {
    uint32_t n = 0;
    for (const BackgroundPiece& p : g.pieces)
        if (p.kind == kind)
            n += p.FaceCount();
    return n;
}

} // namespace

TEST(BackgroundDesc, DefaultsCopyAndStoredForm) {
    EXPECT_EQ(SetBackgroundDescDefaults(nullptr), kEInvalidArg);
    BackgroundDescStruct_TYP d;
    std::memset(&d, 0xCD, sizeof d);
    ASSERT_EQ(SetBackgroundDescDefaults(&d), kOk);
    EXPECT_EQ(+d.mode, 1u);
    EXPECT_EQ(BackgroundColor(d.color1), 0xFF1A66FFu);
    EXPECT_EQ(+d.textureCount, 0u);
    EXPECT_EQ(+d.textures, nullptr);
    EXPECT_FLOAT_EQ(+d.verticalAngle, 1.0471976f);
    EXPECT_EQ(+d.stretch, 1);
    EXPECT_EQ(+d.windowRightU, 1.0f);
    EXPECT_EQ(+d.windowBottomV, 1.0f);

    // The copy leaves out the texture array and the overlay.
    Texture_* slots[1] = {};
    d.textures = slots;
    d.textureCount = 1;
    d.overlay = reinterpret_cast<Texture_*>(&d);
    d.extraV = -7;
    BackgroundDescStruct_TYP c{};
    EXPECT_EQ(CopyBackgroundDesc(&c, nullptr), kEInvalidArg);
    EXPECT_EQ(CopyBackgroundDesc(nullptr, &d), kEInvalidArg);
    ASSERT_EQ(CopyBackgroundDesc(&c, &d), kOk);
    EXPECT_EQ(+c.textures, nullptr);
    EXPECT_EQ(+c.overlay, nullptr);
    EXPECT_EQ(+c.textureCount, 1u);
    EXPECT_EQ(+c.extraV, -7);

    // 140 bytes at the stored offsets; the pointer slots stay zero both ways.
    d.mode = 1004;
    d.overlayLeft = -3;
    d.uOffset = 0.25f;
    uint8_t stored[kBackgroundDescStoredSize];
    EncodeBackgroundDesc(d, stored);
    EXPECT_EQ(stored[0], 0xEC);
    EXPECT_EQ(stored[1], 0x03);
    for (size_t at : {72, 73, 74, 75, 112, 113, 114, 115})
        EXPECT_EQ(stored[at], 0) << at;
    EXPECT_EQ(stored[116], 0xFD);
    EXPECT_EQ(stored[92], 1); // stretch
    BackgroundDescStruct_TYP back;
    DecodeBackgroundDesc(stored, &back);
    EXPECT_EQ(+back.mode, 1004u);
    EXPECT_EQ(+back.textures, nullptr);
    EXPECT_EQ(+back.overlay, nullptr);
    EXPECT_EQ(+back.overlayLeft, -3);
    EXPECT_EQ(+back.extraV, -7);
    EXPECT_EQ(+back.uOffset, 0.25f);
    EXPECT_EQ(std::memcmp(back.color4, d.color4, sizeof d.color4), 0);
}

TEST(BackgroundDesc, ColoursModesAndTextureCaps) {
    const float over[4] = {1.5f, 1.0f, 0.0f, -0.2f}, mid[4] = {0.5f, 0.1f, 0.999f, 1.0f};
    EXPECT_EQ(BackgroundColor(over), 0x00FFFF00u);
    EXPECT_EQ(BackgroundColor(mid), 0xFF7F19FEu);
    EXPECT_EQ(MappedBackgroundMode(1000), 0u);
    EXPECT_EQ(MappedBackgroundMode(1001), 1u);
    EXPECT_EQ(MappedBackgroundMode(1003), 1003u);
    const struct {
        uint32_t mode, count, capped;
    } caps[] = {{0, 5, 0}, {1, 5, 0}, {2, 3, 1},    {3, 2, 1},    {4, 40, 40},
                {5, 9, 6}, {5, 3, 3}, {1002, 2, 1}, {1004, 0, 0}, {77, 4, 0}};
    for (const auto& c : caps)
        EXPECT_EQ(CappedTextureCount(c.mode, c.count), c.capped) << c.mode;
    // Stored modes; a panorama past its segments draws no texture, so none need be loaded.
    const struct {
        uint32_t mode, count, shown;
    } shown[] = {{4, 32, 32},  {4, 33, 0},   {4, 0xFFFFFFFFu, 0},    {5, 0xFFFFFFFFu, 6},
                 {1000, 9, 0}, {1001, 9, 0}, {1003, 0xFFFFFFFFu, 1}, {3, 0, 0}};
    for (const auto& c : shown)
        EXPECT_EQ(ShownBackgroundTextureCount(c.mode, c.count), c.shown) << c.mode << " " << c.count;
}

// Zenith to horizon in the first 256 rows, ground at the horizon to nadir in the next.
TEST(BackgroundDesc, GradientRunsFromZenithToNadir) {
    BackgroundDescStruct_TYP d{};
    const float c1[4] = {1, 0, 0, 1}, c2[4] = {0, 1, 0, 1}, c3[4] = {0, 0, 1, 1}, c4[4] = {1, 1, 1, 1};
    std::memcpy(d.color1, c1, sizeof c1);
    std::memcpy(d.color2, c2, sizeof c2);
    std::memcpy(d.color3, c3, sizeof c3);
    std::memcpy(d.color4, c4, sizeof c4);
    uint32_t pixels[512];
    BackgroundGradient(d, pixels);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[255], 0xFF00FF00u);
    EXPECT_EQ(pixels[256], 0xFF0000FFu);
    EXPECT_EQ(pixels[511], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[128] >> 24, 0xFFu);
}

TEST(BackgroundGeometry, EachModesFaces) {
    BackgroundDescStruct_TYP d{};
    d.mode = kBackgroundGradientDome;
    BackgroundGeometry dome = BuildBackgroundGeometry(d, 0, 0);
    ASSERT_EQ(dome.pieces.size(), 3u);
    EXPECT_EQ(dome.pieces[0].positions.size(), 3u * 495);
    EXPECT_EQ(TotalFaces(dome, BackgroundPiece::Kind::quads), 448u);
    EXPECT_EQ(TotalFaces(dome, BackgroundPiece::Kind::triangles), 64u);
    // The fans close the poles: apex v 1 at the bottom, 0 at the top.
    EXPECT_EQ(dome.pieces[1].uv[2 * 33 + 1], 1.0f);
    EXPECT_EQ(dome.pieces[1].positions[3 * 33 + 2], -1.0f);
    EXPECT_EQ(dome.pieces[2].uv[2 * 33 + 1], 0.0f);
    EXPECT_FLOAT_EQ(dome.pieces[2].uv[1], 0.0625f);
    EXPECT_EQ(dome.halfHeight, 1.0f);

    d.mode = kBackgroundSkyBox;
    const BackgroundGeometry box = BuildBackgroundGeometry(d, 0, 0);
    ASSERT_EQ(box.pieces.size(), 6u);
    for (uint32_t f = 0; f < 6; ++f)
        EXPECT_EQ(box.pieces[f].texture, f);

    // A backdrop maps the texture window only in mode 2 with the window byte.
    d.mode = kBackgroundBackdrop;
    d.textureWindow = 1;
    d.windowLeftU = 0.25f;
    d.windowRightU = 0.75f;
    d.windowTopV = 0.0f;
    d.windowBottomV = 0.5f;
    const std::vector<float> window = BuildBackgroundGeometry(d, 0, 0).pieces.at(0).uv;
    EXPECT_EQ(window, (std::vector<float>{0.75f, 0.5f, 0.75f, 0.0f, 0.25f, 0.0f, 0.25f, 0.5f}));
    d.mode = kBackgroundMirroredBackdrop;
    EXPECT_EQ(BuildBackgroundGeometry(d, 0, 0).pieces.at(0).uv, (std::vector<float>{1, 1, 1, 0, 0, 0, 0, 1}));

    EXPECT_TRUE(BuildBackgroundGeometry(BackgroundDescStruct_TYP{}, 0, 0).pieces.empty()); // colour
    d.mode = 77;
    EXPECT_TRUE(BuildBackgroundGeometry(d, 0, 0).pieces.empty());
}

TEST(BackgroundGeometry, PanoramaHeightAndSegments) {
    BackgroundDescStruct_TYP d{};
    d.mode = kBackgroundPanorama;
    d.textureCount = 1;
    d.verticalAngle = 0;
    EXPECT_FLOAT_EQ(BuildBackgroundGeometry(d, 2048, 512).halfHeight, 3.14159265f * 512 / 2048);
    EXPECT_FLOAT_EQ(BuildBackgroundGeometry(d, 2048, 0).halfHeight, 3.14159265f / 2048);
    EXPECT_EQ(BuildBackgroundGeometry(d, 0, 0).halfHeight, 1.0f);
    d.verticalAngle = 1.0471976f;
    EXPECT_FLOAT_EQ(BuildBackgroundGeometry(d, 2048, 512).halfHeight, std::tan(1.0471976f / 2));

    // Three textures: 10 segments each, a wall and two fans per texture.
    d.textureCount = 3;
    const BackgroundGeometry g = BuildBackgroundGeometry(d, 0, 0);
    ASSERT_EQ(g.pieces.size(), 9u);
    EXPECT_EQ(g.pieces[3].texture, 1u);
    EXPECT_EQ(TotalFaces(g, BackgroundPiece::Kind::quads), 30u);
    EXPECT_EQ(TotalFaces(g, BackgroundPiece::Kind::triangles), 60u);
    // More textures than segments: no geometry.
    d.textureCount = 33;
    EXPECT_TRUE(BuildBackgroundGeometry(d, 0, 0).pieces.empty());
}

// A panning backdrop's texture transform: scale from the view's width and the angle the image covers,
// offsets from the heading and pitch; without an angle only the offsets of the record.
TEST(BackgroundGeometry, PanningBackdropTransform) {
    BackgroundDescStruct_TYP d{};
    d.mode = kBackgroundMirroredBackdrop;
    d.pan = 1;
    d.uOffset = 0.25f;
    d.verticalOffset = 0.125f;
    float m[16];
    uint32_t address = 0;
    const float ahead[3] = {1, 0, 0}, left[3] = {0, 1, 0}, up[3] = {1, 0, 1};
    BackdropPanTransform(d, ahead, 2, 1.5f, 0, 0, m, &address);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(m[12], -0.25f);
    EXPECT_FLOAT_EQ(m[13], 0.5f - 0.125f);
    EXPECT_EQ(address, 2u); // mirrored

    d.mode = kBackgroundRepeatedBackdrop;
    d.uOffset = d.verticalOffset = 0;
    d.horizontalAngle = 3.14159265f / 2; // the image's width covers a quarter turn
    BackdropPanTransform(d, ahead, 2, 1.5f, 0, 0, m, &address);
    EXPECT_FLOAT_EQ(m[0], 1.0f); // atan2(1, 1) over half the angle
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_EQ(address, 1u); // repeated
    BackdropPanTransform(d, left, 2, 1.5f, 0, 0, m, &address);
    EXPECT_FLOAT_EQ(m[12], -1.0f); // a quarter turn to the left moves the image by its width
    // With an image size the v scale keeps its aspect and the pitch moves it.
    BackdropPanTransform(d, up, 2, 1.5f, 400, 300, m, &address);
    EXPECT_FLOAT_EQ(m[5], m[0] * (1.5f / 300) / (2.0f / 400));
    EXPECT_FLOAT_EQ(m[13], 1.0f - m[5] / 2 - 0.5f); // 45 degrees up over a quarter turn: half a height
}
