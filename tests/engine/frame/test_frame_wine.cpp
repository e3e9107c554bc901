// Frames drawn by RenderScene on the real device, read back through the read-back callback.
#include <utility>
#include <vector>

#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"
#include "frame_env.h"
#include "frame_models.h"

using namespace ZTX;
using namespace frame_test;

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

constexpr uint32_t kSky = 0xFF3A6EA5; // the default background colour (58, 110, 165)

class FrameWine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
        ASSERT_NE(stage.buffer, nullptr);
        ASSERT_EQ(stage.buffer->parts.size(), 1u);
        ASSERT_NE(stage.view, nullptr);
    }
    Stage stage;
};

} // namespace

// A red cube seen face-on: the face shows the light's share of red, the clear colour surrounds it.
TEST_F(FrameWine, LitCubeShowsItsLitColourOnTheClearColour) {
    Model_* cube = MakeModel(Cube(), 1, 0, 0, 1);
    ASSERT_NE(cube, nullptr);
    Object_* object = nullptr;
    ASSERT_EQ(CreateObject(cube, &object, nullptr), S_OK);
    struct Case {
        float dir[3];
        uint32_t centre;
    } cases[] = {
        {{0, 0, -1}, 0xFFFF0000},  // along the view: full red
        {{0, -1, -1}, 0xFFB40000}, // 45 degrees: cos 45 x 255 = 180
        {{0, 0, 1}, 0xFF000000},   // from behind: unlit, no ambient
    };
    for (const Case& c : cases) {
        Light_* light = DirectionalLight(c.dir[0], c.dir[1], c.dir[2]);
        ASSERT_NE(light, nullptr);
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &object, 1, &light), S_OK);
        ASSERT_EQ(stage.captures, 1);
        ASSERT_EQ(stage.width, kWidth);
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), c.centre, 3) << std::hex << c.centre;
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2 + 20, kHeight / 2 - 20), c.centre, 3);
        EXPECT_PRED3(ColorMatch, stage.At(8, 8), kSky, 2);
        EXPECT_PRED3(ColorMatch, stage.At(kWidth - 8, kHeight - 8), kSky, 2);
        EXPECT_EQ(stage.params.lightsUsed, 1u);
        ReleaseLight(&light);
    }
    ReleaseObject(&object);
    cube->Release();
}

// Two half-transparent squares over an opaque one, handed over nearest first: the frame sorts them far to
// near, so the nearest colour lies on top.
TEST_F(FrameWine, TransparentObjectsBlendFarToNearOverOpaque) {
    // 40 pixels a unit at z = 0, 44 at z = 1, 50 at z = 2.
    Model_* green = MakeModel(Quad(0, 1.5f), 0, 1, 0, 1);   // 60 pixels each side of the centre
    Model_* red = MakeModel(Quad(1, 1.0f), 1, 0, 0, 0.5f);  // 44
    Model_* blue = MakeModel(Quad(2, 0.5f), 0, 0, 1, 0.5f); // 25
    ASSERT_TRUE(green && red && blue);
    Object_* objects[3] = {};
    ASSERT_EQ(CreateObject(blue, &objects[0], nullptr), S_OK);
    ASSERT_EQ(CreateObject(red, &objects[1], nullptr), S_OK);
    ASSERT_EQ(CreateObject(green, &objects[2], nullptr), S_OK);
    stage.params.headlight = 1; // no lights: the white headlight along the view
    EXPECT_EQ(RenderScene(&stage.params, 3, objects, 0, nullptr), S_OK);
    ASSERT_EQ(stage.captures, 1);
    EXPECT_EQ(stage.params.lightsUsed, 1u);
    // Centre: green, then red at half, then blue at half.
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), 0xFF404080, 4);
    // Outside the blue square, inside the red one.
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2 + 33, kHeight / 2), 0xFF808000, 4);
    // Green alone near its edge, sky beyond it.
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2 + 50, kHeight / 2), 0xFF00FF00, 3);
    EXPECT_PRED3(ColorMatch, stage.At(6, 6), kSky, 2);
    for (Object_*& o : objects)
        ReleaseObject(&o);
    for (Model_* m : {green, red, blue})
        m->Release();
}

// Faces turned away are drawn only with a two-sided material, then lit from their other side; a mirrored
// world matrix (negative determinant) turns the winding round and the drawing follows it.
TEST_F(FrameWine, BackFacesAndMirroredObjects) {
    Model_* single = MakeModel(Quad(0, 1), 1, 0, 0, 1);
    Model_* twoSided = MakeModel(Quad(0, 1), 1, 0, 0, 1, true);
    ASSERT_TRUE(single && twoSided);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float turned[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};  // half turn about y
    const float mirrored[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // x negated
    struct Case {
        const char* name;
        Model_* model;
        const float* matrix;
        uint32_t centre;
    } cases[] = {
        {"front", single, identity, 0xFFFF0000},
        {"back, single-sided", single, turned, kSky},
        {"back, two-sided", twoSided, turned, 0xFFFF0000},
        {"mirrored", single, mirrored, 0xFFFF0000},
    };
    stage.params.headlight = 1;
    for (const Case& c : cases) {
        Object_* o = nullptr;
        ASSERT_EQ(CreateObject(c.model, &o, c.matrix), S_OK);
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &o, 0, nullptr), S_OK);
        ASSERT_EQ(stage.captures, 1);
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), c.centre, 3) << c.name;
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2 - 25, kHeight / 2 + 25), c.centre, 3) << c.name;
        EXPECT_PRED3(ColorMatch, stage.At(6, 6), kSky, 2) << c.name;
        ReleaseObject(&o);
    }
    single->Release();
    twoSided->Release();
}

// Two half-transparent squares at the same distance keep the order of the call: the later one lies on top.
TEST_F(FrameWine, TransparentObjectsAtEqualDistanceKeepTheirOrder) {
    Model_* red = MakeModel(Quad(0, 1), 1, 0, 0, 0.5f);
    Model_* blue = MakeModel(Quad(0, 1), 0, 0, 1, 0.5f);
    ASSERT_TRUE(red && blue);
    Object_* objects[2] = {};
    ASSERT_EQ(CreateObject(red, &objects[0], nullptr), S_OK);
    ASSERT_EQ(CreateObject(blue, &objects[1], nullptr), S_OK);
    stage.params.headlight = 1;
    // Sky (58, 110, 165), red at half over it (156, 55, 82), blue at half over that (78, 27, 169); the other
    // way round blue first (29, 55, 210), then red (142, 27, 105).
    const uint32_t redThenBlue = 0xFF4E1BA9, blueThenRed = 0xFF8E1B69;
    EXPECT_EQ(RenderScene(&stage.params, 2, objects, 0, nullptr), S_OK);
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), redThenBlue, 4);
    std::swap(objects[0], objects[1]);
    EXPECT_EQ(RenderScene(&stage.params, 2, objects, 0, nullptr), S_OK);
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), blueThenRed, 4);
    for (Object_*& o : objects)
        ReleaseObject(&o);
    red->Release();
    blue->Release();
}

// The user clip plane (keep x >= 0) cuts every object but one that is exempt from it; the objects drawn
// after the exempt one are cut again.
TEST_F(FrameWine, UserClipPlaneSparesExemptObjects) {
    Model_* green = MakeModel(Quad(0, 0.6f), 0, 1, 0, 1);
    Model_* red = MakeModel(Quad(0, 0.6f), 1, 0, 0, 1);
    ASSERT_TRUE(green && red);
    const float top[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.7f, 0, 1};
    const float bottom[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.7f, 0, 1};
    Object_* objects[2] = {};
    ASSERT_EQ(CreateObject(green, &objects[0], top), S_OK);
    ASSERT_EQ(CreateObject(red, &objects[1], bottom), S_OK);
    objects[0]->unclipped = 1;
    float plane[4] = {1, 0, 0, 0};
    stage.params.userClipPlane = plane;
    stage.params.headlight = 1;
    EXPECT_EQ(RenderScene(&stage.params, 2, objects, 0, nullptr), S_OK);
    // 40 pixels a unit: the squares span 24 pixels each side of x = 0, 4 to 52 pixels above and below.
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_PRED3(ColorMatch, stage.At(cx - 14, cy - 28), 0xFF00FF00, 3); // exempt: both halves
    EXPECT_PRED3(ColorMatch, stage.At(cx + 14, cy - 28), 0xFF00FF00, 3);
    EXPECT_PRED3(ColorMatch, stage.At(cx - 14, cy + 28), kSky, 2); // cut away
    EXPECT_PRED3(ColorMatch, stage.At(cx + 14, cy + 28), 0xFFFF0000, 3);
    for (Object_*& o : objects)
        ReleaseObject(&o);
    green->Release();
    red->Release();
}

// A mask object writes the stencil where it lies; subsets of the masked class words are drawn only outside
// it. The class word is compared whole: 0x2001 is not a masked class.
TEST_F(FrameWine, MaskObjectsHideSubsetsOfTheMaskedClassWords) {
    Model_* mask = MakeModel(Quad(1, 1.0f), 1, 1, 1, 1);
    ASSERT_NE(mask, nullptr);
    Object_* maskObject = nullptr;
    ASSERT_EQ(CreateObject(mask, &maskObject, nullptr), S_OK);
    quilVector<Object_*> masks;
    masks.PushBack(maskObject);
    const struct {
        uint32_t classWord;
        bool hidden;
    } cases[] = {{0x2000, true}, {0xD000, true}, {0x2001, false}, {0x3000, false}};
    for (const auto& c : cases) {
        Model_* red = MakeModel(Quad(0, 1.5f), 1, 0, 0, 1); // 60 pixels each side of the centre
        ASSERT_NE(red, nullptr);
        red->subsets[0].materialClass = c.classWord;
        Object_* object = nullptr;
        ASSERT_EQ(CreateObject(red, &object, nullptr), S_OK);
        stage.params.headlight = 1;
        stage.params.maskObjects = &masks;
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &object, 0, nullptr), S_OK);
        stage.params.maskObjects = nullptr;
        ASSERT_EQ(stage.captures, 1);
        // Inside the mask (44 pixels each side at z = 1) and outside it, inside the red square.
        const uint32_t inside = stage.At(kWidth / 2, kHeight / 2);
        EXPECT_EQ(ColorMatch(inside, 0xFFFF0000, 3), !c.hidden) << std::hex << c.classWord << " " << inside;
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2 + 52, kHeight / 2), 0xFFFF0000, 3)
            << std::hex << c.classWord;
        ReleaseObject(&object);
        red->Release();
    }
    ReleaseObject(&maskObject);
    mask->Release();
}

// A white material with a green base texture: green where the mode shows textures, white where it shows
// colours only.
TEST_F(FrameWine, BaseTextureOnlyInTexturedModes) {
    const uint32_t texels[16] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00,
                                 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00,
                                 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    Texture_* texture = nullptr;
    ASSERT_EQ(CreateTextureFromPixels(texels, nullptr, 4, 4, nullptr, &texture), S_OK);
    D3DMATERIAL9 colors{};
    colors.Diffuse = {1, 1, 1, 1};
    auto* material =
        new Material_(&colors, texture, nullptr, nullptr, true, false, false, 1, 1, false, false);
    Model_* model = MakeModel(Quad(0, 1), material);
    ASSERT_NE(model, nullptr);
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(model, &o, nullptr), S_OK);
    stage.params.headlight = 1;
    const struct { uint32_t mode, centre; } cases[] = {{0, 0xFF00FF00}, {1, 0xFFFFFFFF}, {0x103, 0xFF00FF00}};
    for (const auto& c : cases) {
        stage.params.displayMode = c.mode;
        stage.params.fillColor = 0xFFFFFFFF;
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &o, 0, nullptr), S_OK);
        ASSERT_EQ(stage.captures, 1);
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), c.centre, 3) << c.mode;
    }
    ReleaseObject(&o);
    model->Release();
    ReleaseTexture(&texture);
}

// A planar subset whose plane has the eye behind it is not drawn when single-sided, even though its faces
// look at the eye; a two-sided one is drawn.
TEST_F(FrameWine, PlanarSubsetSeenFromBehindItsPlane) {
    SubsetReflectionStruct_TYP behind{};
    behind.plane[2] = -1.0f; // -z >= 0: the eye at z = 10 lies behind
    behind.planar = 1;
    stage.params.headlight = 1;
    for (const bool twoSided : {false, true}) {
        Model_* model = MakeModel(Quad(0, 1), 1, 0, 0, 1, twoSided);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->SetSubsetReflection(0, 0, &behind), S_OK);
        Object_* o = nullptr;
        ASSERT_EQ(CreateObject(model, &o, nullptr), S_OK);
        EXPECT_EQ(RenderScene(&stage.params, 1, &o, 0, nullptr), S_OK);
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), twoSided ? 0xFFFF0000 : kSky, 3)
            << twoSided;
        ReleaseObject(&o);
        model->Release();
    }
}

// A subset of line segments only: 240 horizontal lines half a pixel apart fill a band in the lit colour.
TEST_F(FrameWine, LineSegmentsOfASubset) {
    std::vector<ModelVertexStruct_TYP> lines;
    for (int i = 0; i < 240; ++i)
        for (float x : {-1.0f, 1.0f}) {
            ModelVertexStruct_TYP v{};
            v.position[0] = x;
            v.position[1] = -0.75f + 0.00625f * float(i); // 40 pixels a unit: y within +-30 pixels
            v.normal[2] = 1.0f;
            lines.push_back(v);
        }
    Material_* mat = nullptr;
    ASSERT_EQ(CreateMaterialFromColor(0, 1, 0, 1, &mat), S_OK);
    SubsetStruct_TYP s = MakeEmptySubset();
    s.lineCount = 240;
    s.material = mat;
    HRESULT hr = E_FAIL;
    auto* model = new Model_(nullptr, 0, nullptr, 0, lines.data(), uint32_t(lines.size()), &s, 1, nullptr,
                             nullptr, &hr, 0, 0, nullptr, 1, 1);
    LoadedPart_* p = mat;
    ReleaseLoadedPart(&p);
    ASSERT_EQ(hr, S_OK);
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(model, &o, nullptr), S_OK);
    stage.params.headlight = 1;
    EXPECT_EQ(RenderScene(&stage.params, 1, &o, 0, nullptr), S_OK);
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), 0xFF00FF00, 3);
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2 + 20, kHeight / 2 + 15), 0xFF00FF00, 3);
    EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, 8), kSky, 2);  // above the band
    EXPECT_PRED3(ColorMatch, stage.At(8, kHeight / 2), kSky, 2); // left of the lines' ends
    ReleaseObject(&o);
    model->Release();
}

TEST_F(FrameWine, RefusesMissingBackBufferOrView) {
    RenderParamsStruct_TYP p = stage.params;
    p.view = nullptr;
    EXPECT_EQ(RenderScene(&p, 0, nullptr, 0, nullptr), E_INVALIDARG);
    p = stage.params;
    p.backBuffer = nullptr;
    EXPECT_EQ(RenderScene(&p, 0, nullptr, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(RenderScene(nullptr, 0, nullptr, 0, nullptr), E_INVALIDARG);
}

// Shadow depth (mode 3): the first light is the shadow light. A subset lit by its object's own light casts
// no shadow from it and is left out; from another light, or without the subset's byte, it is drawn (black
// on the white clear: the mode keeps only the ambient share, and the global ambient is 0).
TEST_F(FrameWine, ShadowDepthLeavesOutSubsetsLitByTheOwnerLight) {
    Model_* model = MakeModel(Quad(0, 1), 1, 0, 0, 1);
    ASSERT_NE(model, nullptr);
    Light_* owner = DirectionalLight(0, 0, -1);
    Light_* other = DirectionalLight(0, 0, -1);
    ASSERT_TRUE(owner && other);
    Object_* o = nullptr;
    ASSERT_EQ(CreateObject(model, &o, nullptr), S_OK);
    owner->AddRef(); // the object holds its owner light
    o->ownerLight = owner;
    stage.params.displayMode = kModeShadowDepth;
    stage.params.shadowStrength = 1.0f;
    const struct {
        uint8_t ownLight;
        Light_* shadowLight;
        uint32_t centre;
    } cases[] = {{1, owner, 0xFFFFFFFF}, {1, other, 0xFF000000}, {0, owner, 0xFF000000}};
    for (const auto& c : cases) {
        model->subsets[0].ownLight = c.ownLight;
        Light_* lights[1] = {c.shadowLight};
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &o, 1, lights), S_OK);
        ASSERT_EQ(stage.captures, 1);
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2, kHeight / 2), c.centre, 3) << int(c.ownLight);
        EXPECT_PRED3(ColorMatch, stage.At(6, 6), 0xFFFFFFFF, 2);
    }
    ReleaseObject(&o);
    ReleaseLight(&owner);
    ReleaseLight(&other);
    model->Release();
}

// A box over a white ground square, lit from above at a slant: with planar shadows asked for, its shadow
// on the ground plane (just above it, so that the two do not fight for depth) darkens the ground's lit
// colour, by half for each of the two flattened faces (two-sided) over each point; without, the ground is
// lit there.
TEST_F(FrameWine, PlanarShadowsDarkenTheGroundUnderTheirObject) {
    Model_* ground = MakeModel(Quad(0, 2), 1, 1, 1, 1);
    Model_* box = MakeModel(Cube(), 1, 0, 0, 1);
    ASSERT_TRUE(ground && box);
    Light_* light = DirectionalLight(0.5f, 0, -1);
    ASSERT_NE(light, nullptr);
    const float above[16] = {0.5f, 0, 0,    0, 0, 0.5f, 0, 0,
                             0,    0, 0.5f, 0, 0, 0,    2, 1}; // x, y within 0.5, z 1.5 to 2.5
    Object_* objects[2] = {};
    ASSERT_EQ(CreateObject(ground, &objects[0], nullptr), S_OK);
    ASSERT_EQ(CreateObject(box, &objects[1], above), S_OK);
    light->AddRef(); // the object holds its shadow lights
    objects[1]->planarShadowLights.push_back(light);
    objects[1]->planarShadowPlanes = {0, 0, 1, -0.01f};
    // The shadow falls 0.5 x height along +x: x from 0.25 to 1.75 on the ground, 40 pixels a unit.
    const int x = kWidth / 2 + 56, y = kHeight / 2;
    const uint32_t lit = 0xFFE4E4E4; // 255 / sqrt(1.25)
    for (const uint8_t on : {0, 1}) {
        stage.params.planarShadows = on;
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 2, objects, 1, &light), S_OK);
        ASSERT_EQ(stage.captures, 1);
        EXPECT_PRED3(ColorMatch, stage.At(x, y), on ? 0xFF393939 : lit, 4) << int(on);
        EXPECT_PRED3(ColorMatch, stage.At(kWidth / 2 - 50, y), lit, 4) << int(on); // no shadow there
    }
    for (Object_*& o : objects)
        ReleaseObject(&o);
    ReleaseLight(&light);
    ground->Release();
    box->Release();
}
