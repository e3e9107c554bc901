// The impostor atlas's cells, the cell a view direction picks, and the billboard fan.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/frame/impostor/impostor_atlas.h"

using namespace ZTX;
using namespace ZTX::smath;

TEST(ImpostorAtlas, CellsTileTheAtlasRoundedToNearestPixels) {
    struct Case {
        uint32_t column, row;
        AtlasRect rect;
    } cases[] = {
        {0, 0, {0, 0, 64, 51}},       {7, 0, {448, 0, 512, 51}},
        {0, 1, {0, 51, 64, 102}},     // 51.2 rounds to 51
        {3, 3, {192, 154, 256, 205}}, // 153.6 rounds to 154
        {7, 4, {448, 205, 512, 256}},
    };
    for (const Case& c : cases) {
        const AtlasRect r = ImpostorCellRect(c.column, c.row, 512, 256);
        EXPECT_EQ(r.left, c.rect.left) << c.column << ", " << c.row;
        EXPECT_EQ(r.top, c.rect.top) << c.column << ", " << c.row;
        EXPECT_EQ(r.right, c.rect.right) << c.column << ", " << c.row;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.column << ", " << c.row;
    }
}

// The picture of cell (i, j) is taken from the direction (-cos e cos a, -cos e sin a, sin e) of the model:
// that direction picks the cell again, and so do directions a little off it.
TEST(ImpostorAtlas, ADirectionPicksTheCellWhosePictureWasTakenFromThere) {
    for (uint32_t j = 0; j < kImpostorRows; ++j)
        for (uint32_t i = 0; i < kImpostorColumns; ++i) {
            const float a = ImpostorAzimuth(i) + 0.05f, e = ImpostorElevation(j) + (j < 2 ? 0.05f : -0.05f);
            const Vec3 d{-std::cos(e) * std::cos(a), -std::cos(e) * std::sin(a), std::sin(e)};
            const AtlasCell cell = ImpostorCellForDirection(d);
            EXPECT_EQ(cell.row, j) << i << ", " << j;
            if (j != 0 && j != kImpostorRows - 1) { // the poles look the same from every azimuth
                EXPECT_EQ(cell.column, i) << i << ", " << j;
            }
        }
    // Straight above and below stay inside the atlas.
    EXPECT_EQ(ImpostorCellForDirection({0, 0, 1}).row, kImpostorRows - 1);
    EXPECT_EQ(ImpostorCellForDirection({0, 0, -1}).row, 0u);
    EXPECT_LT(ImpostorCellForDirection({-1, 1e-7f, 0}).column, kImpostorColumns);
}

TEST(ImpostorAtlas, TheFanIsAUnitOctagonMappedOntoTheCellsSquare) {
    const FanVertex centre = ImpostorFanVertex(0);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.s, 0.5f);
    EXPECT_EQ(centre.t, 0.5f);
    for (uint32_t k = 1; k < kImpostorFanVertices; ++k) {
        const FanVertex v = ImpostorFanVertex(k);
        EXPECT_NEAR(std::hypot(v.x, v.y), 1.0f, 1e-6f);
        EXPECT_NEAR(v.s, (v.x + 1) / 2, 1e-6f);
        EXPECT_NEAR(v.t, (1 - v.y) / 2, 1e-6f); // t runs down the picture
        EXPECT_GE(v.s, 0.0f);
        EXPECT_LE(v.t, 1.0f);
    }
    const FanVertex first = ImpostorFanVertex(1), last = ImpostorFanVertex(kImpostorFanVertices - 1);
    EXPECT_NEAR(first.x, last.x, 1e-6f);
    EXPECT_NEAR(first.y, last.y, 1e-6f);
}

TEST(ImpostorAtlas, BillboardAxesAreARightHandedFrameFacingTheEye) {
    for (const Vec3 toward : {Vec3{3, 1, 2}, Vec3{0, 0, 5}, Vec3{0, 0, -2}, Vec3{-1, 0, 0}}) {
        Vec3 r, u, d;
        ImpostorBillboardAxes(toward, &r, &u, &d);
        EXPECT_NEAR(Length(r), 1.0f, 1e-5f);
        EXPECT_NEAR(Length(u), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(d, Normalize(toward)), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(r, u), 0.0f, 1e-5f);
        EXPECT_NEAR(Dot(Cross(r, u), d), 1.0f, 1e-5f);
        EXPECT_NEAR(r.z, 0.0f, 1e-5f); // level: right runs in the x-y plane
    }
}
