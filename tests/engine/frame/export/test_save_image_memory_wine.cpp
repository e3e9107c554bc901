// SaveImage running out of memory: each allocation of an export is made to fail in turn. Whatever fails, the
// call returns a code (no exception leaves it), an export that ends early leaves no file and fails, and every
// block the export took is given back.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/frame/export/save_image.h"
#include "engine/render/view/view_calls.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/solid_models/solid_models.h"

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

// While armed, the allocation numbered failAt (from 0) of the arming thread throws; g_live counts that
// thread's blocks not yet freed.
DWORD g_thread = 0;
long g_failAt = -1, g_count = 0, g_live = 0;
bool g_failed = false;

void* Allocate(size_t n) {
    if (g_failAt >= 0 && GetCurrentThreadId() == g_thread && g_count++ == g_failAt) {
        g_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) {
        g_live += GetCurrentThreadId() == g_thread;
        return p;
    }
    throw std::bad_alloc();
}

void Free(void* p) {
    g_live -= p && GetCurrentThreadId() == g_thread;
    std::free(p);
}

} // namespace

void* operator new(size_t n) {
    return Allocate(n);
}
void* operator new[](size_t n) {
    return Allocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    Free(p);
}

using namespace ZTX;

TEST(SaveImageMemory, EveryAllocationFailedInTurn) {
    ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
    g_thread = GetCurrentThreadId();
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
            const long live = g_live;
            g_count = 0;
            g_failed = false;
            g_failAt = failAt;
            const HRESULT hr = save();
            g_failAt = -1;
            reached = g_failed;
            const bool file = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
            DeleteFileA(path.c_str());
            EXPECT_EQ(g_live, live) << "allocation " << failAt << " of format " << format;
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
