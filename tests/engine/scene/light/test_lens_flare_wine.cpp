// Lens flares and glows drawn by the frame renderer after the transparent pass, read back over a black
// backdrop: the built-in textures' flat middles give known colours.
#include "engine/frame/frame_renderer.h"
#include "engine/render/render_globals.h"
#include "engine/scene/light/light.h"
#include "engine/scene/object/object.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/support/solid_models/solid_models.h"

using namespace ZTX;
using namespace frame_test;

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

// Screen pixels of a point in the target plane z = 0: 40 pixels a unit, the target at the middle.
int PixelX(float x) {
    return int(kWidth / 2 + x * 40);
}

struct Case {
    const char* what;
    uint32_t type;     // 1 point, 3 directional
    float position[3]; // point lights
    float direction[3];
    uint32_t flareType, glowType;
    // The pixels to read and what they show.
    struct Probe {
        int x, y;
        uint32_t color;
    } probes[3];
};

} // namespace

TEST(LensFlareWine, FlaresAndGlowsShowWhereTheLightsDescriptionsSay) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Stage stage;
    // A black wall behind everything, at z = -5.
    const float wallCentre[3] = {0, 0, -5};
    Model_* wall = solid_models::ColourModel(solid_models::Cube(wallCentre, 0.01f), 0, 0, 0);
    ASSERT_NE(wall, nullptr);
    float big[16] = {2000, 0, 0, 0, 0, 2000, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Object_* backdrop = nullptr;
    ASSERT_EQ(CreateObject(wall, &backdrop, big), S_OK);

    const int y = kHeight / 2;
    const uint32_t black = 0xFF000000;
    // Disc (153 at alpha 0.6) and hexagon (128 at alpha 0.5) under full alpha: 153 x 0.6 and 128 x 0.5.
    const uint32_t disc = 0xFF5C5C5C, hexagon = 0xFF404040;
    const Case cases[] = {
        // Light 0.04 right of the target: the axis is one unit along x, elements at -1.3 and 0.2.
        {"flare of a point light",
         1,
         {0.04f, 0, 0},
         {0, 0, -1},
         2,
         1,
         {{PixelX(-1.3f), y, disc}, {PixelX(0.2f), y, hexagon}, {PixelX(1.2f), y, black}}},
        // Flares are not depth-tested: a light behind the wall still shows its flare.
        {"flare of a point light behind the wall",
         1,
         {0.04f, 0, -10},
         {0, 0, -1},
         2,
         1,
         {{PixelX(-1.3f), y, disc}, {PixelX(0.2f), y, hexagon}, {PixelX(1.2f), y, black}}},
        // The glow's soft sprite (white, alpha 1 at its middle) at half the glow intensity.
        {"glow of a point light",
         1,
         {0, 0, 0},
         {0, 0, -1},
         1,
         2,
         {{PixelX(0), y, 0xFF808080}, {PixelX(1.2f), y, black}, {8, 8, black}}},
        // Glows are depth-tested: behind the wall nothing.
        {"glow of a point light behind the wall",
         1,
         {0, 0, -8},
         {0, 0, -1},
         1,
         2,
         {{PixelX(0), y, black}, {8, 8, black}, {PixelX(1.2f), y, black}}},
        // A directional light shining the way the camera looks is behind the viewer: no flare.
        {"directional light behind the viewer",
         3,
         {},
         {0, 0, -1},
         2,
         2,
         {{PixelX(0), y, black}, {PixelX(-1.3f), y, black}, {8, 8, black}}},
    };
    for (const Case& c : cases) {
        LightDescStruct_TYP desc;
        SetLightDescDefaults(&desc);
        desc.light.Type = c.type;
        desc.light.Specular = {0, 0, 0, 1};
        desc.light.Ambient = {0, 0, 0, 1};
        desc.flareType = c.flareType;
        desc.glowType = c.glowType;
        desc.flareSize = 0.5f;
        desc.flareIntensity = 8.3f; // every element at full alpha
        desc.glowSize = 1.0f;
        Light_* light = nullptr;
        ASSERT_EQ(CreateLight(&desc, &light), S_OK);
        if (c.type == 3) {
            SetLightDirection(light, c.direction);
        } else {
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.position[0], c.position[1], c.position[2],
                           1};
            light->SetTransform(m);
        }
        stage.captures = 0;
        EXPECT_EQ(RenderScene(&stage.params, 1, &backdrop, 1, &light), S_OK) << c.what;
        ASSERT_EQ(stage.captures, 1) << c.what;
        for (const Case::Probe& p : c.probes)
            EXPECT_PRED3(ColorMatch, stage.At(p.x, p.y), p.color, 4)
                << c.what << " at " << p.x << ", " << p.y;
        ReleaseLight(&light);
    }

    // Without built-in flare texture 1 a type-3 flare stops at its second element: only the first shows.
    RenderGlobals_* context = CurrentRenderContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->flareTextures.size(), 3u);
    Texture_* ring = context->flareTextures[1];
    context->flareTextures[1] = nullptr;
    LightDescStruct_TYP desc;
    SetLightDescDefaults(&desc);
    desc.light.Specular = desc.light.Ambient = {0, 0, 0, 1};
    desc.flareType = 3;
    desc.flareSize = 0.5f;
    desc.flareIntensity = 8.3f;
    Light_* light = nullptr;
    ASSERT_EQ(CreateLight(&desc, &light), S_OK);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.04f, 0, 0, 1};
    light->SetTransform(m);
    EXPECT_EQ(RenderScene(&stage.params, 1, &backdrop, 1, &light), S_OK);
    context->flareTextures[1] = ring;
    EXPECT_PRED3(ColorMatch, stage.At(PixelX(-1.3f), y), disc, 4);
    EXPECT_PRED3(ColorMatch, stage.At(PixelX(0.2f), y), black, 4); // element 3, the hexagon, is not drawn
    ReleaseLight(&light);
    ReleaseObject(&backdrop);
    wall->Release();
}
