// Settings, light samples, sky directions, texture factors and bake geometry of shadow baking, without a
// device.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/result_codes.h"
#include "engine/frame/shadow/bake_geometry.h"
#include "engine/frame/shadow/bake_light_plan.h"
#include "engine/frame/shadow/shadow_settings.h"

using namespace ZTX;
using smath::Vec3;

// The tests here call the baking calculations directly with literal inputs and compare the results
// with values worked out by hand. They share no state, so each can run alone. Results that must
// match a table entry or a constant are mostly compared exactly, while computed ones get a
// tolerance.
TEST(ShadowSettings, DefaultsAndClassSets) {
    ShadowSettingsStruct_TYP s{};
    EXPECT_EQ(SetShadowSettingsDefaults(nullptr), kEInvalidArg);
    EXPECT_EQ(SetShadowSettingsDefaults(&s), kOk);
    // The unary plus hands the macro a copy of the value, so no reference to the struct's own
    // member is bound.
    EXPECT_EQ(+s.materialClassSet, 3);
    EXPECT_EQ(+s.bakeLevel, 2);
    EXPECT_EQ(+s.strength, 1.0f);
    EXPECT_EQ(+s.skyTerm, 0);
    EXPECT_EQ(+s.skyShare, 0.5f);
    EXPECT_EQ(+s.keepExistingBakes, 0);

    struct Case {
        uint32_t classWord;
        // The sets nest: a word accepted by set 1 is accepted by 2 and 3 as well, and 0x2000
        // enters at set 2, 0x8000 at set 3. The last five words are in no set.
        bool set1, set2, set3;
    } cases[] = {
        {0x5123, true, true, true},     {0x11000, true, true, true},       {0x13FFF, true, true, true},
        {0x2000, false, true, true},    {0x3000, false, true, true},       {0x6000, false, true, true},
        {0x8000, false, false, true},   {0x9000, false, false, true},      {0xA000, false, false, true},
        {0xB000, false, false, true},   {0xF000, false, false, true},      {0x80000000, true, true, true},
        {0x0, false, false, false},     {0x4000, false, false, false},     {0xC000, false, false, false},
        {0x12000, false, false, false}, {0x80001000, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShadowClassAccepted(1, c.classWord), c.set1) << std::hex << c.classWord;
        EXPECT_EQ(ShadowClassAccepted(2, c.classWord), c.set2) << std::hex << c.classWord;
        EXPECT_EQ(ShadowClassAccepted(3, c.classWord), c.set3) << std::hex << c.classWord;
        // Only 1 to 3 name a set; another number accepts none of the words, even those that are in
        // all three sets.
        for (int32_t other : {0, 4, -1})
            EXPECT_FALSE(ShadowClassAccepted(other, c.classWord));
    }
    const float texels[] = {0.1f, 0.05f, 0.025f, 0.0125f, 0.006f, 0.002f};
    for (int32_t level = 0; level < 6; ++level)
        EXPECT_EQ(BakeTexelSize(level), texels[level]);
    // Levels outside 0 to 5 get a fixed size of their own, not that of the nearest level: 0.015
    // lies between levels 2 and 3.
    EXPECT_EQ(BakeTexelSize(6), 0.015f);
    EXPECT_EQ(BakeTexelSize(-1), 0.015f);
}

TEST(BakeLightPlan, SoftnessAndSampleOffsets) {
    struct Case {
        float hardness;
        // Type 3 gets a single sample whatever its hardness: at 0.1 it has n = 1, where type 1 has
        // n = 8.
        uint32_t type, n;
        float spread;
    } cases[] = {{1.0f, 1, 1, 0.1f}, {0.95f, 2, 1, 0.1f}, {0.85f, 1, 2, 0.1f}, {0.7f, 1, 4, 0.2f},
                 {0.5f, 1, 4, 0.3f}, {0.3f, 1, 7, 0.4f},  {0.1f, 1, 8, 0.6f},  {0.1f, 3, 1, 0.1f}};
    for (const Case& c : cases) {
        const ShadowSoftness s = SoftnessOf(c.hardness, c.type);
        EXPECT_EQ(s.n, c.n) << c.hardness;
        EXPECT_EQ(s.spread, c.spread) << c.hardness;
    }
    // The arguments are the softness, the sample's index and a random number. Samples lie spread /
    // (n - 1) apart, so four over 0.3 are 0.1 apart. The random number moves a sample by up to
    // half a step either way: for index 2, 16384 leaves it at 0.2 and 0 puts it at 0.15.
    EXPECT_EQ(SampleOffset({1, 0.1f}, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(SampleOffset({2, 0.1f}, 1, 0), 0.1f); // two samples are not jittered
    EXPECT_FLOAT_EQ(SampleOffset({4, 0.3f}, 2, 16384), 0.2f);
    EXPECT_FLOAT_EQ(SampleOffset({4, 0.3f}, 2, 0), 0.15f); // half a step back
    EXPECT_FLOAT_EQ(SampleOffset({4, 0.3f}, 0, 32767), 0.3f * 32767 / 32768 / 3 - 0.05f);
}

TEST(BakeLightPlan, SkyDirectionsCoverTheLowerHemisphereOnly) {
    struct Case {
        uint32_t w, h, n;
    } cases[] = {{512, 2, 256}, {2, 257, 256}, {256, 256, 196}, {128, 64, 128}, {64, 64, 64}, {32, 2, 32}};
    // The larger side decides the count in these rows. A side of exactly 256 gives 196 directions,
    // fewer than the 256 of a larger texture.
    for (const Case& c : cases)
        EXPECT_EQ(SkyDirectionCount(c.w, c.h), c.n);
    for (uint32_t n : {32u, 196u, 256u}) {
        const std::vector<Vec3> d = SkyDirections(n);
        ASSERT_EQ(d.size(), n);
        float spreadX = 0;
        for (const Vec3& v : d) {
            EXPECT_LE(v.z, 0.0f);
            EXPECT_NEAR(smath::Length(v), 1.0f, 1e-5f);
            spreadX = std::fmax(spreadX, std::fabs(v.x));
        }
        EXPECT_GT(spreadX, 0.9f); // not all straight down
        // The first and the last direction both point straight down, so the spread has to come
        // from those between them.
        EXPECT_NEAR(d.front().z, -1.0f, 1e-6f);
        EXPECT_NEAR(d.back().z, -1.0f, 1e-6f);
    }
}

TEST(BakeLightPlan, LightDescriptionForTheBake) {
    LightDescStruct_TYP d;
    FillLightDescDefaults(d); // diffuse 1, specular 0.6, ambient 0.2; all switches on
    SkySums sky{};
    // The sky sum is colour x light factor x sky share, here 1 x 2 x 0.5 = 1. With the sky term
    // off, the light keeps its full diffuse and ambient.
    LightDescStruct_TYP b = BakeLightDesc(d, 2.0f, false, 0.5f, &sky);
    EXPECT_EQ(b.light.Diffuse.r, 1.0f);
    EXPECT_EQ(b.light.Ambient.g, 0.2f);
    EXPECT_EQ(b.light.Specular.b, 0.0f);
    EXPECT_EQ(b.light.Specular.a, 1.0f);
    EXPECT_FLOAT_EQ(sky.diffuse[0], 1.0f); // counted, unused without the sky term
    EXPECT_EQ(sky.ambient[0], 0.0f);

    // Cleared before each call so that the sums checked come from that call alone.
    sky = {};
    b = BakeLightDesc(d, 2.0f, true, 0.25f, &sky);
    EXPECT_FLOAT_EQ(sky.diffuse[1], 0.5f);
    EXPECT_FLOAT_EQ(sky.ambient[2], 0.1f);
    // With the sky term on, the light keeps what the sky share leaves: 1 x (1 - 0.25) = 0.75 for
    // diffuse and 0.2 x 0.75 = 0.15 for ambient.
    EXPECT_FLOAT_EQ(b.light.Diffuse.r, 0.75f);
    EXPECT_FLOAT_EQ(b.light.Ambient.r, 0.15f); // the frame's light factor scales it once more
    d.flareUsesAmbient = d.flareUsesDiffuse = 0;
    sky = {};
    // With both switches off nothing goes to the sky's diffuse sum and ambient stays whole, yet
    // diffuse is still cut to 0.75.
    b = BakeLightDesc(d, 2.0f, true, 0.25f, &sky);
    EXPECT_EQ(sky.diffuse[0], 0.0f);
    EXPECT_EQ(b.light.Ambient.r, 0.2f);
    EXPECT_FLOAT_EQ(b.light.Diffuse.r, 0.75f);

    d.light.Type = 3;
    d.light.Direction[0] = 0;
    d.light.Direction[1] = 0.6f;
    d.light.Direction[2] = -0.8f;
    // The position lies against the light's direction at the given distance: -10000 x (0, 0.6,
    // -0.8) = (0, -6000, 8000).
    const Vec3 p = BakeLightPosition(d, 10000);
    EXPECT_FLOAT_EQ(p.y, -6000.0f);
    EXPECT_FLOAT_EQ(p.z, 8000.0f);
}

TEST(BakeLightPlan, TextureFactorsAndProgress) {
    // The weight is repeated in three bytes, rounded to nearest: 255 / 64 = 3.98 gives 4, where
    // truncation would give 3. Weights outside 0 to 1 are clamped.
    EXPECT_EQ(WeightFactor(1.0f / 64), 0x040404u);
    EXPECT_EQ(WeightFactor(1.0f / 16), 0x101010u);
    EXPECT_EQ(WeightFactor(2.0f), 0xFFFFFFu);
    EXPECT_EQ(WeightFactor(-1.0f), 0u);
    const float sky[3] = {1.2f, 0.5f, -0.1f};
    // Red is in the highest of the three bytes, and each channel is clamped by itself: 1.2 gives
    // FF, 0.5 gives 80, -0.1 gives 00.
    EXPECT_EQ(ColourFactor(sky), 0xFF8000u);
    EXPECT_FLOAT_EQ(BakeProgress(1, 4, 0, 0), 0.25f);
    // One of four lights is done and half of the next: (1 + 1 / 2) / 4 = 0.375. Zero counts must
    // not cause a division by zero, neither inside a light nor overall.
    EXPECT_FLOAT_EQ(BakeProgress(1, 4, 1, 2), 0.375f);
    EXPECT_EQ(BakeProgress(0, 0, 0, 0), 0.0f);
}

TEST(BakeGeometry, GridAndQuad) {
    const BakeModelArrays grid = BakeGridArrays();
    ASSERT_EQ(grid.vertices.size(), 129600u);
    // The grid has 360 x 360 vertices, hence 359 x 359 cells of two triangles each: 257762.
    ASSERT_EQ(grid.faces.size(), 257762u * 3);
    for (uint32_t i : grid.faces)
        ASSERT_LT(i, 129600u);
    // Vertex numbers run along a row first, 360 to a row. The first cell is split along the
    // diagonal from 1 to 360, which both its triangles share.
    EXPECT_EQ(grid.faces[0], 0u);
    EXPECT_EQ(grid.faces[1], 1u);
    EXPECT_EQ(grid.faces[2], 360u);
    EXPECT_EQ(grid.faces[3], 1u);
    EXPECT_EQ(grid.faces[4], 361u);
    EXPECT_EQ(grid.faces[5], 360u);
    const ModelVertexStruct_TYP& last = grid.vertices.back();
    EXPECT_EQ(last.position[0], 1.0f);
    EXPECT_EQ(last.position[1], 1.0f);
    EXPECT_EQ(last.v, 1.0f);
    EXPECT_FLOAT_EQ(grid.vertices[361].u, 1.0f / 359);
    // Counter-clockwise seen from +z: the lit side faces the bake view.
    for (size_t f = 0; f < grid.faces.size(); f += 3 * 4999) {
        const float* a = grid.vertices[grid.faces[f]].position;
        const float* b = grid.vertices[grid.faces[f + 1]].position;
        const float* c = grid.vertices[grid.faces[f + 2]].position;
        // Twice the triangle's signed area in x and y, positive when counter-clockwise. The odd
        // stride of 4999 triangles makes the samples alternate between even and odd triangle
        // numbers.
        EXPECT_GT((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), 0.0f);
    }
    const BakeModelArrays quad = BakeQuadArrays();
    ASSERT_EQ(quad.vertices.size(), 4u);
    EXPECT_EQ(quad.faces, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(quad.vertices[3].position[0], 1.0f);
    EXPECT_EQ(quad.vertices[3].v, 1.0f);
}

// The panel's triangle becomes the rectangle over its edge most along the tangent.
TEST(BakeGeometry, PanelSubstitute) {
    struct Case {
        const char* name;
        Vec3 p[3];
        // Here first is the start of the chosen edge, q1 the added corner on the side of the
        // edge's end, and q2 the one on the side of its start.
        Vec3 first, q1, q2;
    } cases[] = {
        {"inside, edge reordered", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
        {"foot before P0", {{0, 0, 0}, {1, 0, 0}, {-1, 1, 0}}, {0, 0, 0}, {1, 1, 0}, {-1, 0, 0}},
        {"foot beyond P1", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        PanelCorner corners[3];
        for (int i = 0; i < 3; ++i)
            corners[i] = {c.p[i], {0, 0, 1}};
        // The tangent is not of unit length, so only its direction may count. In the first case
        // the edge from P2 to P0 runs along it, and vertex 0 is therefore P2.
        const BakeModelArrays a = PanelSubstituteArrays(corners, {2, 0, 0});
        ASSERT_EQ(a.vertices.size(), 5u) << c.name;
        // The panel's own triangle comes first, and each extra corner adds one triangle beside it
        // to fill the rectangle.
        EXPECT_EQ(a.faces, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 2, 4, 0}));
        auto at = [&](int i) { return smath::Load3(a.vertices[i].position); };
        EXPECT_NEAR(smath::Length(smath::Sub(at(0), c.first)), 0, 1e-6f) << c.name;
        EXPECT_NEAR(smath::Length(smath::Sub(at(3), c.q1)), 0, 1e-6f) << c.name;
        EXPECT_NEAR(smath::Length(smath::Sub(at(4), c.q2)), 0, 1e-6f) << c.name;
        EXPECT_EQ(a.vertices[3].normal[2], 1.0f);
    }
    // A degenerate edge leaves the extra corners at the origin.
    PanelCorner flat[3] = {{{1, 1, 1}, {}}, {{1, 1, 1}, {}}, {{1, 1, 1}, {}}};
    const BakeModelArrays a = PanelSubstituteArrays(flat, {1, 0, 0});
    EXPECT_EQ(a.vertices[3].position[0], 0.0f);
    EXPECT_EQ(a.vertices[4].position[2], 0.0f);
}
