/*
 * Turns encoded image bytes into a managed Direct3D texture. GDI+ decodes the bytes, an oversized
 * image is resampled to the adapters' limits, and the locked 32-bit pixels are copied into an
 * in-memory BMP that D3DX loads. The detour through a BMP is where the flip and the colour key are
 * applied. The engine must be started, since the device and the size limits come from its context.
 */
#include "engine/render/texture/texture_decode.h"

#include <gdiplus.h>

#include <vector>

#include "engine/core/com_ref.h"
#include "engine/render/render_globals.h"
#include "engine/render/texture/blob_stream.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Disposes a GDI+ bitmap on every path.
struct BitmapHolder {
    GpBitmap* bitmap = nullptr;
    ~BitmapHolder() { reset(nullptr); }
    // The old bitmap is disposed before the new one is stored, so the pointer already held must
    // not be passed in again.
    void reset(GpBitmap* b) {
        if (bitmap)
            GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
        bitmap = b;
    }
    GpImage* image() const { return reinterpret_cast<GpImage*>(bitmap); }
};

// Draws the bitmap into a new 32-bit ARGB bitmap of the given size with high-quality resampling.
GpBitmap* Resample(GpBitmap* source, UINT width, UINT height) {
    GpBitmap* target = nullptr;
    if (GdipCreateBitmapFromScan0(INT(width), INT(height), 0, PixelFormat32bppARGB, nullptr, &target) != Ok)
        return nullptr;
    GpGraphics* graphics = nullptr;
    // From here on each failure has to dispose the target by hand, as no holder owns it yet.
    if (GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(target), &graphics) != Ok) {
        GdipDisposeImage(reinterpret_cast<GpImage*>(target));
        return nullptr;
    }
    GdipSetSmoothingMode(graphics, SmoothingModeHighQuality);
    GdipSetInterpolationMode(graphics, InterpolationModeHighQualityBicubic);
    GdipSetPixelOffsetMode(graphics, PixelOffsetModeHighQuality);
    const GpStatus status =
        GdipDrawImageRectI(graphics, reinterpret_cast<GpImage*>(source), 0, 0, INT(width), INT(height));
    GdipDeleteGraphics(graphics);
    if (status != Ok) {
        GdipDisposeImage(reinterpret_cast<GpImage*>(target));
        return nullptr;
    }
    return target;
}

} // namespace

HRESULT DecodeImageToTexture(const void* bytes, uint32_t size, const TextureParamsStruct_TYP& params,
                             bool flip, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info,
                             float* horizontalDpi, float* verticalDpi) {
    *texture = nullptr;
    RenderGlobals_* context = StartedRenderContext();
    IDirect3DDevice9* device = PrimaryD3DDevice();
    if (!context || !device || !bytes || !size)
        return E_FAIL;

    BitmapHolder bitmap;
    {
        // The decoder holds its own reference when it keeps the stream.
        ComRef<CSimpleBlobStream> stream(new CSimpleBlobStream(bytes, size, false));
        GpBitmap* decoded = nullptr;
        const GpStatus status = GdipCreateBitmapFromStream(stream.Get(), &decoded);
        stream.Reset();
        if (status != Ok || !decoded)
            return E_FAIL;
        bitmap.reset(decoded);
    }
    UINT imageWidth = 0, imageHeight = 0;
    REAL hDpi = 0, vDpi = 0;
    GdipGetImageWidth(bitmap.image(), &imageWidth);
    GdipGetImageHeight(bitmap.image(), &imageHeight);
    GdipGetImageHorizontalResolution(bitmap.image(), &hDpi);
    GdipGetImageVerticalResolution(bitmap.image(), &vDpi);
    // The results of the size calls are not tested; both values start at 0, so a failed query ends
    // here.
    if (!imageWidth || !imageHeight)
        return E_FAIL;

    // Each side on its own down to the largest size the adapters take.
    const UINT maxWidth = context->devices.MaxTextureWidth(), maxHeight = context->devices.MaxTextureHeight();
    UINT width = imageWidth, height = imageHeight;
    // A limit of 0 means no limit. The sides are clamped separately, so with limits of 4096 a 5000
    // x 1000 image becomes 4096 x 1000 and its proportions change.
    const bool tooWide = maxWidth && width > maxWidth, tooTall = maxHeight && height > maxHeight;
    if (tooWide || tooTall) {
        width = tooWide ? maxWidth : width;
        height = tooTall ? maxHeight : height;
        GpBitmap* scaled = Resample(bitmap.bitmap, width, height);
        if (!scaled)
            return E_FAIL;
        bitmap.reset(scaled);
    }

    GpRect rect(0, 0, INT(width), INT(height));
    BitmapData locked{};
    if (GdipBitmapLockBits(bitmap.bitmap, &rect, ImageLockModeRead, PixelFormat32bppARGB, &locked) != Ok)
        return E_FAIL;
    // Requested sizes crop or pad the image rather than scale it: a 100-pixel-wide image with a
    // requested width of 128 gets 28 zero columns on the right.
    const uint32_t w = params.width ? params.width : width;
    const uint32_t h = params.height ? params.height : height;
    std::vector<uint8_t> bmp;
    bool built = false;
    // Building the BMP allocates and may throw. The bits must be unlocked before the holder
    // disposes the bitmap.
    try {
        built = BuildArgbBmp(static_cast<const uint8_t*>(locked.Scan0), locked.Stride, width, height, w, h,
                             flip, params.colorKey, bmp);
    } catch (...) {
        GdipBitmapUnlockBits(bitmap.bitmap, &locked);
        throw;
    }
    GdipBitmapUnlockBits(bitmap.bitmap, &locked);
    // The decoded bitmap is freed early, so its pixels are not held in memory beside the BMP while
    // D3DX works.
    bitmap.reset(nullptr);
    if (!built)
        return E_FAIL;

    D3DXIMAGE_INFO imageInfo{};
    // The colour key is passed as 0, which turns keying off in D3DX, because BuildArgbBmp has
    // already applied it.
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, bmp.data(), UINT(bmp.size()), w, h, params.mipLevels, 0, D3DFORMAT(params.format),
        D3DPOOL_MANAGED, params.filter, params.mipFilter, 0, &imageInfo, nullptr, texture);
    if (FAILED(hr)) {
        *texture = nullptr;
        return hr;
    }
    // D3DX reported the size of the temporary BMP, so the decoded size from before clamping and
    // padding replaces it.
    imageInfo.Width = imageWidth;
    imageInfo.Height = imageHeight;
    if (info)
        *info = imageInfo;
    if (horizontalDpi)
        *horizontalDpi = hDpi;
    if (verticalDpi)
        *verticalDpi = vDpi;
    return hr;
}

} // namespace ZTX
