// Where a light's flare and glow sprites go, their sizes, colours and fading, without a device.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/view/view.h"
#include "engine/scene/light/lens_flare.h"

using namespace ZTX;
using namespace ZTX::smath;

namespace {

// Checks the flare and glow sprites computed for a light, using plain descriptions of light and
// view and no device. WhiteLight and ViewAt supply the inputs, and a test changes the fields it is
// about. Flare first asks FlareLightFor whether the light shows at all, given its direction and an
// optional mirror plane, and then has LensFlareSprites place the elements. Glows take the same
// first step but go on to GlowSprite, which also needs the view-projection matrix and its inverse.
LightDescStruct_TYP WhiteLight(uint32_t type, uint32_t flareType) {
    LightDescStruct_TYP d;
    FillLightDescDefaults(d);
    d.light.Type = type;
    d.light.Diffuse = {1, 1, 1, 1};
    d.light.Specular = {0, 0, 0, 1};
    d.light.Ambient = {0, 0, 0, 1};
    d.flareType = flareType;
    return d;
}

// Looking down -z from 10 above the target, through a window 4 wide.
ViewDescStruct_TYP ViewAt(Vec3 target) {
    // The eye keeps its distance of 10 for any target, and the expected positions below rely on
    // that and on the width of 4.
    ViewDescStruct_TYP v{};
    Store3({target.x, target.y, target.z + 10}, v.eye);
    Store3(target, v.target);
    v.up[1] = 1;
    v.left = -2;
    v.right = 2;
    v.top = 1.5f;
    v.bottom = -1.5f;
    v.nearPlane = 1;
    v.farPlane = 100;
    return v;
}

// An empty result can mean that the light was rejected or that its flare type has no elements. A
// null mirror means that no plane is involved.
std::vector<FacingSprite> Flare(const LightDescStruct_TYP& desc, Vec3 p, Vec3 d,
                                const ViewDescStruct_TYP& view, const float* mirror = nullptr) {
    FlareLight light;
    float pos[3], dir[3];
    Store3(p, pos);
    Store3(d, dir);
    if (!FlareLightFor(desc, pos, dir, mirror, &light))
        return {};
    return LensFlareSprites(desc, light, view);
}

} // namespace

// With the light 0.04 right of the target, the flare axis V x (L x V) / width is one unit along x.
TEST(LensFlare, TypeTwoSitsAlongTheAxisThroughTheTargetWhereverTheTargetIs) {
    // The view vector is 10 long, so the axis is 0.04 * 10 * 10 / 4 = 1 and the sprites' offsets
    // of -1.3 and 0.2 can be read directly. The second target shows that they are measured from
    // the target and not from the origin.
    const LightDescStruct_TYP desc = WhiteLight(1, 2);
    for (const Vec3 target : {Vec3{0, 0, 0}, Vec3{5, 3, -2}}) {
        const std::vector<FacingSprite> s =
            Flare(desc, Add(target, {0.04f, 0, 0}), {0, 0, -1}, ViewAt(target));
        ASSERT_EQ(s.size(), 2u);
        EXPECT_NEAR(s[0].centre[0], target.x - 1.3f, 1e-4f);
        EXPECT_NEAR(s[0].centre[1], target.y, 1e-4f);
        EXPECT_NEAR(s[1].centre[0], target.x + 0.2f, 1e-4f);
        EXPECT_FLOAT_EQ(s[0].size, 2 * desc.flareSize);
        EXPECT_FLOAT_EQ(s[1].size, desc.flareSize);
        EXPECT_EQ(s[0].texture, 0u);
        EXPECT_EQ(s[1].texture, 2u);
        // Alpha 31/255 and 47/255 of the flare intensity 0.5; white light keeps the elements' white.
        EXPECT_EQ(s[0].color, 0x10FFFFFFu);
        EXPECT_EQ(s[1].color, 0x18FFFFFFu);
    }
}

TEST(LensFlare, ElementColoursTakeTheLightsColourScaledToItsBrightestChannel) {
    LightDescStruct_TYP desc = WhiteLight(1, 3);
    desc.light.Diffuse = {0.5f, 0.25f, 0, 1};
    desc.flareIntensity = 1.0f;
    const std::vector<FacingSprite> s = Flare(desc, {0.04f, 0, 0}, {0, 0, -1}, ViewAt({0, 0, 0}));
    ASSERT_EQ(s.size(), 4u);
    // Light colour (1, 0.5, 0) over the elements' (255, 255, 255), (255, 31, 31), (255, 255, 255), (31, 31,
    // 255).
    EXPECT_EQ(s[0].color, 0x1FFF8000u);
    EXPECT_EQ(s[1].color, 0x2FFF1000u);
    EXPECT_EQ(s[2].color, 0x2FFF8000u);
    EXPECT_EQ(s[3].color, 0x2F1F1000u);
    const uint32_t textures[4] = {0, 1, 2, 1};
    const float sizes[4] = {2.0f, 1.0f, 0.5f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].texture, textures[i]);
        EXPECT_FLOAT_EQ(s[i].size, sizes[i] * desc.flareSize);
    }
    uint32_t n = 0;
    ASSERT_NE(FlareElements(4, &n), nullptr);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(FlareElements(5, &n), nullptr);
    // The count was 6 after the call before, so the zero shows that an unknown type resets it.
    EXPECT_EQ(n, 0u);
}

TEST(LensFlare, LightsThatShowNothingDrawNoFlare) {
    const ViewDescStruct_TYP view = ViewAt({0, 0, 0});
    const float mirrorAboveTheLight[4] = {0, 0, -1, 1}; // z = 1, its front side below
    // The direction (0.1, 0, -1) used with this plane points away from the viewer; mirrored in z
    // it becomes (0.1, 0, 1), which the case without a mirror also shows.
    const float mirrorFarAway[4] = {0, 0, 1, 100};      // z = -100, its front side above
    // The viewer lies along +z from the origin, so a spot direction (0, sin a, cos a) is seen at
    // the angle a off its axis. With the default cones, 30 degrees still shows a flare and 50 does
    // not.
    struct Case {
        const char* what;
        LightDescStruct_TYP desc;
        Vec3 position, direction;
        const float* mirror;
        size_t sprites;
    } cases[] = {
        {"a point light", WhiteLight(1, 2), {0.04f, 0, 0}, {0, 0, -1}, nullptr, 2},
        {"no flare colour", WhiteLight(1, 2), {0.04f, 0, 0}, {0, 0, -1}, nullptr, 0},
        {"black", WhiteLight(1, 2), {0.04f, 0, 0}, {0, 0, -1}, nullptr, 0},
        {"flare type 1", WhiteLight(1, 1), {0.04f, 0, 0}, {0, 0, -1}, nullptr, 0},
        {"directional toward the viewer", WhiteLight(3, 2), {}, {0.1f, 0, 1}, nullptr, 2},
        {"directional away from the viewer", WhiteLight(3, 2), {}, {0, 0, -1}, nullptr, 0},
        {"spot seen 30 degrees off its axis",
         WhiteLight(2, 2),
         {0, 0, 0},
         {0, std::sin(0.5236f), std::cos(0.5236f)},
         nullptr,
         2},
        {"spot seen 50 degrees off its axis",
         WhiteLight(2, 2),
         {0, 0, 0},
         {0, std::sin(0.8727f), std::cos(0.8727f)},
         nullptr,
         0},
        {"point light behind the mirror",
         WhiteLight(1, 2),
         {0.04f, 0, 2},
         {0, 0, -1},
         mirrorAboveTheLight,
         0},
        {"point light before the mirror",
         WhiteLight(1, 2),
         {0.04f, 0, 0},
         {0, 0, -1},
         mirrorAboveTheLight,
         2},
        // Only the mirror's orientation decides for a direction, not its distance from the origin.
        {"directional light in front of a far mirror", WhiteLight(3, 2), {}, {0.1f, 0, -1}, mirrorFarAway, 2},
    };
    // These two changes find their cases by index, so a row added above them has to move the
    // numbers too. With all three sources off, the flare has no colour to take.
    cases[1].desc.flareUsesDiffuse = cases[1].desc.flareUsesSpecular = cases[1].desc.flareUsesAmbient = 0;
    // Specular and ambient are already black in WhiteLight, so this leaves no light at all.
    cases[2].desc.light.Diffuse = {0, 0, 0, 1};
    for (const Case& c : cases)
        EXPECT_EQ(Flare(c.desc, c.position, c.direction, view, c.mirror).size(), c.sprites) << c.what;
}

TEST(LensFlare, SpotLightsFadeBetweenTheirConesWhenAsked) {
    LightDescStruct_TYP desc = WhiteLight(2, 2);
    desc.flareIntensity = 1.0f;
    desc.light.Theta = 0.4f; // cones of 0.2 and 0.8 radians half angle
    desc.light.Phi = 1.6f;
    // The fade is (0.8 - 0.5) / 0.6 = 0.5.
    const float off = 0.5f; // 0.3 into the band of 0.6
    const Vec3 dir{0, std::sin(off), std::cos(off)};
    const ViewDescStruct_TYP view = ViewAt({0, 0, 0});
    const std::vector<FacingSprite> plain = Flare(desc, {0, 0, 0}, dir, view);
    desc.spotFalloffDimsFlare = 1;
    const std::vector<FacingSprite> dimmed = Flare(desc, {0, 0, 0}, dir, view);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(dimmed.size(), 2u);
    const float k = std::cos(off);
    // The cosine of the angle dims the flare even without the falloff: 31 * 0.878 is about 27.
    // With the falloff the alpha is halved again, to about 14.
    EXPECT_EQ(plain[0].color >> 24, ChannelByte(31.0f / 255 * k));
    EXPECT_EQ(dimmed[0].color >> 24, ChannelByte(31.0f / 255 * k * 0.5f));
}

TEST(LensFlare, GlowsSitAtTheLightOrOnTheFarPlane) {
    // Flare type 1 draws no flare elements, yet the light still passes FlareLightFor and can glow.
    LightDescStruct_TYP desc = WhiteLight(1, 1);
    desc.glowType = 4;
    desc.glowSize = 2;
    const ViewDescStruct_TYP view = ViewAt({0, 0, 0});
    // The matrices have to come from the same view that is passed to GlowSprite.
    View_ camera(view);
    Mat4 vp{}, ivp{};
    ASSERT_EQ(camera.GetViewProjectionMatrix(&vp.m[0][0]), 0);
    ASSERT_EQ(camera.GetInverseViewProjectionMatrix(&ivp.m[0][0]), 0);
    FlareLight light;
    const float p[3] = {1, 2, 3}, down[3] = {0, 0, -1};
    ASSERT_TRUE(FlareLightFor(desc, p, down, nullptr, &light));
    FacingSprite s;
    ASSERT_TRUE(GlowSprite(desc, light, view, vp, ivp, &s));
    EXPECT_FLOAT_EQ(s.centre[2], 3);
    EXPECT_FLOAT_EQ(s.size, 2);
    EXPECT_EQ(s.texture, 2u);
    EXPECT_EQ(s.color, 0x80FFFFFFu); // glow intensity 0.5
    desc.glowType = 1;
    EXPECT_FALSE(GlowSprite(desc, light, view, vp, ivp, &s));
    // A directional light shining back at the viewer glows where its direction meets the far plane.
    desc = WhiteLight(3, 1);
    desc.glowType = 2;
    const float up[3] = {0, 0, 1};
    ASSERT_TRUE(FlareLightFor(desc, p, up, nullptr, &light));
    ASSERT_TRUE(GlowSprite(desc, light, view, vp, ivp, &s));
    // Depth 1 is the far plane in Direct3D, so the glow sits just in front of it.
    EXPECT_NEAR(TransformCoord(Load3(s.centre), vp).z, 0.9999f, 1e-4f);
    // The position p has x = 1, so a centre at x = 0 shows that a directional light's position
    // plays no part.
    EXPECT_NEAR(s.centre[0], 0, 1e-2f);
    EXPECT_FLOAT_EQ(s.size, 100.0f / 4);
    const float away[3] = {0, 0, -1};
    ASSERT_TRUE(FlareLightFor(desc, p, away, nullptr, &light));
    EXPECT_FALSE(GlowSprite(desc, light, view, vp, ivp, &s));
}
