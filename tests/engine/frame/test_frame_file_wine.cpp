// An object file from the test writer, read and handed out by the object-file reader and drawn by
// RenderScene: the cube scene's two red cubes lit by its sun, on the clear colour.
#include <vector>

#include "engine/render/view/view_calls.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/light/light.h"
#include "engine/scene/object/object.h"
#include "tests/codec/codec_env.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/support/y3d_scenes/y3d_scenes.h"

using namespace ZTX;
using frame_test::kHeight;
using frame_test::kWidth;
using frame_test::Stage;

TEST(FrameFile, CubeSceneFromAnObjectFileIsDrawnLit) {
    codec_test::RequireEngine();
    const vi::y3d::test::CubeScene scene = vi::y3d::test::CubeSceneFile();
    codec_test::TestReader reader;
    ASSERT_TRUE(codec_test::ReadFile(reader, scene.file));
    std::vector<Object_*> objects;
    std::vector<Light_*> lights;
    ASSERT_TRUE(reader.GetObjects(objects, false));
    ASSERT_TRUE(reader.GetLights(lights));
    ASSERT_EQ(objects.size(), 2u);
    ASSERT_EQ(lights.size(), 1u);

    // From the file's viewpoint side (z = -10), looking along the sun (+z): the cubes' -z faces face the
    // eye and the light. World +x is on the left of the picture. 8 x 6 units at the target: 20 pixels a
    // unit there, 22 on the faces at z = -1, so the cubes' centres lie 44 pixels each side of the centre.
    Stage stage;
    ASSERT_NE(stage.buffer, nullptr);
    View_* view = nullptr;
    const float eye[3] = {0, 0, -10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(CreateView(eye, target, up, 0, 8.0f, 6.0f, 1.0f, 100.0f, &view), S_OK);
    stage.params.view = view;
    EXPECT_EQ(RenderScene(&stage.params, uint32_t(objects.size()), objects.data(), uint32_t(lights.size()),
                          lights.data()),
              S_OK);
    ASSERT_EQ(stage.captures, 1);
    const uint32_t red = 0xFFFF0000, sky = 0xFF3A6EA5;
    for (int dx : {-44, 44}) {
        EXPECT_PRED3(frame_test::ColorMatch, stage.At(kWidth / 2 + dx, kHeight / 2), red, 3) << dx;
        EXPECT_PRED3(frame_test::ColorMatch, stage.At(kWidth / 2 + dx + 10, kHeight / 2 - 12), red, 3) << dx;
    }
    EXPECT_PRED3(frame_test::ColorMatch, stage.At(kWidth / 2, kHeight / 2), sky, 2); // between the cubes
    EXPECT_PRED3(frame_test::ColorMatch, stage.At(6, 6), sky, 2);
    EXPECT_PRED3(frame_test::ColorMatch, stage.At(kWidth / 2, kHeight - 6), sky, 2);

    ReleaseView(&view);
    for (Object_*& o : objects)
        if (o)
            ReleaseObject(&o);
    for (Light_*& l : lights)
        ReleaseLight(&l);
}
