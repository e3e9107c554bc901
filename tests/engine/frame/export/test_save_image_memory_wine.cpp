// SaveImage running out of memory: each allocation of an export is made to fail in turn. Whatever fails, the
// call returns a code (no exception leaves it), an export that ends early leaves no file and fails, and every
// block the export took is given back.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "engine/frame/export/save_image.h"
#include "engine/render/view/view_calls.h"
#include "tests/support/alloc_fail/alloc_fail.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/solid_models/solid_models.h"

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

} // namespace

using namespace ZTX;

TEST(SaveImageMemory, EveryAllocationFailedInTurn) {
    ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
    alloc_fail::WatchThisThread();
    solid_models::Scene scene;
    ASSERT_TRUE(scene.Add(solid_models::ColourModel(solid_models::Rect(-1, -1, 1, 1, 0), 1, 0, 0)));
    ASSERT_TRUE(scene.AddLight(solid_models::DirectionalLight(0, 0, -1)));
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    RenderParamsStruct_TYP params{};
    ASSERT_EQ(CreateView(eye, target, up, 0, 4, 3, 1, 100, &params.view), S_OK);
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    for (uint32_t format : {kExportBmp, kExportJpeg}) {
        const std::string path =
            std::string(dir) + (format == kExportBmp ? "export_oom.bmp" : "export_oom.jpg");
        ImageExportStruct_TYP e{};
        e.width = 64;
        e.height = 48;
        e.oversampling = 2;
        e.fileName = path.c_str();
        e.format = format;
        e.jpegQuality = 0.9f;
        auto save = [&] {
            return SaveImage(&params, scene.ObjectCount(), scene.Objects(), scene.LightCount(),
                             scene.Lights(), &e);
        };
        ASSERT_EQ(save(), S_OK); // the models' device data and the window class exist from here on
        DeleteFileA(path.c_str());
        bool reached = true;
        for (long failAt = 0; reached && failAt < 5000; ++failAt) {
            const long live = alloc_fail::LiveBlocks();
            alloc_fail::Arm(failAt);
            const HRESULT hr = save();
            reached = alloc_fail::Disarm();
            const bool file = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
            DeleteFileA(path.c_str());
            EXPECT_EQ(alloc_fail::LiveBlocks(), live) << "allocation " << failAt << " of format " << format;
            // An export that ended early (its own allocation failed) leaves no file and says so; one whose
            // frame ran out, or that drew a tile again, writes the image.
            EXPECT_TRUE(file || FAILED(hr)) << "allocation " << failAt << " of format " << format;
            if (!reached) {
                EXPECT_EQ(hr, S_OK);
                EXPECT_TRUE(file);
            }
        }
        EXPECT_FALSE(reached) << "more than 5000 allocations";
    }
    ReleaseView(&params.view);
}
