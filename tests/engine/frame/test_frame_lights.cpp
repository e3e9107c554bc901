#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/material/mirror_class.h"
#include "engine/frame/frame_lights.h"

using namespace ZTX;

namespace {

LightDescStruct_TYP Desc() {
    LightDescStruct_TYP d;
    FillLightDescDefaults(d);
    return d;
}

// Reflection through the plane z = 0.
constexpr float kMirrorZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

} // namespace

TEST(FrameLights, DeviceLightFromDescription) {
    LightDescStruct_TYP d = Desc();
    d.light.Falloff = 3.0f;
    d.light.Attenuation0 = d.light.Attenuation1 = d.light.Attenuation2 = 0.0f;
    d.light.Theta = 1.0f;
    d.light.Phi = 0.5f;
    d.flareUsesSpecular = 0;
    const LightRecordStruct_TYP l = BuildDeviceLight(d, nullptr, 0.5f);
    EXPECT_EQ(l.Falloff, 1.0f);
    EXPECT_EQ(l.Attenuation0, 1.0f);    // all three zero: constant attenuation
    EXPECT_FLOAT_EQ(l.Theta, 0.45f);    // theta above phi becomes 0.9 phi
    EXPECT_FLOAT_EQ(l.Diffuse.r, 0.5f); // switched on: times the factor
    EXPECT_FLOAT_EQ(l.Ambient.g, 0.1f);
    EXPECT_EQ(l.Specular.r, 0.0f); // switched off
    EXPECT_EQ(l.Specular.a, 0.0f);

    // A spot light that dims its flare keeps its falloff; attenuation that is set stays.
    d = Desc();
    d.light.Type = 2;
    d.light.Falloff = 3.0f;
    d.spotFalloffDimsFlare = 1;
    const LightRecordStruct_TYP spot = BuildDeviceLight(d, nullptr, 1.0f);
    EXPECT_EQ(spot.Falloff, 3.0f);
    EXPECT_EQ(spot.Attenuation1, d.light.Attenuation1);
    EXPECT_EQ(spot.Theta, d.light.Theta);
}

// The intensity that scales the switched terms is the description's shadow weight times the light factor,
// the k that shadow baking uses for the same light: a light of weight 0.5 lights the frame as its bake does.
TEST(FrameLights, IntensityIsTheShadowWeightTimesTheFactor) {
    const struct {
        float weight, factor, diffuse;
    } cases[] = {{1.0f, 0.81f, 0.81f}, {0.5f, 1.0f, 0.5f}, {0.5f, 0.5f, 0.25f}, {0.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        LightDescStruct_TYP d = Desc();
        d.shadowWeight = c.weight;
        const LightRecordStruct_TYP l = BuildDeviceLight(d, nullptr, c.factor);
        EXPECT_FLOAT_EQ(l.Diffuse.r, c.diffuse) << c.weight << " x " << c.factor;
        EXPECT_FLOAT_EQ(l.Ambient.r, 0.2f * c.diffuse) << c.weight << " x " << c.factor;
    }
}

TEST(FrameLights, MirrorReflectsPositionAndDirection) {
    LightDescStruct_TYP d = Desc();
    d.light.Position[2] = 5.0f;
    d.light.Direction[0] = 0.0f;
    d.light.Direction[1] = 0.0f;
    d.light.Direction[2] = -2.0f; // not unit: the reflected direction is normalised
    const LightRecordStruct_TYP l = BuildDeviceLight(d, kMirrorZ, 1.0f);
    EXPECT_FLOAT_EQ(l.Position[2], -5.0f);
    EXPECT_FLOAT_EQ(l.Direction[2], 1.0f);

    LightRecordStruct_TYP head;
    const float dir[3] = {0, 0, -4};
    ASSERT_TRUE(BuildHeadlight(dir, kMirrorZ, &head));
    EXPECT_EQ(head.Type, 3u);
    EXPECT_FLOAT_EQ(head.Direction[2], 1.0f);
    EXPECT_EQ(head.Diffuse.r, 1.0f);
    // Eye on the target: no direction, no light.
    const float zero[3] = {0, 0, 0};
    EXPECT_FALSE(BuildHeadlight(zero, nullptr, &head));
}

TEST(FrameLights, LightPointLight) {
    const float color[4] = {1, 0.5f, 0, 1}, pos[3] = {1, 2, 3};
    const LightRecordStruct_TYP l = BuildLightPointLight(color, pos, 0.5f);
    EXPECT_EQ(l.Type, 1u);
    EXPECT_FLOAT_EQ(l.Diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(l.Specular.r, 0.5f);
    EXPECT_EQ(l.Ambient.r, 0.0f);
    EXPECT_EQ(l.Range, 10000.0f);
    EXPECT_EQ(l.Attenuation0, 1.0f);
    EXPECT_EQ(l.Position[2], 3.0f);
}

TEST(FrameLights, ClipPlaneMask) {
    struct Case {
        bool user, mirror;
        uint32_t extra, mask;
    } cases[] = {
        {false, false, 0, 0}, {true, false, 0, 1},   {false, true, 0, 2},
        {true, true, 1, 7},   {false, false, 2, 12}, {false, false, 40, 0xFFFFFFFCu}, // bits stop at 31
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipPlaneMask(c.user, c.mirror, c.extra), c.mask) << c.extra;
}

TEST(FrameLights, MirrorClassesByLevel) {
    struct Case {
        uint32_t classWord;
        bool levels[4]; // levels 0 to 3
    } cases[] = {
        {0x80000123u, {false, true, true, true}}, {0x5000, {false, true, true, true}},
        {0x13FFF, {false, true, true, true}},     {0x2000, {false, false, true, true}},
        {0x6001, {false, false, true, true}},     {0xA000, {false, false, false, true}},
        {0xF000, {false, false, false, true}},    {0x4000, {false, false, false, false}},
        {0x0, {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(MirrorClassAdmitted(c.classWord, level), c.levels[level])
                << std::hex << c.classWord << " " << level;
    EXPECT_FALSE(MirrorClassAdmitted(0x5000, 4));
    EXPECT_FALSE(MirrorClassAdmitted(0x5000, -1));
}
