// Backgrounds drawn by RenderScene, read back: the colour clear, the sky and ground of the dome, the sky box,
// the panorama in the direction the camera looks, the backdrop and the overlay image over the scene.
#include <vector>

#include "engine/frame/background/background.h"
#include "engine/frame/frame_renderer.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/object/object.h"
#include "frame_env.h"
#include "frame_models.h"

using namespace ZTX;
using namespace frame_test;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kMagenta = 0xFFFF00FF;
constexpr int kCx = kWidth / 2, kCy = kHeight / 2;

void SetRgb(float c[4], uint32_t argb) {
    c[0] = float((argb >> 16) & 0xFF) / 255.0f;
    c[1] = float((argb >> 8) & 0xFF) / 255.0f;
    c[2] = float(argb & 0xFF) / 255.0f;
    c[3] = 1.0f;
}

class BackgroundWine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
        ASSERT_NE(stage.buffer, nullptr);
        stage.params.headlight = 1;
        SetBackgroundDescDefaults(&desc);
    }
    void TearDown() override {
        ReleaseBackground(&stage.params.background);
        for (Object_*& o : objects)
            ReleaseObject(&o);
        for (Model_* m : models)
            m->Release();
        for (Texture_*& t : textures)
            ReleaseTexture(&t);
    }
    Texture_* Solid(uint32_t argb, uint32_t w = 4, uint32_t h = 4) {
        std::vector<uint32_t> pixels(size_t(w) * h, argb);
        Texture_* t = nullptr;
        EXPECT_EQ(CreateTextureFromPixels(pixels.data(), nullptr, w, h, nullptr, &t), S_OK);
        textures.push_back(t);
        return t;
    }
    void AddCube(uint32_t argb) {
        Model_* m = MakeModel(Cube(), float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                              float(argb & 0xFF) / 255.0f, 1);
        ASSERT_NE(m, nullptr);
        models.push_back(m);
        Object_* o = nullptr;
        ASSERT_EQ(CreateObject(m, &o, nullptr), S_OK);
        objects.push_back(o);
    }
    // Looks from the origin along the direction, z up (or y up when looking along z).
    void Look(float x, float y, float z) {
        const float eye[3] = {0, 0, 0}, target[3] = {x, y, z};
        const float up[3] = {0, z != 0 ? 1.0f : 0.0f, z != 0 ? 0.0f : 1.0f};
        ASSERT_EQ(SetViewEyeAtUp(stage.view, eye, target, up), S_OK);
    }
    // Makes the background from the record (through a new background) and draws one frame.
    void Draw(Texture_** list = nullptr, uint32_t count = 0) {
        desc.textures = list;
        desc.textureCount = count;
        ReleaseBackground(&stage.params.background);
        ASSERT_EQ(CreateBackground(&desc, &stage.params.background), S_OK);
        ASSERT_NE(stage.params.background, nullptr);
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, uint32_t(objects.size()), objects.data(), 0, nullptr), S_OK);
        ASSERT_EQ(stage.captures, 1);
    }
    void ExpectAt(int x, int y, uint32_t color, int tolerance = 3) const {
        EXPECT_PRED3(ColorMatch, stage.At(x, y), color, tolerance) << "at " << x << "," << y;
    }

    Stage stage;
    BackgroundDescStruct_TYP desc{};
    std::vector<Model_*> models;
    std::vector<Object_*> objects;
    std::vector<Texture_*> textures;
};

} // namespace

// Mode 0 clears to colour 1 around the model; so does a mode the background does not know, which builds no
// geometry (it would otherwise leave whatever the buffer held).
TEST_F(BackgroundWine, ColourModeClearsAroundTheModel) {
    AddCube(kRed);
    SetRgb(desc.color1, kMagenta);
    for (uint32_t mode : {0u, 1000u, 77u}) {
        desc.mode = mode;
        Draw();
        ExpectAt(kCx, kCy, kRed);
        for (const auto& [x, y] : {std::pair{6, 6}, std::pair{kWidth - 6, 6}, std::pair{6, kHeight - 6},
                                   std::pair{kWidth - 6, kHeight - 6}})
            ExpectAt(x, y, kMagenta, 2);
    }
}

// The gradient dome seen level: the sky above the horizon, the ground below, behind the model.
TEST_F(BackgroundWine, DomeShowsSkyAboveAndGroundBelow) {
    const uint32_t sky = 0xFF2040C0, ground = 0xFF30A010;
    SetRgb(desc.color1, sky);
    SetRgb(desc.color2, sky);
    SetRgb(desc.color3, ground);
    SetRgb(desc.color4, ground);
    Look(1, 0, 0);
    for (uint32_t mode : {1u, 1001u}) {
        desc.mode = mode;
        Draw();
        for (int x : {8, kCx, kWidth - 8}) {
            ExpectAt(x, 12, sky);
            ExpectAt(x, kCy - 20, sky);
            ExpectAt(x, kCy + 20, ground);
            ExpectAt(x, kHeight - 12, ground);
        }
    }
}

// A sky box with one texture: face 0 (+x) shows it, the faces without a texture colour 1 (not white, and
// not brightened by the headlight).
TEST_F(BackgroundWine, SkyBoxFacesWithoutTextureShowColourOne) {
    Texture_* red = Solid(kRed);
    desc.mode = kBackgroundSkyBox;
    const uint32_t slate = 0xFF336699;
    SetRgb(desc.color1, slate);
    const struct {
        float dir[3];
        uint32_t color;
    } cases[] = {{{1, 0, 0}, kRed}, {{0, -1, 0}, slate}, {{-1, 0, 0}, slate}, {{0, 0, 1}, slate}};
    for (const auto& c : cases) {
        Look(c.dir[0], c.dir[1], c.dir[2]);
        Draw(&red, 1);
        ExpectAt(kCx, kCy, c.color);
        ExpectAt(kCx + 10, kCy - 10, c.color);
    }
}

// A panorama of two textures: the first covers the half turn from +x through +y, the second the rest.
TEST_F(BackgroundWine, PanoramaShowsTheTextureOfTheDirection) {
    Texture_* list[2] = {Solid(kRed), Solid(kGreen)};
    desc.mode = kBackgroundPanorama;
    const struct {
        float dir[3];
        uint32_t color;
    } cases[] = {{{0, 1, 0}, kRed}, {{0, -1, 0}, kGreen}, {{-1, 0.3f, 0}, kRed}, {{-1, -0.3f, 0}, kGreen}};
    for (const auto& c : cases) {
        Look(c.dir[0], c.dir[1], c.dir[2]);
        Draw(list, 2);
        ExpectAt(kCx, kCy, c.color);
        ExpectAt(kCx, 10, c.color); // the cap above
        ExpectAt(kCx, kHeight - 10, c.color);
    }
}

// A stretched backdrop fills the window whatever the camera looks at; so do the fixed backdrops, kept in
// their aspect or panning with the camera (repeated or mirrored around).
TEST_F(BackgroundWine, BackdropFillsTheWindow) {
    Texture_* blue = Solid(kBlue, 8, 2);
    AddCube(kRed);
    const struct {
        uint32_t mode;
        uint8_t pan;
    } cases[] = {{kBackgroundBackdrop, 0},
                 {kBackgroundMirroredBackdrop, 0},
                 {kBackgroundRepeatedBackdrop, 1},
                 {kBackgroundOffsetBackdrop, 1}};
    for (const auto& c : cases) {
        desc.mode = c.mode;
        desc.pan = c.pan;
        desc.horizontalAngle = c.pan ? 1.5f : 0.0f;
        Draw(&blue, 1);
        ExpectAt(kCx, kCy, kRed);
        for (const auto& [x, y] : {std::pair{6, 6}, std::pair{kWidth - 6, 6}, std::pair{6, kHeight - 6},
                                   std::pair{kWidth - 6, kHeight - 6}})
            ExpectAt(x, y, kBlue);
    }
}

// The overlay image lies over the finished scene at its pixel position, counted from the bottom left.
TEST_F(BackgroundWine, OverlayLiesOverTheScene) {
    AddCube(kRed);
    desc.mode = kBackgroundColor;
    SetRgb(desc.color1, kMagenta);
    desc.overlay = Solid(kGreen, 40, 20);
    desc.overlayLeft = kCx - 20;   // x from 60 to 100
    desc.overlayBottom = kCy - 10; // y from 50 to 70
    Draw();
    ExpectAt(kCx, kCy, kGreen);
    ExpectAt(kCx - 15, kCy + 6, kGreen);
    ExpectAt(kCx, kCy - 25, kRed);
    ExpectAt(kCx + 30, kCy, kRed);
    ExpectAt(6, 6, kMagenta, 2);
    // Partly left of the part: cut at its edge; wholly outside: nothing.
    desc.overlayLeft = -30;
    Draw();
    ExpectAt(4, kCy, kGreen);
    ExpectAt(14, kCy, kMagenta, 2);
    desc.overlayLeft = -50;
    Draw();
    ExpectAt(4, kCy, kMagenta, 2);
}
