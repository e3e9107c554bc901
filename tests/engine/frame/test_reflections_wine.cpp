// Frames with reflections drawn by RenderScene: a red box in front of a blue mirror plate shows in the plate
// where its reflection falls, blended with the plate's own colour; two parallel plates reflect in two groups,
// each its own box; a semi-transparent plate mixes in what lies behind it. Every material glows in its own
// colour (emissive only), so that the reflected faces, turned away from the light, show it too.
#include <vector>

#include "engine/frame/frame_renderer.h"
#include "engine/scene/object/object.h"
#include "frame_env.h"
#include "frame_models.h"

using namespace ZTX;
using namespace frame_test;

namespace {

constexpr uint32_t kSky = 0xFF3A6EA5;
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
constexpr int kCx = kWidth / 2, kCy = kHeight / 2;

class ReflectionsWine : public PlacedFrameTest {
  protected:
    void SetUp() override {
        PlacedFrameTest::SetUp();
        stage.params.headlight = 1;
        stage.params.reflectionLevel = 3;
        stage.params.reflectivityThreshold = 0.05f;
    }
    void TearDown() override {
        PlacedFrameTest::TearDown();
        if (translucentChanged)
            ExchangeTranslucentMirrorOption(&translucentBefore);
    }
    static Material_* Glowing(uint32_t argb, float alpha = 1.0f) {
        Material_* m = nullptr;
        if (CreateMaterialFromColor(0, 0, 0, alpha, &m) != S_OK)
            return nullptr;
        m->colors.Emissive = {float((argb >> 16) & 0xFF) / 255, float((argb >> 8) & 0xFF) / 255,
                              float(argb & 0xFF) / 255, 1};
        return m;
    }
    // A square mirror facing +z at (x, 0, z) of half size h, reflecting half of what it shows.
    void Mirror(float x, float z, float h, float alpha = 1.0f) {
        Material_* m = Glowing(kBlue, alpha);
        ASSERT_NE(m, nullptr);
        m->flags |= kMatFlagMirror;
        m->mirrorReflectivity = 0.5f;
        Model_* plate = MakeModel(Quad(0, h), m);
        ASSERT_NE(plate, nullptr);
        SubsetReflectionStruct_TYP r{};
        r.plane[2] = r.mirrorPlane[2] = 1.0f;
        r.mirror = 1;
        ASSERT_EQ(plate->SetSubsetReflection(0, 0x5000, &r), S_OK);
        Place(plate, x, 0, z, 1);
    }
    // A glowing box of half size 0.4 at (x, 0, z).
    void Box(uint32_t argb, float x, float z) { Place(MakeModel(Cube(), Glowing(argb)), x, 0, z, 0.4f); }
    void Draw(uint32_t mode) {
        PlacedFrameTest::Draw(mode);
        EXPECT_EQ(stage.params.displayMode, mode); // given back
    }
    void ExpectAt(int x, int y, uint32_t color, int tolerance = 4) const {
        EXPECT_PRED3(ColorMatch, stage.At(x, y), color, tolerance) << "at " << x << "," << y;
    }
    void AllowTranslucentMirrors() {
        translucentBefore = 1;
        ExchangeTranslucentMirrorOption(&translucentBefore);
        translucentChanged = true;
    }

    uint8_t translucentBefore = 0;
    bool translucentChanged = false;
};

// Half the plate's blue over what the mirror shows.
uint32_t OverBlue(uint32_t shown) {
    const uint32_t r = ((shown >> 16) & 0xFF) / 2, g = ((shown >> 8) & 0xFF) / 2,
                   b = (0xFF + (shown & 0xFF)) / 2;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// a x share + b x the rest, per channel.
uint32_t Mix(uint32_t a, uint32_t b, float share) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const float c = share * float((a >> shift) & 0xFF) + (1 - share) * float((b >> shift) & 0xFF);
        out |= uint32_t(c + 0.5f) << shift;
    }
    return out;
}

} // namespace

// The box at x = -1 in front of the plate: its reflection lies 19 to 44 pixels left of the centre, the box
// itself from 36 pixels leftwards.
TEST_F(ReflectionsWine, MirrorShowsTheReflectionWhereItFalls) {
    Mirror(0, 0, 1.8f);
    Box(kRed, -1, 3);
    Draw(kModeFlagReflections);
    ExpectAt(kCx - 27, kCy, OverBlue(kRed));
    ExpectAt(kCx + 30, kCy, OverBlue(kSky));
    ExpectAt(kCx - 60, kCy, kRed);
    // Without the reflections flag the plate is plain.
    Draw(0);
    ExpectAt(kCx - 27, kCy, kBlue);
    ExpectAt(kCx + 30, kCy, kBlue);
    // Counting draws nothing and finds one group.
    uint32_t groups = 99;
    stage.params.mirrorGroupCount = &groups;
    stage.params.displayMode = kModeFlagReflections;
    stage.captures = 0;
    EXPECT_EQ(RenderScene(&stage.params, uint32_t(objects.size()), objects.data(), 0, nullptr), S_OK);
    EXPECT_EQ(stage.captures, 0);
    EXPECT_EQ(groups, 1u);
    stage.params.mirrorGroupCount = nullptr;
}

// Two parallel plates half a unit apart are two groups: each shows its own box, in its own place.
TEST_F(ReflectionsWine, TwoGroupsEachReflectTheirOwnBox) {
    Mirror(-1, 0, 1);        // x from -2 to 0
    Mirror(1.05f, -0.5f, 1); // x from 0.05 to 2.05, behind the first
    Box(kRed, -1, 3);
    Box(0xFF00FF00, 1, 3);
    uint32_t groups = 0;
    stage.params.mirrorGroupCount = &groups;
    stage.params.displayMode = kModeFlagReflections;
    RenderScene(&stage.params, uint32_t(objects.size()), objects.data(), 0, nullptr);
    stage.params.mirrorGroupCount = nullptr;
    EXPECT_EQ(groups, 2u);
    Draw(kModeFlagReflections);
    ExpectAt(kCx - 27, kCy, OverBlue(kRed));
    ExpectAt(kCx + 26, kCy, OverBlue(0xFF00FF00));
    ExpectAt(kCx - 10, kCy + 25, OverBlue(kSky));
    ExpectAt(kCx + 10, kCy + 25, OverBlue(kSky));
}

// A semi-transparent plate (alpha 0.5): the part's picture of the scene, taken with the plate as a plain
// half-transparent surface (so a quarter of what lay there shows through: alpha 0.75 in the picture), lies
// over the composite, where the plate reflects as an opaque mirror would.
TEST_F(ReflectionsWine, SemiTransparentMirrorMixesWhatLiesBehind) {
    AllowTranslucentMirrors();
    Mirror(0, 0, 1.8f, 0.5f);
    Box(kRed, -1, 3);
    const uint32_t green = 0xFF00FF00;
    Box(green, 0.8f, -2); // behind the plate: 13 to 40 pixels right of the centre
    Draw(kModeFlagReflections);
    // The reflected box: the picture shows the plate over the sky, the composite the plate over the box.
    ExpectAt(kCx - 27, kCy, Mix(OverBlue(kSky), OverBlue(kRed), 0.75f));
    // The box behind: in the picture through the plate, hidden by the mirror in the composite.
    ExpectAt(kCx + 22, kCy, Mix(OverBlue(green), OverBlue(kSky), 0.75f));
    ExpectAt(kCx - 60, kCy, kRed);
    ExpectAt(4, 4, kSky, 3);
}
