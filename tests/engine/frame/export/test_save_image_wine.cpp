// SaveImage on the real device under Wine: the exported image against the window's own frame, oversampling,
// BMP and JPEG files read back, device-context output, failures and cancels; the off-screen window.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/frame/export/save_image.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/offscreen_window.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view_calls.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/jpeg_reader/jpeg_reader.h"
#include "tests/support/solid_models/solid_models.h"
#include "tests/support/wine_kit/wine_kit.h"

using namespace ZTX;
using wine_kit::ColorMatch;

namespace {

using engine_env::EngineEnvironment;
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00,
                   kMagenta = 0xFFFF00FF;

std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A 24-bit BMP file read back as X8R8G8B8 words, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(double fx, double fy) const {
        return pixels.at(size_t(fy * height) * width + size_t(fx * width));
    }
    uint32_t Pixel(int x, int y) const { return pixels.at(size_t(y) * width + x); }
};

bool ReadBmp(const std::string& path, Image* out) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    auto u32 = [&](size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    };
    out->width = int(u32(18));
    const int32_t h = int32_t(u32(22));
    if (h >= 0 || u32(10) != 54)
        return false; // the export writes top-down rows
    out->height = -h;
    const size_t stride = (size_t(out->width) * 3 + 3) & ~size_t(3);
    if (b.size() != 54 + stride * out->height)
        return false;
    out->pixels.resize(size_t(out->width) * out->height);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            const uint8_t* p = &b[54 + y * stride + x * 3];
            out->pixels[size_t(y) * out->width + x] = D3DCOLOR_XRGB(p[2], p[1], p[0]);
        }
    return true;
}

bool ReadJpeg(const std::string& path, Image* out) {
    jpeg_reader::Jpeg j;
    if (!jpeg_reader::ReadJpegFile(path, &j))
        return false;
    out->width = int(j.width);
    out->height = int(j.height);
    out->pixels.clear();
    for (uint32_t y = 0; y < j.height; ++y)
        for (uint32_t x = 0; x < j.width; ++x)
            out->pixels.push_back(j.At(x, y));
    return true;
}

// The camera on +z looking at the origin, its window 4 units wide (x -2 to 2) and 4 x 11 / 15 high.
constexpr float kWindowWidth = 4.0f, kWindowHeight = 4.0f * 11 / 15;

// Regions in pure colours, lit head-on: red top left, blue top right, a green column at the right,
// yellow below, and a magenta strip along the bottom in front of them all. In fractions of the image
// (x from the left, y from the top): green from x 0.9, yellow below y 0.5, magenta below y 0.875.
bool BuildRegions(solid_models::Scene& scene) {
    using solid_models::ColourModel;
    using solid_models::Rect;
    const float top = kWindowHeight / 2;
    auto yAt = [&](float fy) { return top - kWindowHeight * fy; };
    return scene.Add(ColourModel(Rect(-4, 0, 0, 4, 0), 1, 0, 0)) &&
           scene.Add(ColourModel(Rect(0, 0, 1.6f, 4, 0), 0, 0, 1)) &&
           scene.Add(ColourModel(Rect(1.6f, -4, 4, 4, 0), 0, 1, 0)) &&
           scene.Add(ColourModel(Rect(-4, -4, 1.6f, 0, 0), 1, 1, 0)) &&
           scene.Add(ColourModel(Rect(-4, -4, 4, yAt(0.875f), 0.05f), 1, 0, 1)) &&
           scene.AddLight(solid_models::DirectionalLight(0, 0, -1));
}

struct Sample {
    double fx, fy;
    uint32_t colour;
};
// Well inside the regions; in a 1500 x 1100 export in tiles of at most 1280 x 1024 they fall into every tile.
const Sample kSamples[] = {
    {0.25, 0.25, kRed},     {0.7, 0.25, kBlue},  {0.87, 0.3, kBlue},   {0.95, 0.25, kGreen},
    {0.95, 0.6, kGreen},    {0.3, 0.7, kYellow}, {0.5, 0.9, kMagenta}, {0.5, 0.97, kMagenta},
    {0.95, 0.97, kMagenta}, {0.6, 0.8, kYellow},
};

// A window of the given client size with its back buffer and the camera, reading its frame back.
struct WindowFrame {
    WindowFrame(int width, int height) : window(width, height, true) {
        int32_t status = -1;
        CreateBackBuffer(window.get(), &params.backBuffer, &status);
        const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        CreateView(eye, target, up, 0, kWindowWidth, kWindowWidth * height / width, 1.0f, 100.0f,
                   &params.view);
        params.readBack = &Capture;
        params.userData = reinterpret_cast<uintptr_t>(this);
    }
    ~WindowFrame() {
        ReleaseView(&params.view);
        ReleaseBackBuffer(&params.backBuffer);
    }
    static bool Capture(uintptr_t user, ReadBackStruct_TYP* rb) {
        auto* self = reinterpret_cast<WindowFrame*>(user);
        Image& img = self->frame;
        img.width = rb->partRect[2] - rb->partRect[0];
        img.height = rb->partRect[3] - rb->partRect[1];
        img.pixels.assign(size_t(img.width) * img.height, 0);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* p = static_cast<const uint8_t*>(rb->bits) +
                                   size_t(rb->partRect[1] + y) * rb->pitch + size_t(rb->partRect[0] + x) * 4;
                img.pixels[size_t(y) * img.width + x] = D3DCOLOR_XRGB(p[2], p[1], p[0]);
            }
        return false;
    }
    wine_kit::Window window;
    RenderParamsStruct_TYP params{};
    Image frame;
};

ImageExportStruct_TYP Export(const std::string& path, uint16_t width, uint16_t height, uint32_t format,
                             uint32_t oversampling = 0) {
    ImageExportStruct_TYP e{};
    e.width = width;
    e.height = height;
    e.fileName = path.c_str();
    e.format = format;
    e.oversampling = oversampling;
    e.jpegQuality = 0.9f;
    return e;
}

class SaveImageWine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
        ASSERT_TRUE(BuildRegions(scene));
        ASSERT_NE(stage.params.view, nullptr);
        ASSERT_EQ(GetMaxBackBufferSize(&mainWidth, &mainHeight), S_OK);
    }
    HRESULT Save(ImageExportStruct_TYP& e) {
        return SaveImage(&stage.params, scene.ObjectCount(), scene.Objects(), scene.LightCount(),
                         scene.Lights(), &e);
    }
    solid_models::Scene scene;
    WindowFrame stage{300, 220};
    uint32_t mainWidth = 0, mainHeight = 0;
};

} // namespace

// 1500 x 1100 is no multiple of the tile size: tiles of four sizes in two bands, each seen as the window
// itself shows the view at the same places.
TEST_F(SaveImageWine, TiledExportEqualsTheWindowsFrame) {
    WINE_KIT_REQUIRE(mainWidth < 1500 && mainHeight < 1100,
                     "main back buffer " << mainWidth << " x " << mainHeight << " needs no tiles");
    ASSERT_EQ(
        RenderScene(&stage.params, scene.ObjectCount(), scene.Objects(), scene.LightCount(), scene.Lights()),
        S_OK);
    ASSERT_EQ(stage.frame.width, 300);
    const std::string path = TempPath("export_tiles.bmp");
    ImageExportStruct_TYP e = Export(path, 1500, 1100, kExportBmp, 1);
    ASSERT_EQ(Save(e), S_OK);
    Image img;
    ASSERT_TRUE(ReadBmp(path, &img));
    ASSERT_EQ(img.width, 1500);
    ASSERT_EQ(img.height, 1100);
    for (const Sample& s : kSamples) {
        EXPECT_PRED3(ColorMatch, stage.frame.At(s.fx, s.fy), s.colour, 3) << s.fx << "," << s.fy;
        EXPECT_PRED3(ColorMatch, img.At(s.fx, s.fy), s.colour, 3) << s.fx << "," << s.fy;
    }
    // The caller's block and view are untouched.
    EXPECT_EQ(stage.params.readBack, &WindowFrame::Capture);
    ViewDescStruct_TYP desc{};
    GetViewDesc(stage.params.view, &desc);
    EXPECT_FLOAT_EQ(desc.top, kWindowWidth * 220 / 300 / 2);
    DeleteFileA(path.c_str());
}

// At f = 4 a column of the image whose four samples fall two on red and two on blue averages them; the
// oversampling 0 and 1 agree, and 9 is 8.
TEST_F(SaveImageWine, OversamplingAveragesEdges) {
    // In a 150-pixel-wide image at f = 4 (600 samples), the red/blue edge at x 0 lies at sample 300: on the
    // edge between image columns 74 and 75. Shift the camera by half an image column, so that the edge
    // halves image column 75.
    ViewDescStruct_TYP desc{};
    GetViewDesc(stage.params.view, &desc);
    const float halfColumn = kWindowWidth / 150 / 2;
    for (float* v : {&desc.left, &desc.right, &desc.copyLeft, &desc.copyRight})
        *v -= halfColumn;
    desc.eye[0] = desc.target[0] = 0; // the window moves, not the camera
    SetViewDesc(stage.params.view, &desc);
    const std::string path = TempPath("export_f4.bmp");
    ImageExportStruct_TYP e = Export(path, 150, 110, kExportBmp, 4);
    ASSERT_EQ(Save(e), S_OK);
    Image img;
    ASSERT_TRUE(ReadBmp(path, &img));
    ASSERT_EQ(img.width, 150);
    ASSERT_EQ(img.height, 110);
    for (int y : {20, 30, 40}) {
        EXPECT_PRED3(ColorMatch, img.Pixel(70, y), kRed, 3);
        EXPECT_PRED3(ColorMatch, img.Pixel(75, y), 0xFF7F007Fu, 3) << y;
        EXPECT_PRED3(ColorMatch, img.Pixel(80, y), kBlue, 3);
    }
    Image plain[4];
    const uint32_t factors[4] = {0, 1, 8, 9};
    for (int i = 0; i < 4; ++i) {
        ImageExportStruct_TYP p = Export(path, 150, 110, kExportBmp, factors[i]);
        ASSERT_EQ(Save(p), S_OK);
        ASSERT_TRUE(ReadBmp(path, &plain[i]));
    }
    EXPECT_EQ(plain[0].pixels, plain[1].pixels);
    EXPECT_EQ(plain[2].pixels, plain[3].pixels);
    EXPECT_PRED3(ColorMatch, plain[2].Pixel(75, 30), 0xFF7F007Fu, 3); // 8 x 8: half and half
    DeleteFileA(path.c_str());
}

TEST_F(SaveImageWine, JpegOfTheRequestedSize) {
    const std::string path = TempPath("export.jpg");
    ImageExportStruct_TYP e = Export(path, 333, 244, kExportJpeg, 4);
    ASSERT_EQ(Save(e), S_OK);
    Image img;
    ASSERT_TRUE(ReadJpeg(path, &img));
    EXPECT_EQ(img.width, 333);
    EXPECT_EQ(img.height, 244);
    for (const Sample& s : kSamples)
        EXPECT_PRED3(ColorMatch, img.At(s.fx, s.fy), s.colour, 12) << s.fx << "," << s.fy;
    DeleteFileA(path.c_str());
}

// Drawn into a device context at the print position, band after band.
TEST_F(SaveImageWine, DeviceContextOutput) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 200;
    bi.bmiHeader.biHeight = -160;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::fill_n(static_cast<uint32_t*>(bits), 200 * 160, 0xFF808080u);
    ImageExportStruct_TYP e = Export("", 150, 110, kExportDeviceContext, 1);
    e.fileName = nullptr;
    e.dc = dc;
    e.printX = 20;
    e.printY = 30;
    // A stop asked for is not acted on.
    e.progress = [](float, uintptr_t) { return false; };
    EXPECT_EQ(Save(e), S_OK);
    GdiFlush();
    auto at = [&](double fx, double fy) {
        return static_cast<uint32_t*>(bits)[size_t(30 + fy * 110) * 200 + size_t(20 + fx * 150)] |
               0xFF000000u;
    };
    for (const Sample& s : kSamples)
        EXPECT_PRED3(ColorMatch, at(s.fx, s.fy), s.colour, 3) << s.fx << "," << s.fy;
    EXPECT_EQ(static_cast<uint32_t*>(bits)[10 * 200 + 10] | 0xFF000000u, 0xFF808080u); // outside: untouched
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A cancel from the callback ends the export with 0 and no file; an unwritable path and libjpeg's refusal
// give E_FAIL and no file.
TEST_F(SaveImageWine, CancelsAndFailuresLeaveNoFile) {
    struct Stop {
        static bool After(float, uintptr_t user) { return --*reinterpret_cast<int*>(user) > 0; }
    };
    for (uint32_t format : {kExportBmp, kExportJpeg}) {
        for (int calls : {1, 3, 4}) { // 4 steps: two tiles, the averaging, the writing
            const std::string path = TempPath("export_cancelled.img");
            ImageExportStruct_TYP e = Export(path, 1500, 300, format, 1);
            int left = calls;
            e.progress = &Stop::After;
            e.userData = reinterpret_cast<uintptr_t>(&left);
            EXPECT_EQ(Save(e), S_OK);
            EXPECT_EQ(left, 0) << calls;
            EXPECT_FALSE(Exists(path)) << format << " " << calls;
        }
        const std::string missing = TempPath("no_such_folder\\x.img");
        ImageExportStruct_TYP e = Export(missing, 64, 64, format);
        EXPECT_EQ(Save(e), E_FAIL);
        EXPECT_FALSE(Exists(missing));
    }
    const std::string wide = TempPath("export_wide.jpg");
    ImageExportStruct_TYP e = Export(wide, 65535, 1, kExportJpeg);
    EXPECT_EQ(Save(e), E_FAIL);
    EXPECT_FALSE(Exists(wide));
}

TEST_F(SaveImageWine, RefusesBadArguments) {
    const std::string path = TempPath("export_refused.bmp");
    ImageExportStruct_TYP good = Export(path, 64, 64, kExportBmp);
    struct Case {
        const char* what;
        HRESULT result;
        void (*change)(ImageExportStruct_TYP&);
    } cases[] = {
        {"width 0", E_INVALIDARG, [](ImageExportStruct_TYP& e) { e.width = 0; }},
        {"height 0", E_INVALIDARG, [](ImageExportStruct_TYP& e) { e.height = 0; }},
        {"no file name", E_INVALIDARG, [](ImageExportStruct_TYP& e) { e.fileName = nullptr; }},
        {"device context without one", E_INVALIDARG,
         [](ImageExportStruct_TYP& e) {
             e.fileName = nullptr;
             e.format = kExportDeviceContext;
         }},
        {"unknown format", E_FAIL, [](ImageExportStruct_TYP& e) { e.format = 2; }},
    };
    for (const Case& c : cases) {
        ImageExportStruct_TYP e = good;
        c.change(e);
        EXPECT_EQ(Save(e), c.result) << c.what;
        EXPECT_FALSE(Exists(path)) << c.what;
    }
    EXPECT_EQ(SaveImage(&stage.params, 0, nullptr, 0, nullptr, nullptr), E_INVALIDARG);
    RenderParamsStruct_TYP noView = stage.params;
    noView.view = nullptr;
    EXPECT_EQ(SaveImage(&noView, 0, nullptr, 0, nullptr, &good), E_INVALIDARG);
    EXPECT_EQ(SaveImage(nullptr, 0, nullptr, 0, nullptr, &good), E_INVALIDARG);
    EXPECT_FALSE(Exists(path));
}

// The off-screen window: hidden, at the origin, all of it client area, gone with the object.
TEST(OffscreenWindow, HiddenClientAreaOfItsSize) {
    HWND handle = nullptr;
    for (int round = 0; round < 2; ++round) {
        CZXBackBWnd window(321, 123);
        ASSERT_NE(window.m_hWnd, nullptr);
        handle = window.m_hWnd;
        RECT client{}, outer{};
        GetClientRect(handle, &client);
        GetWindowRect(handle, &outer);
        EXPECT_EQ(client.right - client.left, 321);
        EXPECT_EQ(client.bottom - client.top, 123);
        EXPECT_EQ(outer.left, 0);
        EXPECT_EQ(outer.top, 0);
        EXPECT_FALSE(IsWindowVisible(handle));
        char title[32] = {};
        GetWindowTextA(handle, title, sizeof(title));
        EXPECT_STREQ(title, "LIGTHBUFFER");
    }
    EXPECT_FALSE(IsWindow(handle));
}

// The read-back places each part where it lies in the tile's window, not at the tile's corner: a part whose
// screen rectangle starts 10 columns and 5 rows into the window lands there, clipped to the tile.
TEST(ExportReadBack, PartGoesWhereItLiesInTheTile) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    CZXBackBWnd window(40, 20);
    BackBuffer_* buffer = nullptr;
    int32_t status = -1;
    ASSERT_EQ(CreateBackBuffer(window.m_hWnd, &buffer, &status), S_OK);
    ASSERT_EQ(buffer->parts.size(), 1u);
    BackBufferPart_* part = buffer->parts[0];
    OffsetRect(&part->screenRect, 10, 5);
    std::vector<uint32_t> surface(40 * 20, 0x00ABCDEF);
    ReadBackStruct_TYP rb{};
    rb.partRect[2] = 40;
    rb.partRect[3] = 20;
    rb.format = 22; // X8R8G8B8
    rb.pitch = 40 * 4;
    rb.bits = surface.data();
    std::vector<uint32_t> band(50 * 20, 0x11111111);
    ExportReadBackStruct_TYP record{{band.data(), 50, 20, 2, 40, 20}, buffer, 0};
    EXPECT_FALSE(ExportReadBack(&record, &rb)); // never presented
    EXPECT_EQ(record.copied, 1);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 50; ++x) {
            const bool inside = y >= 5 && x >= 12 && x < 42;
            EXPECT_EQ(band[y * 50 + x], inside ? 0x00ABCDEFu : 0x11111111u) << x << "," << y;
        }
    ReleaseBackBuffer(&buffer);
}
