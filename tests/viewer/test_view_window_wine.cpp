// The view window in this process on the engine's real device: the start-up file on the first timer tick
// with its chunks and lights, the stored viewpoint at the first frame, a resize, failed opens that keep the
// scene, and the release of every object and light exactly once when the window goes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/context/engine.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/light/light.h"
#include "engine/scene/object/object.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/wine_kit/wine_path.h"
#include "tests/viewer/view_test_util.h"
#include "engine/frame/background/background.h"
#include "viewer/dexalo_control_3d.h"

namespace {

using view_test::PumpUntil;
using view_test::SourceFile;

using engine_env::EngineEnvironment;
const auto* const kEngine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Before any file the window's background record holds the defaults: the gradient sky, no textures.
TEST(ViewWindow, BackgroundRecordStartsAtItsDefaults) {
    CDexaloControl3D wnd;
    EXPECT_EQ(wnd.Background().Mode(), 1u);
    EXPECT_EQ(wnd.Background().TextureCount(), 0u);
    EXPECT_TRUE(wnd.Background().textureNames.empty());
}

TEST(ViewWindow, StartUpFileViewpointResizeFailedOpensAndRelease) {
    ASSERT_TRUE(EngineEnvironment::startResult >= 0);
    CDexaloControl3D wnd;
    wnd.m_strObjectPath = SourceFile("samples/sample.dexalo").c_str();
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             RECT{40, 40, 680, 520}, nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return !wnd.Objects().empty(); })) << "the start-up file did not open";

    // Two box instances and the plate; six standard lights, all on; the chunks of the plate's model.
    EXPECT_EQ(wnd.Objects().size(), 3u);
    EXPECT_EQ(wnd.Lights().size(), 6u);
    EXPECT_EQ(wnd.StandardLightCount(), 6u);
    EXPECT_EQ(wnd.LightMask(), 0x3Fu);
    ASSERT_EQ(wnd.Viewpoints().size(), 2u);
    EXPECT_EQ(wnd.ViewpointNames(), (std::vector<std::string>{"Vorne", "Seite"}));
    EXPECT_EQ(wnd.Background().Mode(), 1u);
    EXPECT_EQ(wnd.Background().TextureCount(), 0u);

    // The first frame takes the first viewpoint (the file's option word is set) and draws with the
    // standard lights, so without the headlight.
    wnd.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return wnd.ViewDesc().eye[1] == -10.0f; })) << "viewpoint 0 not applied";
    EXPECT_EQ(wnd.ViewDesc().eye[0], 4.0f);
    EXPECT_EQ(wnd.ViewDesc().eye[2], 5.0f);
    EXPECT_EQ(wnd.RenderParams().headlight, 0);
    // The frame made the background from the file's record (a gradient sky).
    ASSERT_NE(wnd.RenderParams().background, nullptr);
    EXPECT_EQ(wnd.RenderParams().background->desc.mode, 1u);
    EXPECT_NE(wnd.RenderParams().background->skyModel, nullptr);

    // A resize keeps the horizontal extent and takes the new aspect.
    const float width = wnd.ViewDesc().right - wnd.ViewDesc().left;
    SetWindowPos(wnd, nullptr, 0, 0, 400, 500, SWP_NOMOVE | SWP_NOZORDER);
    PumpUntil([] { return false; }, 200);
    RECT client;
    GetClientRect(wnd, &client);
    const ZTX::ViewDescStruct_TYP& d = wnd.ViewDesc();
    EXPECT_FLOAT_EQ(d.right - d.left, width);
    EXPECT_NEAR((d.top - d.bottom) / (d.right - d.left), float(client.bottom) / float(client.right), 1e-3f);
    EXPECT_FLOAT_EQ(d.copyTop, d.top);

    // Opens that yield nothing keep the scene on screen.
    const std::vector<ZTX::Object_*> before = wnd.Objects();
    EXPECT_FALSE(wnd.OpenFile("Z:\\no\\such\\file.dexalo"));
    char temp[MAX_PATH], broken[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "vib", 0, broken);
    if (FILE* f = std::fopen(broken, "wb")) {
        for (int i = 0; i < 2000; ++i)
            std::fputc((i * 37) & 0xFF, f);
        std::fclose(f);
    }
    EXPECT_FALSE(wnd.OpenFile(broken));
    DeleteFileA(broken);
    EXPECT_EQ(wnd.Objects(), before);
    PumpUntil([] { return false; }, 100); // the timer finds a scene: nothing reopens, the window stays
    EXPECT_TRUE(IsWindow(wnd));

    // A file the object-file reader declines goes to the model loader: a .x cube becomes one object.
    char cube[MAX_PATH];
    GetTempFileNameA(temp, "vix", 0, cube);
    const std::string x = std::string(cube) + ".x";
    if (FILE* f = std::fopen(x.c_str(), "wb")) {
        std::fputs("xof 0303txt 0032\nMesh {\n 8;\n"
                   " -1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, 1.0;1.0;-1.0;, -1.0;1.0;-1.0;,\n"
                   " -1.0;-1.0;1.0;, 1.0;-1.0;1.0;, 1.0;1.0;1.0;, -1.0;1.0;1.0;;\n 6;\n"
                   " 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;1,2,6,5;, 4;2,3,7,6;, 4;3,0,4,7;;\n}\n",
                   f);
        std::fclose(f);
    }
    EXPECT_TRUE(wnd.OpenFile(x.c_str()));
    EXPECT_EQ(wnd.Objects().size(), 1u);
    EXPECT_TRUE(wnd.Lights().empty());
    DeleteFileA(x.c_str());
    DeleteFileA(cube);

    // Destroying the window drops exactly its one reference of every object and light.
    std::vector<ZTX::Object_*> objects = wnd.Objects();
    std::vector<ZTX::Light_*> lights = wnd.Lights();
    for (ZTX::Object_* o : objects)
        o->AddRef();
    for (ZTX::Light_* l : lights)
        ZTX::AddRefLight(l);
    wnd.DestroyWindow();
    EXPECT_TRUE(wnd.Objects().empty());
    for (ZTX::Object_*& o : objects) {
        EXPECT_EQ(o->refCount, 1);
        ZTX::ReleaseObject(&o);
    }
    for (ZTX::Light_*& l : lights) {
        EXPECT_EQ(l->refCount, 1);
        ZTX::ReleaseLight(&l);
    }
    EXPECT_EQ(wnd.RenderParams().backBuffer, nullptr);
    EXPECT_EQ(wnd.RenderParams().view, nullptr);
}

// With reflections on, the mirror sample's plate is one mirror group under the window's render parameters;
// the sample's plate, the same but for its material, is none.
TEST(ViewWindow, TheMirrorSamplesPlateIsAMirrorGroup) {
    ASSERT_TRUE(EngineEnvironment::startResult >= 0);
    const struct {
        const char* file;
        uint32_t groups;
    } cases[] = {{"samples/sample.dexalo", 0}, {"samples/mirror.dexalo", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CDexaloControl3D wnd;
        ASSERT_TRUE(
            wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_POPUP, RECT{0, 0, 320, 240}, nullptr, 0));
        ASSERT_TRUE(wnd.OpenFile(SourceFile(c.file).c_str()));
        HDC dc = GetDC(wnd);
        ASSERT_TRUE(wnd.Render(dc));
        ReleaseDC(wnd, dc);
        ZTX::RenderParamsStruct_TYP params = wnd.RenderParams();
        params.displayMode = ZTX::kModeFlagReflections;
        uint32_t groups = 99;
        params.mirrorGroupCount = &groups;
        std::vector<ZTX::Object_*> objects = wnd.Objects();
        ASSERT_EQ(objects.size(), 3u);
        EXPECT_EQ(ZTX::RenderScene(&params, uint32_t(objects.size()), objects.data(), 0, nullptr), S_OK);
        EXPECT_EQ(groups, c.groups);
        wnd.DestroyWindow();
    }
}

// Alt + F4 closes the window by the key message's own Alt state: on a busy machine Alt is often up again by
// the time the message is handled. F4 without Alt leaves the window open.
TEST(ViewWindow, AltF4ClosesByTheAltStateOfItsMessage) {
    ASSERT_TRUE(EngineEnvironment::startResult >= 0);
    CDexaloControl3D wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             RECT{40, 40, 440, 340}, nullptr, 0));
    const HWND window = wnd;
    ASSERT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0); // Alt stays up throughout
    const LPARAM f4 = 1 | LPARAM(MapVirtualKeyA(VK_F4, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(window, WM_KEYDOWN, VK_F4, f4);
    PostMessageA(window, WM_SYSKEYDOWN, VK_F4, f4);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(IsWindow(window));
    PostMessageA(window, WM_SYSKEYDOWN, VK_F4, f4 | LPARAM(KF_ALTDOWN) << 16);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 5000)) << "Alt + F4 did not close the window";
}

// A drag whose mouse capture another window takes (Alt + Tab does so) ends there: the next press starts a
// drag of its own instead of being ignored.
TEST(ViewWindow, DragEndsWhenTheCaptureIsTaken) {
    ASSERT_TRUE(EngineEnvironment::startResult >= 0);
    CDexaloControl3D wnd;
    wnd.m_strObjectPath = SourceFile("samples/sample.dexalo").c_str();
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             RECT{40, 40, 680, 520}, nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return !wnd.Objects().empty(); })) << "the start-up file did not open";
    const HWND window = wnd;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(360, 240));
    ASSERT_TRUE(wnd.DragActive());
    ASSERT_EQ(GetCapture(), window);

    const HWND other =
        CreateWindowExA(0, "STATIC", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetCapture(other);
    EXPECT_FALSE(wnd.DragActive());
    ReleaseCapture();
    DestroyWindow(other);

    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 140));
    EXPECT_TRUE(wnd.DragActive());
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(160, 140));
    EXPECT_FALSE(wnd.DragActive());
}

} // namespace
