// The view window's context menu and commands on the engine's real device: the menu's viewpoint submenu,
// check marks and greying for a scene with and without viewpoints and standard lights; what display
// modes, viewpoints, night view, the lights and auto-rotation do to the window and its frame; the image
// dialog's data exchange; the info dialog's version; the keyboard help's files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/frame/frame_renderer.h"
#include "platform/mfc/win_app.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/wine_kit/wine_path.h"
#include "tests/viewer/view_test_util.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/image_props.h"
#include "viewer/image_props_dlg.h"
#include "viewer/info_dlg.h"
#include "viewer/module_version.h"
#include "viewer/resource_ids.h"

namespace {

std::string ViewerExe() {
    const char* exe = std::getenv("VI_VIEWER_EXE");
    return exe ? wine_kit::WinePath(exe) : std::string();
}

using view_test::PumpUntil;
using view_test::SourceFile;

void Pump(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// The viewer's resources (menus, dialogs, bitmaps) read from its executable.
class ViewerResources : public ::testing::Environment {
  public:
    void SetUp() override {
        module = LoadLibraryExA(ViewerExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (module)
            AfxSetResourceHandle(module);
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        if (module)
            FreeLibrary(module);
    }
    static inline HMODULE module = nullptr;
};
const auto* const kEngine = ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);
const auto* const kResources = ::testing::AddGlobalTestEnvironment(new ViewerResources);

#define REQUIRE_ENVIRONMENT()                                                                                \
    ASSERT_TRUE(engine_env::EngineEnvironment::Started());                                                   \
    ASSERT_NE(ViewerResources::module, nullptr) << "viewer executable " << ViewerExe() << " not loaded"

// A view window with a file opened; destroyed with the object.
struct OpenWindow {
    CDexaloControl3D wnd;
    explicit OpenWindow(const std::string& path, RECT rect = RECT{40, 40, 680, 520}) {
        if (!wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect,
                          nullptr, 0))
            return;
        wnd.OpenFile(path.c_str());
        wnd.Invalidate();
        Pump(100);
    }
};

// A .x cube in a temporary file (no viewpoints, no lights).
struct CubeFile {
    std::string path;
    CubeFile() {
        char temp[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        GetTempFileNameA(temp, "vic", 0, name);
        reserved = name;
        path = reserved + ".x";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs("xof 0303txt 0032\nMesh {\n 8;\n"
                       " -1.0;-1.0;-1.0;, 1.0;-1.0;-1.0;, 1.0;1.0;-1.0;, -1.0;1.0;-1.0;,\n"
                       " -1.0;-1.0;1.0;, 1.0;-1.0;1.0;, 1.0;1.0;1.0;, -1.0;1.0;1.0;;\n 6;\n"
                       " 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;1,2,6,5;, 4;2,3,7,6;, 4;3,0,4,7;;\n}\n",
                       f);
            std::fclose(f);
        }
    }
    ~CubeFile() {
        DeleteFileA(path.c_str());
        DeleteFileA(reserved.c_str());
    }
    std::string reserved;
};

// The shown popup of a menu prepared by the window, destroyed with the object.
struct PreparedMenu {
    HMENU menu, popup;
    explicit PreparedMenu(const CDexaloControl3D& wnd)
        : menu(wnd.LoadContextMenu()), popup(menu ? GetSubMenu(menu, 0) : nullptr) {}
    ~PreparedMenu() {
        if (menu)
            DestroyMenu(menu);
    }
    bool Checked(UINT id) const { return (GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    bool Grayed(UINT id) const { return (GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
    std::wstring Text(HMENU m, UINT position) const {
        wchar_t text[128] = {};
        GetMenuStringW(m, position, text, 128, MF_BYPOSITION);
        return text;
    }
};

TEST(ViewCommands, MenuOfASceneWithViewpointsAndStandardLights) {
    REQUIRE_ENVIRONMENT();
    OpenWindow w(SourceFile("samples/sample.dexalo"));
    ASSERT_EQ(w.wnd.Objects().size(), 3u);

    {
        PreparedMenu m(w.wnd);
        ASSERT_NE(m.popup, nullptr);
        // The viewpoint submenu above "Darstellung", with the file's names.
        EXPECT_EQ(m.Text(m.popup, 0), L"Sichtpunkte");
        EXPECT_EQ(m.Text(m.popup, 1), L"Darstellung");
        HMENU viewpoints = GetSubMenu(m.popup, 0);
        ASSERT_NE(viewpoints, nullptr);
        ASSERT_EQ(GetMenuItemCount(viewpoints), 2);
        EXPECT_EQ(m.Text(viewpoints, 0), L"Vorne");
        EXPECT_EQ(m.Text(viewpoints, 1), L"Seite");
        EXPECT_EQ(GetMenuItemID(viewpoints, 1), 601u);
        EXPECT_EQ(m.Text(GetSubMenu(m.popup, 1), 0), L"Texturiert");
        EXPECT_EQ(m.Text(m.popup, GetMenuItemCount(m.popup) - 4), L"Objekt öffnen...");

        EXPECT_TRUE(m.Checked(ID_MODE_TEXTURED));
        EXPECT_FALSE(m.Checked(ID_MODE_WIREFRAME));
        EXPECT_TRUE(m.Checked(ID_ROTATION_OFF));
        for (UINT id : {ID_NIGHT_VIEW, ID_LIGHT_SUN, ID_LIGHT_COUNTER_SUN, ID_LIGHT_CAMERA})
            EXPECT_FALSE(m.Grayed(id)) << id;
        for (UINT id : {ID_LIGHT_SUN, ID_LIGHT_COUNTER_SUN, ID_LIGHT_CAMERA})
            EXPECT_TRUE(m.Checked(id)) << id; // mask 0x3F
    }

    // Commands show in the next menu: wire-frame with reflections, walking, the sun off, turning left.
    for (UINT id : {ID_MODE_WIREFRAME, ID_REFLECTIONS, ID_WALK_MODE, ID_LIGHT_SUN, ID_ROTATION_LEFT})
        w.wnd.ExecuteCommand(id);
    {
        PreparedMenu m(w.wnd);
        EXPECT_FALSE(m.Checked(ID_MODE_TEXTURED));
        EXPECT_TRUE(m.Checked(ID_MODE_WIREFRAME));
        EXPECT_TRUE(m.Checked(ID_REFLECTIONS));
        EXPECT_TRUE(m.Checked(ID_WALK_MODE));
        EXPECT_FALSE(m.Checked(ID_LIGHT_SUN));
        EXPECT_TRUE(m.Checked(ID_LIGHT_CAMERA));
        EXPECT_TRUE(m.Checked(ID_ROTATION_LEFT));
        EXPECT_FALSE(m.Checked(ID_ROTATION_OFF));
    }
    EXPECT_EQ(w.wnd.RenderParams().displayMode, 0x20100u);
}

TEST(ViewCommands, MenuOfASceneWithoutViewpointsOrLights) {
    REQUIRE_ENVIRONMENT();
    CubeFile cube;
    OpenWindow w(cube.path);
    ASSERT_EQ(w.wnd.Objects().size(), 1u);
    PreparedMenu m(w.wnd);
    ASSERT_NE(m.popup, nullptr);
    EXPECT_EQ(m.Text(m.popup, 0), L"Darstellung");
    for (UINT id : {ID_NIGHT_VIEW, ID_LIGHT_SUN, ID_LIGHT_COUNTER_SUN, ID_LIGHT_CAMERA})
        EXPECT_TRUE(m.Grayed(id)) << id;
    EXPECT_FALSE(m.Grayed(ID_MODE_WIREFRAME));
    // Night view needs lights: the command changes nothing.
    w.wnd.ExecuteCommand(ID_NIGHT_VIEW);
    EXPECT_FALSE(w.wnd.NightView());
}

// Share of a frame's pixels that are clearly red (the sample's boxes).
struct RedCount {
    uint64_t red = 0, all = 0;
    static bool ReadBack(uintptr_t user, ZTX::ReadBackStruct_TYP* rb) {
        auto* c = reinterpret_cast<RedCount*>(user);
        for (int y = rb->partRect[1]; y < rb->partRect[3]; ++y) {
            const auto* row = static_cast<const uint8_t*>(rb->bits) + ptrdiff_t(y) * rb->pitch;
            for (int x = rb->partRect[0]; x < rb->partRect[2]; ++x) {
                const uint8_t* p = row + x * 4; // blue, green, red, unused
                c->red += p[2] > 140 && p[1] < 90 && p[0] < 90;
                ++c->all;
            }
        }
        return false;
    }
    double Share() const { return all ? double(red) / double(all) : 0; }
};

double RedShareOfFrame(CDexaloControl3D& wnd) {
    ZTX::RenderParamsStruct_TYP params = wnd.RenderParams();
    RedCount count;
    params.userData = reinterpret_cast<uintptr_t>(&count);
    params.readBack = &RedCount::ReadBack;
    std::vector<ZTX::Light_*> lights;
    wnd.CollectActiveLights(lights);
    std::vector<ZTX::Object_*> objects = wnd.Objects();
    ZTX::RenderScene(&params, uint32_t(objects.size()), objects.data(), uint32_t(lights.size()),
                     lights.empty() ? nullptr : lights.data());
    return count.Share();
}

TEST(ViewCommands, DisplayModeViewpointNightLightsAndRotationReachTheFrame) {
    REQUIRE_ENVIRONMENT();
    OpenWindow w(SourceFile("samples/sample.dexalo"));
    ASSERT_EQ(w.wnd.Viewpoints().size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return w.wnd.PendingViewpoint() < 0; }));

    // Textured, the boxes are solid red; as a wire frame only their edges are.
    const double textured = RedShareOfFrame(w.wnd);
    w.wnd.ExecuteCommand(ID_MODE_WIREFRAME);
    EXPECT_EQ(w.wnd.RenderParams().displayMode, 0x100u);
    const double wire = RedShareOfFrame(w.wnd);
    EXPECT_GT(textured, 0.005) << "no red boxes in the textured frame";
    EXPECT_LT(wire, textured / 3) << "wire frame " << wire << " against textured " << textured;
    w.wnd.ExecuteCommand(ID_MODE_TEXTURED);

    // The second stored viewpoint, at the next frame.
    w.wnd.ExecuteCommand(601);
    EXPECT_EQ(w.wnd.PendingViewpoint(), 1);
    ASSERT_TRUE(PumpUntil([&] { return w.wnd.PendingViewpoint() < 0; }));
    const vi::viewer::Viewpoint& vp = w.wnd.Viewpoints()[1];
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(w.wnd.ViewDesc().eye[i], vp.eye[i]) << i;
        EXPECT_FLOAT_EQ(w.wnd.ViewDesc().target[i], vp.target[i]) << i;
    }

    // By day the lights 0 to 2 (mask 0x3F); at night 3 to 5; the sun's command at night flips light 4.
    const std::vector<ZTX::Light_*>& all = w.wnd.Lights();
    ASSERT_EQ(all.size(), 6u);
    std::vector<ZTX::Light_*> active;
    w.wnd.CollectActiveLights(active);
    EXPECT_EQ(active, (std::vector<ZTX::Light_*>{all[0], all[1], all[2]}));
    w.wnd.ExecuteCommand(ID_NIGHT_VIEW);
    EXPECT_TRUE(w.wnd.NightView());
    w.wnd.CollectActiveLights(active);
    EXPECT_EQ(active, (std::vector<ZTX::Light_*>{all[3], all[4], all[5]}));
    w.wnd.ExecuteCommand(ID_LIGHT_SUN);
    EXPECT_EQ(w.wnd.LightMask(), 0x2Fu);
    w.wnd.CollectActiveLights(active);
    EXPECT_EQ(active, (std::vector<ZTX::Light_*>{all[3], all[5]}));
    w.wnd.ExecuteCommand(ID_LIGHT_CAMERA);
    EXPECT_EQ(w.wnd.LightMask(), 0x27u);
    w.wnd.ExecuteCommand(ID_NIGHT_VIEW);
    w.wnd.ExecuteCommand(ID_LIGHT_CAMERA);
    EXPECT_EQ(w.wnd.LightMask(), 0x26u); // by day bit 0

    // Turning right: the eye goes about the vertical axis through the target at 2.5 degrees a second.
    auto angle = [&] {
        const ZTX::ViewDescStruct_TYP& d = w.wnd.ViewDesc();
        return std::atan2(d.eye[1] - d.target[1], d.eye[0] - d.target[0]);
    };
    const float height = w.wnd.ViewDesc().eye[2];
    const double a0 = angle();
    const DWORD t0 = GetTickCount();
    w.wnd.ExecuteCommand(ID_ROTATION_RIGHT);
    const DWORD started = GetTickCount();
    EXPECT_FLOAT_EQ(w.wnd.AutoRotationSpeed(), 0.04363323f);
    Pump(1500);
    // The timer's frames may come late on a busy machine: a frame drawn now turns the eye by the time since
    // the command, read on the same clock between t1 and t2.
    const DWORD t1 = GetTickCount();
    ::RedrawWindow(w.wnd.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const DWORD t2 = GetTickCount();
    w.wnd.ExecuteCommand(ID_ROTATION_OFF);
    const double turned = angle() - a0;
    const double least = (t1 - started) / 1000.0 - 0.002, most = (t2 - t0) / 1000.0 + 0.002;
    EXPECT_GT(turned, 0.04363323 * least) << "turned " << turned << " in at least " << least << " s";
    EXPECT_LT(turned, 0.04363323 * most) << "turned " << turned << " in at most " << most << " s";
    EXPECT_FLOAT_EQ(w.wnd.ViewDesc().eye[2], height);
    const double stopped = angle();
    Pump(300);
    EXPECT_EQ(angle(), stopped);
}

// The brightness (0 to 255) of every pixel of a frame.
struct Luma {
    std::vector<uint8_t> pixels;
    static bool ReadBack(uintptr_t user, ZTX::ReadBackStruct_TYP* rb) {
        auto* c = reinterpret_cast<Luma*>(user);
        for (int y = rb->partRect[1]; y < rb->partRect[3]; ++y) {
            const auto* row = static_cast<const uint8_t*>(rb->bits) + ptrdiff_t(y) * rb->pitch;
            for (int x = rb->partRect[0]; x < rb->partRect[2]; ++x)
                c->pixels.push_back(uint8_t((row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2]) / 3));
        }
        return false;
    }
};

std::vector<uint8_t> FrameLuma(CDexaloControl3D& wnd) {
    ZTX::RenderParamsStruct_TYP params = wnd.RenderParams();
    Luma luma;
    params.userData = reinterpret_cast<uintptr_t>(&luma);
    params.readBack = &Luma::ReadBack;
    std::vector<ZTX::Light_*> lights;
    wnd.CollectActiveLights(lights);
    std::vector<ZTX::Object_*> objects = wnd.Objects();
    ZTX::RenderScene(&params, uint32_t(objects.size()), objects.data(), uint32_t(lights.size()),
                     lights.empty() ? nullptr : lights.data());
    return luma.pixels;
}

// Share of the pixels at least 40 levels darker in b than in a.
double DarkenedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.empty() || a.size() != b.size())
        return -1;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += b[i] + 40 <= a[i];
    return double(n) / double(a.size());
}

// A view window that records the progress it is shown.
struct ProgressWindow : CDexaloControl3D {
    std::vector<float> fractions;
    std::vector<std::string> titles;
    DWORD firstReport = 0;
    bool menuWhileRunning = false;
    void ShowProgress(float fraction) override {
        CDexaloControl3D::ShowProgress(fraction);
        if (fractions.empty())
            firstReport = GetTickCount();
        fractions.push_back(fraction);
        CString title;
        GetWindowText(title);
        titles.push_back(title.str());
        if (fractions.size() == 1) {
            HMENU m = LoadContextMenu();
            wchar_t text[96] = {};
            GetMenuStringW(GetSubMenu(m, 0), 0, text, 96, MF_BYPOSITION);
            menuWhileRunning = std::wstring(text) == L"Schattenberechnung abbrechen!";
            DestroyMenu(m);
        }
    }
};

TEST(Shadows, ComputedWithProgressAndCancelledByEscapeOrTheMenu) {
    REQUIRE_ENVIRONMENT();
    ProgressWindow wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             RECT{40, 40, 680, 520}, nullptr, 0));
    ASSERT_TRUE(wnd.OpenFile(SourceFile("samples/sample.dexalo").c_str()));
    wnd.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return wnd.PendingViewpoint() < 0; }));
    const std::vector<uint8_t> plain = FrameLuma(wnd);

    // Escape waiting when the computation starts: it stops at its first report, and nothing is left.
    PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
    wnd.ExecuteCommand(ID_SHADOWS);
    EXPECT_FALSE(wnd.ShadowsOn());
    EXPECT_FALSE(wnd.ShadowComputationRunning());
    ASSERT_EQ(wnd.fractions.size(), 1u);
    EXPECT_TRUE(wnd.menuWhileRunning) << "the menu during the computation is not the cancel menu";
    EXPECT_EQ(DarkenedShare(plain, FrameLuma(wnd)), 0.0);
    CString title;
    wnd.GetWindowText(title);
    EXPECT_EQ(title, "vi-Divedi");

    // The cancel item of that menu does the same.
    wnd.fractions.clear();
    PostMessageA(wnd, WM_COMMAND, ID_SHADOWS, 0);
    wnd.ExecuteCommand(ID_SHADOWS);
    EXPECT_FALSE(wnd.ShadowsOn());
    EXPECT_EQ(wnd.fractions.size(), 1u);

    // Left alone it runs to the end: the title counts up, the shadows darken the picture, and they stay.
    wnd.fractions.clear();
    wnd.titles.clear();
    const DWORD start = GetTickCount();
    wnd.ExecuteCommand(ID_SHADOWS);
    const DWORD end = GetTickCount();
    std::printf("shadows: first progress after %lu ms, done after %lu ms\n", wnd.firstReport - start,
                end - start);
    EXPECT_TRUE(wnd.ShadowsOn());
    ASSERT_GE(wnd.fractions.size(), 2u);
    EXPECT_TRUE(std::is_sorted(wnd.fractions.begin(), wnd.fractions.end()));
    EXPECT_EQ(wnd.titles.front().rfind("vi-Divedi (", 0), 0u) << wnd.titles.front();
    EXPECT_EQ(wnd.titles.back().back(), ')') << wnd.titles.back();
    wnd.GetWindowText(title);
    EXPECT_EQ(title, "vi-Divedi");
    // The boxes' shadows on the plate beside them: a few thousand pixels clearly darker.
    const double shadowed = DarkenedShare(plain, FrameLuma(wnd));
    EXPECT_GT(shadowed, 0.002) << "no shadow on the plate";

    // Off again: the frame is the plain one.
    wnd.ExecuteCommand(ID_SHADOWS);
    EXPECT_FALSE(wnd.ShadowsOn());
    EXPECT_EQ(DarkenedShare(plain, FrameLuma(wnd)), 0.0);

    // A close asked for during the computation stops it and closes the window afterwards.
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    const HWND window = wnd;
    wnd.ExecuteCommand(ID_SHADOWS);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 5000)) << "the window did not close";
    EXPECT_TRUE(wnd.Objects().empty());
}

// Steps run from a thread timer inside a dialog's modal loop, one a tick.
struct DialogDriver {
    std::vector<std::function<bool()>> steps; // a step answering false is tried again next tick
    size_t next = 0;
    static inline DialogDriver* active = nullptr;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogDriver* d = active;
        if (!d || d->next >= d->steps.size())
            return;
        const size_t step = d->next;
        if (d->steps[step]())
            d->next = step + 1;
    }
    template <class Dialog> INT_PTR Run(Dialog& dialog) {
        active = this;
        const UINT_PTR timer = SetTimer(nullptr, 0, 60, &Tick);
        const INT_PTR result = dialog.DoModal();
        KillTimer(nullptr, timer);
        active = nullptr;
        return result;
    }
};

HWND FindDialog(const char* title) {
    return FindWindowA("#32770", title);
}

// A message box over the dialog (a window of the dialog class owned by it).
HWND FindOwnedBox(HWND owner) {
    struct Search {
        HWND owner, found;
    } s{owner, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            char cls[16] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (h != s->owner && std::string(cls) == "#32770" && GetWindow(h, GW_OWNER) == s->owner) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

UINT ItemInt(HWND dialog, int id) {
    return GetDlgItemInt(dialog, id, nullptr, TRUE);
}

TEST(ImageDialog, AspectLockCorrectionsAndChoices) {
    REQUIRE_ENVIRONMENT();
    CImagePropsDlg dialog(1000, 500);
    HWND d = nullptr;
    int heightAfterWidth = 0, widthAfterHeight = 0, correctedWidth = 0, heightAfterEnter = 0;
    bool openAfterSmall = false, openAfterText = false, boxShown = false;
    int formats = 0, oversamplings = 0;
    DialogDriver driver;
    driver.steps = {
        [&] { return (d = FindDialog("Bild speichern")) != nullptr; },
        [&] {
            formats = int(SendDlgItemMessageA(d, IDC_IMAGE_FORMAT, CB_GETCOUNT, 0, 0));
            oversamplings = int(SendDlgItemMessageA(d, IDC_IMAGE_OVERSAMPLING, CB_GETCOUNT, 0, 0));
            // Typing a width sets the height when the field loses the focus.
            SetFocus(GetDlgItem(d, IDC_IMAGE_WIDTH));
            SetDlgItemTextA(d, IDC_IMAGE_WIDTH, "800");
            SetFocus(GetDlgItem(d, IDC_IMAGE_HEIGHT));
            heightAfterWidth = int(ItemInt(d, IDC_IMAGE_HEIGHT));
            SetDlgItemTextA(d, IDC_IMAGE_HEIGHT, "100");
            SetFocus(GetDlgItem(d, IDC_IMAGE_WIDTH));
            widthAfterHeight = int(ItemInt(d, IDC_IMAGE_WIDTH));
            // A width below 5 is corrected from the height by the aspect, shown, and OK does not close.
            SetDlgItemTextA(d, IDC_IMAGE_WIDTH, "3");
            SendMessageA(d, WM_COMMAND, IDOK, 0);
            openAfterSmall = IsWindow(d) != FALSE;
            correctedWidth = int(ItemInt(d, IDC_IMAGE_WIDTH));
            // Something that is no number is refused with a message.
            SetDlgItemTextA(d, IDC_IMAGE_HEIGHT, "abc");
            PostMessageA(d, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            HWND box = FindOwnedBox(d);
            if (!box)
                return false;
            boxShown = true;
            SendMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            if (FindOwnedBox(d))
                return false;
            openAfterText = IsWindow(d) != FALSE;
            // A width typed and Enter pressed at once (no change of focus): the height follows all the same.
            SetFocus(GetDlgItem(d, IDC_IMAGE_WIDTH));
            SetDlgItemTextA(d, IDC_IMAGE_WIDTH, "640");
            SendDlgItemMessageA(d, IDC_IMAGE_FORMAT, CB_SETCURSEL, 0, 0);
            SendDlgItemMessageA(d, IDC_IMAGE_OVERSAMPLING, CB_SETCURSEL, 2, 0);
            SendMessageA(d, WM_COMMAND, IDOK, 0);
            heightAfterEnter = dialog.m_height;
            return true;
        },
    };
    EXPECT_EQ(driver.Run(dialog), IDOK);
    EXPECT_EQ(driver.next, driver.steps.size()) << "the dialog did not go through every step";
    EXPECT_EQ(formats, 2);
    EXPECT_EQ(oversamplings, 3);
    EXPECT_EQ(heightAfterWidth, 400);
    EXPECT_EQ(widthAfterHeight, 200);
    EXPECT_TRUE(openAfterSmall);
    EXPECT_EQ(correctedWidth, 200);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(openAfterText);
    EXPECT_EQ(heightAfterEnter, 320);
    EXPECT_EQ(dialog.m_width, 640);
    EXPECT_EQ(dialog.m_height, 320);
    EXPECT_EQ(dialog.m_formatIndex, 0);
    EXPECT_EQ(dialog.m_oversamplingIndex, 2);
    const ZTX::ImageExportStruct_TYP record = dialog.ExportRecord("Z:\\x.bmp");
    EXPECT_EQ(record.width, 640);
    EXPECT_EQ(record.height, 320);
    EXPECT_EQ(record.format, 0u);
    EXPECT_EQ(record.oversampling, 8u);
    EXPECT_FLOAT_EQ(record.jpegQuality, 0.9f);
    EXPECT_STREQ(record.fileName, "Z:\\x.bmp");
    EXPECT_EQ(record.progress, nullptr);
    EXPECT_EQ(record.dc, nullptr);

    // Defaults: the window's size, JPEG, simple oversampling; Cancel leaves it so.
    CImagePropsDlg defaults(1000, 500);
    std::string format;
    DialogDriver cancel;
    cancel.steps = {[&] {
        HWND dd = FindDialog("Bild speichern");
        if (!dd)
            return false;
        char text[64] = {};
        GetDlgItemTextA(dd, IDC_IMAGE_FORMAT, text, sizeof text);
        format = text;
        SendMessageA(dd, WM_COMMAND, IDCANCEL, 0);
        return true;
    }};
    EXPECT_EQ(cancel.Run(defaults), IDCANCEL);
    EXPECT_EQ(format, "JPEG (jpg)");
    EXPECT_EQ(defaults.m_width, 1000);
    EXPECT_EQ(defaults.m_formatIndex, 1);
    EXPECT_EQ(defaults.m_oversamplingIndex, 1);
    const ZTX::ImageExportStruct_TYP jpeg = defaults.ExportRecord("a.jpg");
    EXPECT_EQ(jpeg.format, 1u);
    EXPECT_EQ(jpeg.oversampling, 4u);
    CImagePropsDlg none(100, 100);
    none.m_oversamplingIndex = 0;
    EXPECT_EQ(none.ExportRecord("a.jpg").oversampling, 0u);
}

// The save command through both dialogs writes the image of the typed size: a BMP whose rows are the frame.
TEST(SaveImage, BothDialogsThenTheFile) {
    REQUIRE_ENVIRONMENT();
    OpenWindow w(SourceFile("samples/sample.dexalo"));
    ASSERT_EQ(w.wnd.Objects().size(), 3u);
    char temp[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "vis", 0, name);
    const std::string bmp = std::string(name) + ".bmp";
    DeleteFileA(bmp.c_str());

    HWND props = nullptr;
    bool saveShown = false;
    DialogDriver driver;
    driver.steps = {
        [&] { return (props = FindDialog("Bild speichern")) != nullptr; },
        [&] {
            SetDlgItemTextA(props, IDC_IMAGE_WIDTH, "320");
            SetFocus(GetDlgItem(props, IDC_IMAGE_HEIGHT));
            SendDlgItemMessageA(props, IDC_IMAGE_FORMAT, CB_SETCURSEL, 0, 0);
            SendDlgItemMessageA(props, IDC_IMAGE_OVERSAMPLING, CB_SETCURSEL, 0, 0);
            PostMessageA(props, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&] {
            // The system's save dialog, owned by the view window.
            HWND save = FindOwnedBox(w.wnd);
            if (!save || save == props)
                return false;
            saveShown = true;
            SetDlgItemTextA(save, 0x47C, bmp.c_str()); // the file-name box
            SetDlgItemTextA(save, 0x480, bmp.c_str()); // or edit, in the older layout
            PostMessageA(save, WM_COMMAND, IDOK, 0);
            return true;
        },
    };
    DialogDriver::active = &driver;
    const UINT_PTR timer = SetTimer(nullptr, 0, 60, &DialogDriver::Tick);
    w.wnd.ExecuteCommand(ID_SAVE_IMAGE);
    KillTimer(nullptr, timer);
    DialogDriver::active = nullptr;
    EXPECT_TRUE(saveShown);

    FILE* f = std::fopen(bmp.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "no image written to " << bmp;
    uint8_t header[54] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    DeleteFileA(bmp.c_str());
    DeleteFileA(name);
    ASSERT_EQ(got, sizeof header);
    auto i32 = [&](int at) {
        return int32_t(header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24);
    };
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(i32(18), 320);
    // The window's aspect (client 640 x 480 less the frame): height = width x aspect, stored top-down.
    RECT client;
    GetClientRect(w.wnd, &client);
    EXPECT_EQ(i32(22), -int32_t(320.0 * client.bottom / client.right));
    EXPECT_EQ(header[28], 24);
}

TEST(InfoDialog, ShowsTheVersionOfTheProgram) {
    REQUIRE_ENVIRONMENT();
    // This test program has no version resource; the viewer has the project's.
    EXPECT_EQ(GetModuleVersionString(), "0.0.0.0");
    EXPECT_EQ(ModuleFileVersionString(ViewerExe().c_str()), "1.0.0.0");
    EXPECT_EQ(ModuleFileVersionString("Z:\\no\\such.exe"), "0.0.0.0");

    // From the view window's command; the model turning meanwhile stands still and goes on afterwards.
    OpenWindow w(SourceFile("samples/sample.dexalo"));
    w.wnd.ExecuteCommand(ID_ROTATION_LEFT);
    float speedDuring = 1;
    std::string version, link;
    bool logo = false;
    DialogDriver driver;
    driver.steps = {[&] {
        HWND d = FindDialog("Info");
        if (!d)
            return false;
        char text[128] = {};
        GetDlgItemTextA(d, IDC_INFO_VERSION, text, sizeof text);
        version = text;
        GetDlgItemTextA(d, IDC_INFO_LINK, text, sizeof text);
        link = text;
        logo = SendDlgItemMessageA(d, IDC_INFO_LOGO, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
        speedDuring = w.wnd.AutoRotationSpeed();
        // Return as the dialog's message loop reads a key press: its default button. Posted to the dialog
        // itself, since a key sent to the display goes to whichever window of the tests running at the same
        // time has the focus.
        PostMessageA(d, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(d, WM_KEYUP, VK_RETURN, LPARAM(0xC0000001u));
        return true;
    }};
    DialogDriver::active = &driver;
    const UINT_PTR timer = SetTimer(nullptr, 0, 60, &DialogDriver::Tick);
    w.wnd.ExecuteCommand(ID_INFO);
    KillTimer(nullptr, timer);
    DialogDriver::active = nullptr;
    EXPECT_EQ(driver.next, driver.steps.size()) << "no info dialog";
    EXPECT_EQ(speedDuring, 0.0f);
    EXPECT_FLOAT_EQ(w.wnd.AutoRotationSpeed(), -0.04363323f);
    EXPECT_EQ(version, "vi-Divedi v0.0.0.0");
    EXPECT_EQ(link, VI_MAKER_URL);
    EXPECT_TRUE(logo);
}

// Whether a file matching the pattern exists in the temporary folder.
int CountTemp(const char* pattern) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((std::string(temp) + pattern).c_str(), &data);
    int n = 0;
    if (h != INVALID_HANDLE_VALUE) {
        do
            ++n;
        while (FindNextFileA(h, &data));
        FindClose(h);
    }
    return n;
}

TEST(KeyboardHelp, OneHelpFilePerWindowShownInAHelpWindowThatClosesWithIt) {
    REQUIRE_ENVIRONMENT();
    const int before = CountTemp("kor*.chm");
    {
        CDexaloControl3D wnd;
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "vi-Divedi", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 RECT{40, 40, 440, 340}, nullptr, 0));
        wnd.ShowKeyboardHelp();
        EXPECT_EQ(CountTemp("kor*.chm"), before + 1);
        EXPECT_TRUE(PumpUntil([] { return FindWindowA("HH Parent", nullptr) != nullptr; }, 5000))
            << "no help window";
        wnd.ShowKeyboardHelp(); // the same file again
        EXPECT_EQ(CountTemp("kor*.chm"), before + 1);
        wnd.DestroyWindow();
    }
    EXPECT_EQ(FindWindowA("HH Parent", nullptr), nullptr);
    // The file goes with the window where the help system lets go of it; Wine's keeps it open until the
    // process ends, and the window then leaves it to be deleted later.
    EXPECT_LE(CountTemp("kor*.chm"), before + 1);
}

} // namespace
