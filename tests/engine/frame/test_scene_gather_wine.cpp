// The draw list of a part from real objects: culling, automatic near and far, variants and sizes,
// instancing and its order.
#include <vector>

#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view_calls.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/frame_scene.h"
#include "tests/engine/scene/object/object_space_env.h"
#include "tests/support/wine_kit/wine_kit.h"

using namespace ZTX;
using namespace object_test;

namespace {

class GatherWine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (EngineEnvironment::startResult != 0)
            GTEST_SKIP() << "engine did not start";
        const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        CreateView(eye, target, up, 0, 4.0f, 3.0f, 1.0f, 100.0f, &view);
        view->GetFrustumPlanes(planes);
        model = MakeLayers({{0, 4, 1, false}});
        ASSERT_TRUE(model);
    }
    void TearDown() override {
        ReleaseDrawList(list);
        for (Object_*& o : objects)
            ReleaseObject(&o);
        if (model)
            model->Release();
        ReleaseView(&view);
    }
    // An object of the model at x, visible.
    Object_* Add(float x, Model_* of = nullptr, float scaleX = 1) {
        const float m[16] = {scaleX, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        Object_* o = nullptr;
        CreateObject(of ? of : model, &o, m);
        o->visible = 1;
        objects.push_back(o);
        return o;
    }
    void Gather(uint32_t mode = 0, RenderParamsStruct_TYP* params = nullptr) {
        const float eye[3] = {0, 0, 10};
        RenderParamsStruct_TYP none{};
        GatherScene(list, params ? params : &none, uint32_t(objects.size()), objects.data(), mode, view,
                    nullptr, planes, smath::Identity(), smath::Identity(), 400, 300, eye, &saved);
    }
    std::vector<Object_*> Order() const {
        std::vector<Object_*> r;
        for (const FrameDrawEntry& e : list.entries)
            r.push_back(e.object);
        return r;
    }
    static size_t Instances(Object_* head) {
        auto* l = static_cast<std::vector<Object_*>*>(head->instanceList);
        return l ? l->size() : 0;
    }

    View_* view = nullptr;
    std::vector<smath::Plane> planes;
    Model_* model = nullptr;
    std::vector<Object_*> objects;
    FrameDrawList list;
    SavedNearFar saved;
};

} // namespace

TEST_F(GatherWine, CullsNullInvisibleAndOutsideObjects) {
    Object_* a = Add(0);
    Object_* hidden = Add(0.5f);
    hidden->visible = 0;
    Add(80); // outside the frustum
    objects.push_back(nullptr);
    Gather(kModeWireFrame); // line modes do not instance
    EXPECT_EQ(Order(), (std::vector<Object_*>{a}));
}

TEST_F(GatherWine, InstancesShareAHeadUnlessMirroredOrOverridden) {
    Object_* head = Add(0);
    Object_* same = Add(0.5f);
    Object_* mirrored = Add(-0.5f, nullptr, -1);
    Object_* tinted = Add(0.25f);
    tinted->colorOverrideOn = 1;
    Gather();
    // Heads in the order they became heads; the instance stays attached to its head.
    EXPECT_EQ(Order(), (std::vector<Object_*>{head, mirrored, tinted}));
    EXPECT_EQ(Instances(head), 1u);
    EXPECT_EQ(static_cast<std::vector<Object_*>*>(head->instanceList)->front(), same);
    EXPECT_EQ(list.modelsWithHeads, (std::vector<Model_*>{model}));
    ReleaseDrawList(list);
    EXPECT_EQ(head->instanceList, nullptr);
    EXPECT_EQ(model->headList, nullptr);
}

// A billboard turns toward the view on its own: it neither takes instances as a head nor joins a head as
// an instance.
TEST_F(GatherWine, BillboardsAreNeitherHeadsNorInstances) {
    Object_* head = Add(0);
    Object_* board = Add(0.5f);
    board->billboard = 1;
    Object_* plain = Add(-0.5f);
    Gather();
    EXPECT_EQ(Order(), (std::vector<Object_*>{head, board}));
    EXPECT_EQ(Instances(head), 1u);
    EXPECT_EQ(static_cast<std::vector<Object_*>*>(head->instanceList)->front(), plain);
    EXPECT_EQ(Instances(board), 0u);
}

TEST_F(GatherWine, ModelsWithPlanarSubsetsAreNotInstanced) {
    Model_* planar = MakeLayers({{0, 4, 1, false}});
    ASSERT_TRUE(planar);
    planar->subsets[0].planar = 1;
    Object_* straight = Add(0);
    straight->model->noInstancing = 1;
    Object_* head = Add(0, planar);
    Object_* instance = Add(0.5f, planar);
    Gather();
    // Straight entries first, then the planar model's objects, instances before their head.
    EXPECT_EQ(Order(), (std::vector<Object_*>{straight, instance, head}));
    EXPECT_EQ(head->instanceList, nullptr);
    EXPECT_EQ(planar->headList, nullptr);
    ReleaseDrawList(list);
    for (Object_*& o : objects)
        ReleaseObject(&o);
    objects.clear();
    planar->Release();
}

TEST_F(GatherWine, AutomaticNearAndFarFitTheVisibleObjects) {
    ViewDescStruct_TYP d;
    view->GetDesc(&d);
    d.autoNearFar = 1;
    view->SetDesc(d);
    Add(0); // the square's sphere: radius sqrt(2) around the origin, 10 from the eye
    Gather();
    float n = 0, f = 0;
    view->GetNearFar(&n, &f);
    EXPECT_NEAR(n, 10.0f - 1.41421356f, 1e-3);
    EXPECT_NEAR(f, 10.0f + 1.41421356f, 1e-3);
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(saved.nearPlane, 1.0f);
    EXPECT_EQ(saved.farPlane, 100.0f);
    // A second part keeps the values read first; with nothing visible far lies one past near.
    objects[0]->visible = 0;
    Gather();
    view->GetNearFar(&n, &f);
    EXPECT_GT(n, 1e9f);
    EXPECT_EQ(f, n + 1.0f);
    EXPECT_EQ(saved.nearPlane, 1.0f);
}

TEST_F(GatherWine, VariantAndSizeChooseTheModel) {
    Model_* variant = MakeLayers({{0, 4, 1, false}});
    Model_* small = MakeLayers({{0, 4, 1, false}});
    ASSERT_TRUE(variant && small);
    model->variantList.push_back({variant, 0x4});
    Object_* o = Add(0);
    RenderParamsStruct_TYP params{};
    params.variantMask = 0x4;
    Gather(kModeWireFrame, &params);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].model, variant);
    // A mask that no variant has, then the list: (w & mask) matches (w & 0x4) for w = 1.
    params.variantMask = 0x6;
    quilVector<uint32_t> masks;
    masks.PushBack(0x1);
    params.variantList = &masks;
    Gather(kModeWireFrame, &params);
    EXPECT_EQ(list.entries[0].model, variant);
    params = {};
    // Size: the first entry whose threshold lies above the diameter; none keeps the model; 0x102 ignores it.
    const float d = o->ProjectedDiameter(400, 300, view);
    ASSERT_GT(d, 0.0f);
    model->sizeList.push_back({small, d - 1});
    Gather(kModeWireFrame, &params);
    EXPECT_EQ(list.entries[0].model, model);
    model->sizeList.push_back({small, d + 1});
    Gather(kModeWireFrame, &params);
    EXPECT_EQ(list.entries[0].model, small);
    Gather(kModeHiddenEdges, &params);
    EXPECT_EQ(list.entries[0].model, model);
    model->sizeList.clear();
    model->variantList.clear();
    ReleaseDrawList(list);
    variant->Release();
    small->Release();
}

// In a frame, an object outside the frustum never reaches its model's drawing.
TEST_F(GatherWine, FrameDrawsOnlyObjectsInsideTheFrustum) {
    wine_kit::Window window(160, 120, true);
    BackBuffer_* buffer = nullptr;
    ASSERT_EQ(CreateBackBuffer(window.get(), &buffer, nullptr), S_OK);
    Object_* inside = Add(0);
    Object_* outside = Add(80);
    RenderParamsStruct_TYP params{};
    params.backBuffer = buffer;
    params.view = view;
    params.readBack = [](uintptr_t, ReadBackStruct_TYP*) { return false; };
    EXPECT_EQ(RenderScene(&params, uint32_t(objects.size()), objects.data(), 0, nullptr), S_OK);
    EXPECT_EQ(inside->drawn, 1);
    EXPECT_EQ(outside->drawn, 0);
    ReleaseBackBuffer(&buffer);
}
