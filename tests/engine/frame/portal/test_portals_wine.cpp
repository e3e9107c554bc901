// Portal culling in a frame and in picking: two rooms joined by a door in the wall z = 0, the camera in the
// front room. What the door shows of the back room is drawn and can be picked; what the wall hides is
// neither, though it lies in the view.
#include "engine/frame/frame_renderer.h"
#include "engine/frame/picking.h"
#include "engine/frame/portal/portal_cull.h"
#include "engine/scene/object/object.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/support/solid_models/solid_models.h"

using namespace ZTX;
using namespace frame_test;

const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

constexpr uint32_t kSky = 0xFF3A6EA5;

struct Rooms {
    Rooms() {
        // Seen from (0, 0, 10): through the door (screen centre), beside the door, and in the front room.
        const float centres[3][3] = {{0, 0, -5}, {2.2f, 0, -5}, {-1, 0, 3}};
        const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            models[i] = solid_models::ColourModel(solid_models::Cube(centres[i], 0.4f), colours[i][0],
                                                  colours[i][1], colours[i][2]);
            if (models[i])
                CreateObject(models[i], &objects[i], nullptr);
        }
        light = solid_models::DirectionalLight(0, 0, -1);
        lights.PushBack(light);
        for (Object_* o : objects)
            if (o)
                o->lightSets.push_back(&lights);
        front.objects = {objects[2]};
        back.objects = {objects[0], objects[1]};
        link = {&front, &back, {{door, 4, 2, {0, 0, 1, 0}}}};
        front.links = {&link};
        back.links = {&link};
    }
    ~Rooms() {
        for (int i = 0; i < 3; ++i) {
            ReleaseObject(&objects[i]);
            if (models[i])
                models[i]->Release();
        }
        ReleaseLight(&light);
    }
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    // Hit and object index at a pixel of the window.
    std::pair<uint8_t, int32_t> Pick(int x, int y) {
        POINT p{x, y};
        ClientToScreen(stage.window, &p);
        uint8_t hit = 0;
        int32_t index = -1;
        EXPECT_EQ(PickObject(&stage.params, 3, objects, &p, 0, &hit, &index, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
                  S_OK);
        return {hit, index};
    }

    Stage stage;
    Model_* models[3] = {};
    Object_* objects[3] = {};
    Light_* light = nullptr;
    quilVector<Light_*> lights;
    const float door[12] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    PortalCell_ front, back;
    PortalLink_ link{};
};

} // namespace

TEST(PortalsWine, TheBackRoomShowsOnlyWhatTheDoorShows) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    Rooms r;
    for (Object_* o : r.objects)
        ASSERT_NE(o, nullptr);
    // Pixel centres of the three cubes: through the door, behind the wall, in the front room.
    const int x[3] = {kWidth / 2, 139, 23}, y = kHeight / 2;
    const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

    struct Case {
        const char* what;
        bool cells;
        bool shown[3];
    } cases[] = {
        {"without cells every object is drawn", false, {true, true, true}},
        {"through the door", true, {true, false, true}},
    };
    for (const Case& c : cases) {
        r.stage.params.cellSystem = c.cells ? &r.front : nullptr;
        r.stage.captures = 0;
        ASSERT_EQ(RenderScene(&r.stage.params, 3, r.objects, 1, &r.light), S_OK) << c.what;
        ASSERT_EQ(r.stage.captures, 1) << c.what;
        for (int i = 0; i < 3; ++i) {
            // Lit by the light of its light set when culled by cells, by the frame's light otherwise.
            EXPECT_PRED3(ColorMatch, r.stage.At(x[i], y), c.shown[i] ? colours[i] : kSky, 3)
                << c.what << ", object " << i;
            const auto [hit, index] = r.Pick(x[i], y);
            EXPECT_EQ(hit, c.shown[i] ? 1 : 0) << c.what << ", object " << i;
            if (c.shown[i]) {
                EXPECT_EQ(index, i) << c.what;
            }
        }
        EXPECT_FALSE(r.front.busy || r.back.busy);
    }
    // A closed door shows nothing of the back room.
    r.link.portals[0].type = kPortalClosed;
    r.stage.params.cellSystem = &r.front;
    ASSERT_EQ(RenderScene(&r.stage.params, 3, r.objects, 1, &r.light), S_OK);
    EXPECT_PRED3(ColorMatch, r.stage.At(x[0], y), kSky, 3);
    EXPECT_PRED3(ColorMatch, r.stage.At(x[2], y), colours[2], 3);
    EXPECT_EQ(r.Pick(x[0], y).first, 0);
    // Without any plane every object of the cells reached is visible, the one the wall hides as well.
    r.link.portals[0].type = 2;
    for (Object_* o : r.objects)
        o->visible = 0;
    CullPortalCell(&r.front, r.stage.view, {}, r.objects, 3);
    for (Object_* o : r.objects)
        EXPECT_EQ(o->visible, 1);
}
