#include "engine/frame/export/save_image.h"

#include <objidl.h>

#include <gdiplus.h>

#include <memory>
#include <vector>

#include "engine/core/guarded_call.h"
#include "engine/frame/export/image_files.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/offscreen_window.h"
#include "engine/render/render_globals.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view_calls.h"

namespace ZTX {

namespace {

// Rows drawn into a device context through GDI+, one band after another.
class DeviceContextOutput final : public ExportOutput {
  public:
    ~DeviceContextOutput() override {
        if (graphics_)
            Gdiplus::DllExports::GdipDeleteGraphics(graphics_);
    }
    bool Open(HDC dc, int32_t x, int32_t y) {
        using namespace Gdiplus::DllExports;
        if (GdipCreateFromHDC(dc, &graphics_) != Gdiplus::Ok || !graphics_)
            return false;
        GdipSetPageUnit(graphics_, Gdiplus::UnitPixel);
        x_ = x;
        y_ = y;
        return true;
    }
    bool WriteRows(const uint8_t* pixels, uint32_t rows, uint32_t width) override {
        DrawRowsToDC(rows, pixels, width);
        y_ += int32_t(rows);
        return true;
    }
    // The device context is drawn into as it goes: a stop would leave half a picture, so it is not acted on.
    bool Stoppable() const override { return false; }

  private:
    // The fourth byte of each pixel is taken as alpha.
    void DrawRowsToDC(uint32_t rows, const uint8_t* pixels, uint32_t width) {
        using namespace Gdiplus::DllExports;
        Gdiplus::GpBitmap* bitmap = nullptr;
        Gdiplus::GpStatus status = GdipCreateBitmapFromScan0(
            INT(width), INT(rows), INT(width * 4), PixelFormat32bppARGB, const_cast<BYTE*>(pixels), &bitmap);
        if (status == Gdiplus::Ok && bitmap) {
            status =
                GdipDrawImageRect(graphics_, reinterpret_cast<Gdiplus::GpImage*>(bitmap), Gdiplus::REAL(x_),
                                  Gdiplus::REAL(y_), Gdiplus::REAL(width), Gdiplus::REAL(rows));
            GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(bitmap));
        }
        if (status != Gdiplus::Ok)
            lastStatus_ = status;
    }

    Gdiplus::GpGraphics* graphics_ = nullptr;
    int32_t x_ = 0, y_ = 0;
    Gdiplus::GpStatus lastStatus_ = Gdiplus::Ok;
};

// Each tile through an off-screen window of its size with a back buffer for it, and a view of the tile's
// window, drawn with the caller's block copy and read back into the band buffer. A window and its back buffer
// serve every tile of their size (an image has at most four sizes of tile): making a window costs about as
// much as drawing a tile.
class WindowTileRenderer final : public ExportTileRenderer {
  public:
    WindowTileRenderer(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                       uint32_t lightCount, Light_** lights)
        : params_(params), objectCount_(objectCount), objects_(objects), lightCount_(lightCount),
          lights_(lights) {}
    ~WindowTileRenderer() override {
        for (Target& t : targets_)
            if (t.buffer)
                ReleaseBackBuffer(&t.buffer);
    }

    Result RenderTile(const ViewDescStruct_TYP& tileView, const BandTarget& target) override {
        BackBuffer_* buffer = TargetFor(target.tileColumns, target.tileRows);
        if (!buffer)
            return {E_FAIL, false};
        params_->backBuffer = buffer;
        params_->view = nullptr;
        Result r{E_FAIL, false};
        if (SUCCEEDED(CreateViewFromDesc(&tileView, &params_->view)) && params_->view) {
            ExportReadBackStruct_TYP record{target, buffer, 0};
            params_->userData = reinterpret_cast<uintptr_t>(&record);
            r.frame = RenderScene(params_, objectCount_, objects_, lightCount_, lights_);
            // A frame that first had to size a device draws nothing; the next one draws.
            if (!record.copied)
                r.frame = RenderScene(params_, objectCount_, objects_, lightCount_, lights_);
            r.copied = record.copied != 0;
        }
        ReleaseView(&params_->view);
        params_->backBuffer = nullptr;
        params_->userData = 0;
        return r;
    }

  private:
    struct Target {
        uint32_t columns, rows;
        std::unique_ptr<CZXBackBWnd> window;
        BackBuffer_* buffer = nullptr;
    };

    BackBuffer_* TargetFor(uint32_t columns, uint32_t rows) {
        for (Target& t : targets_)
            if (t.columns == columns && t.rows == rows)
                return t.buffer;
        // In the list before the back buffer is made, so that the destructor releases whatever was made.
        targets_.push_back(Target{columns, rows, std::make_unique<CZXBackBWnd>(columns, rows)});
        Target& t = targets_.back();
        int32_t status = 0;
        if (!t.window->m_hWnd || FAILED(CreateBackBuffer(t.window->m_hWnd, &t.buffer, &status)) ||
            !t.buffer) {
            targets_.pop_back();
            return nullptr;
        }
        return t.buffer;
    }

    RenderParamsStruct_TYP* params_;
    uint32_t objectCount_;
    Object_** objects_;
    uint32_t lightCount_;
    Light_** lights_;
    std::vector<Target> targets_;
};

bool ReadBackTrampoline(uintptr_t user, ReadBackStruct_TYP* readBack) {
    return ExportReadBack(reinterpret_cast<ExportReadBackStruct_TYP*>(user), readBack);
}

} // namespace

bool ExportReadBack(ExportReadBackStruct_TYP* record, ReadBackStruct_TYP* rb) {
    if (!record || !rb || !record->tile)
        return false;
    // The part's place in the tile comes from the part itself: its device rectangle need not start at the
    // tile's corner.
    const BackBuffer_& tile = *record->tile;
    int32_t partX = 0, partY = 0;
    if (rb->partIndex < tile.parts.size() && tile.parts[rb->partIndex]) {
        const RECT& s = tile.parts[rb->partIndex]->screenRect;
        partX = s.left - tile.screenRect.left;
        partY = s.top - tile.screenRect.top;
    }
    if (CopyPartToBand(*rb, partX, partY, record->target))
        record->copied = 1;
    return false;
}

namespace {

HRESULT SaveImageGuarded(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                         uint32_t lightCount, Light_** lights, ImageExportStruct_TYP* exportRecord) {
    if (!StartedRenderContext())
        return E_FAIL;
    ImageExportStruct_TYP* e = exportRecord;
    if (!params || !params->view || !e || e->width == 0 || e->height == 0 ||
        (!e->fileName && (!e->dc || e->format != kExportDeviceContext)))
        return E_INVALIDARG;
    const uint32_t f = ClampOversampling(e->oversampling);
    RenderParamsStruct_TYP copy = *params;

    // The output.
    std::unique_ptr<BmpFileOutput> bmp;
    std::unique_ptr<JpegFileOutput> jpeg;
    std::unique_ptr<DeviceContextOutput> dc;
    ExportOutput* output = nullptr;
    switch (e->format) {
    case kExportBmp:
        bmp.reset(new BmpFileOutput);
        if (!bmp->Open(e->fileName, e->width, e->height))
            return E_FAIL;
        output = bmp.get();
        break;
    case kExportJpeg:
        jpeg.reset(new JpegFileOutput);
        if (!jpeg->Open(e->fileName, e->width, e->height, e->jpegQuality))
            return E_FAIL;
        output = jpeg.get();
        break;
    case kExportDeviceContext:
        dc.reset(new DeviceContextOutput);
        if (!dc->Open(e->dc, e->printX, e->printY))
            return E_FAIL;
        output = dc.get();
        break;
    default:
        return E_FAIL;
    }
    // Whatever ends the export early leaves no file behind.
    auto abandon = [&] {
        if (bmp)
            bmp->Abandon();
        if (jpeg)
            jpeg->Abandon();
    };

    // Tiles and bands, and the camera of the whole image.
    uint32_t mainWidth = 0, mainHeight = 0;
    ExportPlan plan{};
    ViewDescStruct_TYP view{};
    if (FAILED(GetMaxBackBufferSize(&mainWidth, &mainHeight)) ||
        !PlanExport(e->width, e->height, f, mainWidth, mainHeight, &plan) ||
        FAILED(GetViewDesc(params->view, &view))) {
        abandon();
        return E_FAIL;
    }
    const ExportCamera camera = ImageCamera(&view, e->width, e->height);

    copy.readBack = &ReadBackTrampoline;
    WindowTileRenderer renderer(&copy, objectCount, objects, lightCount, lights);
    const ExportOutcome outcome = RunExport(plan, camera, view, renderer, *output, e->progress, e->userData);
    switch (outcome.end) {
    case ExportEnd::kCancelled:
        abandon();
        return S_OK;
    case ExportEnd::kWriteFailed:
        abandon();
        return E_FAIL;
    case ExportEnd::kOutOfMemory:
        abandon();
        return E_OUTOFMEMORY;
    case ExportEnd::kComplete:
        break;
    }
    if ((bmp && !bmp->Close()) || (jpeg && !jpeg->Close()))
        return E_FAIL;
    return outcome.frameResult;
}

} // namespace

HRESULT SaveImage(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                  uint32_t lightCount, Light_** lights, ImageExportStruct_TYP* exportRecord) {
    // Running out of memory on the way unwinds through the outputs, which remove their files.
    return GuardedCall(
        [&] { return SaveImageGuarded(params, objectCount, objects, lightCount, lights, exportRecord); });
}

} // namespace ZTX
