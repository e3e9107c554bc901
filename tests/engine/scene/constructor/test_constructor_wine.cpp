// Models built by the model constructor on the device.

#include <gtest/gtest.h>

#include "engine/render/material/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/constructor/model_constructor.h"
#include "tests/engine/scene/scene_env.h"

using namespace ZTX;
using namespace scene_wine;

// Registered during static initialisation, before the tests run; the framework takes ownership of
// the environment.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

TEST(ModelConstructorOnDevice, BuildsOneSubsetPerMaterialAndHandsTheReferencesOver) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Material_* red = nullptr;
    Material_* blue = nullptr;
    ASSERT_EQ(CreateMaterialFromColor(1, 0, 0, 1, &red), S_OK);
    ASSERT_EQ(CreateMaterialFromColor(0, 0, 1, 1, &blue), S_OK);
    Model_* model = nullptr;
    {
        // The inner block destroys the constructor before the reference counts are read, so
        // nothing it held can distort them.
        ModelConstructor_ c;
        EXPECT_EQ(c.CreateModel(&model, 0, 1), E_FAIL); // nothing added yet
        // SetMaterial takes over one reference; this extra one leaves the caller's own from
        // creation intact.
        red->AddRef();
        c.SetMaterial(red);
        const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        ASSERT_EQ(c.AddPolygon(&quad[0][0], 4, nullptr), S_OK);
        blue->AddRef();
        c.SetMaterial(blue);
        // Stands in the plane x = 1, so both subsets are flat although their planes differ, and
        // its corners at z = 1 set the upper bound checked below.
        const float side[4][3] = {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
        uint32_t idx[4] = {0, 1, 2, 3};
        ASSERT_EQ(c.AddQuads(&side[0][0], idx, 1, nullptr), S_OK);
        ASSERT_EQ(c.CreateModel(&model, 0, 1), S_OK);
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(c.corners.empty());
        EXPECT_TRUE(c.subsets.empty());
    }
    EXPECT_EQ(model->subsetCount, 2u);
    EXPECT_EQ(model->bucketCount, 1u);
    uint32_t faces = 0;
    for (uint32_t i = 0; i < model->subsetCount; ++i) {
        faces += model->subsets[i].faceCount;
        EXPECT_EQ(+model->subsets[i].planar, 1) << i;
        Material_* m = model->subsets[i].material;
        EXPECT_TRUE(m == red || m == blue) << i;
    }
    // Two quads of two triangles each.
    EXPECT_EQ(faces, 4u);
    EXPECT_NEAR(model->max[2], 1.0f, 1e-6);
    // Only the caller's and the model's references remain.
    EXPECT_EQ(red->RefCount(), 2);
    EXPECT_EQ(blue->RefCount(), 2);
    // Releasing the model must give back its reference but leave the caller's, which is why both
    // materials are still released afterwards.
    model->Release();
    EXPECT_EQ(red->RefCount(), 1);
    red->Release();
    blue->Release();
}
