// The engine's texture calls.

#include <cstring>
#include <vector>

#include "engine/core/guarded_call.h"
#include "engine/render/render_globals.h"
#include "engine/core/com_ref.h"
#include "engine/core/quil_vector.h"
#include "engine/core/resource_load.h"
#include "engine/core/resource_manager.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/texture/texture.h"
#include "engine/render/texture/texture_decode.h"

namespace ZTX {
namespace {

// Null params mean the defaults. The result is a copy, so later steps read one struct in either
// case.
TextureParamsStruct_TYP ParamsOrDefault(const TextureParamsStruct_TYP* params) {
    return params ? *params : DefaultTextureParams();
}

// Loads the alternatives that the loaders report for a new texture's item and appends them to it.
template <class LoadFn> void LoadAlternatives(AllLoaders_& loaders, Texture_* texture, LoadFn load) {
    // The list keeps the reference that load returned, so nothing is released here after the
    // append.
    LoadAlternativesOf<Texture_>(
        loaders, kKindTexture, ItemName(texture->Item()), load,
        [texture](Texture_* alternative, uint32_t tag) { texture->AddAlternative(alternative, tag); });
}

// Builds a texture on the item from the given image bytes.
auto TextureBuilder(const void* bytes, uint32_t size, const TextureParamsStruct_TYP* params, bool flip) {
    // The lambda copies only the pointers, not the image bytes or the parameters behind them. Both
    // must stay alive until the builder has run.
    return [=](LoadedItemStruct_TYP* item, Texture_** part) -> HRESULT {
        ComRef<IDirect3DTexture9> d3dTexture;
        D3DXIMAGE_INFO info{};
        float hDpi = 0, vDpi = 0;
        const HRESULT hr = DecodeImageToTexture(bytes, size, ParamsOrDefault(params), flip, d3dTexture.Out(),
                                                &info, &hDpi, &vDpi);
        if (FAILED(hr))
            return hr;
        *part = new Texture_(item, d3dTexture.Get(), &info, hDpi, vDpi);
        // The constructor leaves the reference with the caller when it throws, so the holder gives
        // it up only after the texture object exists. Detaching earlier would leak the Direct3D
        // texture on a throw.
        d3dTexture.Detach();
        return S_OK;
    };
}

HRESULT LoadTextureByName(const char* name, const TextureParamsStruct_TYP* params, Texture_** out,
                          bool isAlternative) {
    // The out pointer is cleared before any check, so each error return below leaves null in it
    // rather than an old pointer.
    if (out)
        *out = nullptr;
    RenderGlobals_* context = StartedRenderContext();
    if (!context)
        return E_FAIL;
    if (!name || !out)
        return E_INVALIDARG;
    // A name of one space is refused before the loaders are asked.
    if (std::strcmp(name, " ") == 0)
        return E_FAIL;
    LoadedItemStruct_TYP* item = nullptr;
    if (context->loaders.FindOrLoadSharedItem(kKindTexture, name, &item) != 0 || !item)
        return E_FAIL;
    // The header is patched in place and only while the item has no texture yet, because the
    // decoder is about to read these same bytes. With null raw bytes the size is passed as 0 and
    // nothing is touched.
    if (!item->part)
        CapBmpColorCount(static_cast<uint8_t*>(item->rawBytes), item->rawBytes ? item->size : 0);
    bool built = false;
    const HRESULT hr = PartOfItem(context->loaders, item, out, &built,
                                  TextureBuilder(item->rawBytes, item->size, params, false));
    // Alternatives are loaded only for a texture built by this call, and the nested call passes
    // true. An alternative therefore does not load alternatives of its own, and two names that
    // report each other cannot recurse without end.
    if (built && !isAlternative)
        LoadAlternatives(context->loaders, *out, [params](const char* n, Texture_** t) {
            return LoadTextureByName(n, params, t, true);
        });
    // hr was fixed before the alternatives were tried, so an alternative that fails to load does
    // not turn the main texture's success into an error.
    return hr;
}

HRESULT LoadFromMemory(const void* bytes, uint32_t size, const TextureParamsStruct_TYP* params,
                       Texture_** out, const char* name, bool flip, bool isAlternative) {
    if (out)
        *out = nullptr;
    RenderGlobals_* context = StartedRenderContext();
    if (!context)
        return E_FAIL;
    if (!bytes || !out)
        return E_INVALIDARG;
    // Two calls without a name decode twice and give two separate textures, since nothing links
    // them to an item.
    if (!name) // private: no item, never cached
        return TextureBuilder(bytes, size, params, flip)(nullptr, out);
    LoadedItemStruct_TYP* item = nullptr;
    // The lookup comes first, so a name that is already known reuses its item. Only when that
    // fails are the bytes added as a new item under the name.
    if (context->loaders.FindOrLoadSharedItem(kKindTexture, name, &item) != 0 || !item) {
        item = nullptr;
        if (context->loaders.AddMemoryItem(size, bytes, kKindTexture, name, &item) != kOk || !item)
            return E_FAIL;
    }
    // The given bytes are decoded, not the item's.
    bool built = false;
    const HRESULT hr =
        PartOfItem(context->loaders, item, out, &built, TextureBuilder(bytes, size, params, flip));
    if (built && !isAlternative)
        LoadAlternatives(context->loaders, *out, [=](const char* n, Texture_** t) {
            // The name only selects the alternative's item; its pixels come from the same bytes
            // with the same flip.
            return LoadFromMemory(bytes, size, params, t, n, flip, true);
        });
    return hr;
}

// A one-level texture filled from packed rows. With a palette the indices are expanded through it, since
// Direct3D keeps palettes per device, not per texture.
HRESULT CreateDirectTexture(IDirect3DDevice9* device, const uint8_t* pixels, const uint8_t* palette,
                            uint32_t width, uint32_t height, IDirect3DTexture9** out) {
    // The holder releases the new texture on each failing return below; only the Detach at the end
    // passes it on.
    ComRef<IDirect3DTexture9> texture;
    HRESULT hr =
        device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Out(), nullptr);
    if (FAILED(hr))
        return hr;
    RectLock locked(texture.Get(), 0, 0);
    if (!locked.Ok())
        return locked.Result();
    // Rows are written one at a time because the locked pitch may be larger than width * 4, while
    // the source rows are packed. At width 3 the source rows lie 12 bytes apart, or 3 with a
    // palette.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = locked.Bits() + size_t(y) * locked.Pitch();
        if (!palette) {
            // Without a palette the source must already be in the texture's byte order (blue,
            // green, red, alpha), and its alpha is kept.
            std::memcpy(row, pixels + size_t(y) * width * 4, size_t(width) * 4);
            continue;
        }
        const uint8_t* indices = pixels + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            // Index 5 reads palette bytes 20 to 22. Any index up to 255 may occur in the pixels,
            // so the palette must cover 1024 bytes. The fourth byte is ignored and the texel made
            // opaque.
            const uint8_t* entry = palette + 4 * indices[x]; // blue, green, red, unused
            row[4 * x + 0] = entry[0];
            row[4 * x + 1] = entry[1];
            row[4 * x + 2] = entry[2];
            row[4 * x + 3] = 0xFF;
        }
    }
    // The level is unlocked while the holder still owns the texture, so the caller receives one
    // that is no longer locked.
    locked.Unlock();
    *out = texture.Detach();
    return S_OK;
}

} // namespace

HRESULT LoadTexture(const char* name, const TextureParamsStruct_TYP* params, Texture_** out) {
    return GuardedCall([&]() -> HRESULT { return LoadTextureByName(name, params, out, false); });
}

HRESULT LoadTextureFromMemory(const void* bytes, uint32_t size, const TextureParamsStruct_TYP* params,
                              Texture_** out, const char* cacheName) {
    return GuardedCall(
        [&]() -> HRESULT { return LoadFromMemory(bytes, size, params, out, cacheName, false, false); });
}

HRESULT LoadTextureFromMemoryFlip8Bit(const void* bytes, uint32_t size, const TextureParamsStruct_TYP* params,
                                      Texture_** out, const char* cacheName) {
    return GuardedCall([&]() -> HRESULT {
        // Only 8-bit BMPs are flipped; other images load as through LoadTextureFromMemory. Null
        // bytes count as size 0 here and are rejected by LoadFromMemory.
        const bool flip = IsEightBitBmp(static_cast<const uint8_t*>(bytes), bytes ? size : 0);
        return LoadFromMemory(bytes, size, params, out, cacheName, flip, false);
    });
}

HRESULT CreateTextureFromPixels(const void* pixels, const void* palette, uint32_t width, uint32_t height,
                                const TextureParamsStruct_TYP* params, Texture_** out) {
    return GuardedCall([&]() -> HRESULT {
        if (out)
            *out = nullptr;
        if (!StartedRenderContext())
            return E_FAIL;
        if (!pixels || !width || !height || !out)
            return E_INVALIDARG;
        // The product is taken in 64 bits so that it cannot wrap. CreateDirectTexture does no size
        // check of its own, so it depends on this one.
        if (width > kMaxImageSide || height > kMaxImageSide || uint64_t(width) * height > kMaxImagePixels)
            return E_INVALIDARG;
        IDirect3DDevice9* device = PrimaryD3DDevice();
        if (!device)
            return E_FAIL;
        const TextureParamsStruct_TYP p = ParamsOrDefault(params);
        const auto* px = static_cast<const uint8_t*>(pixels);
        const auto* pal = static_cast<const uint8_t*>(palette);
        uint32_t format = p.format;
        // The direct path copies the pixels unscaled into one level, so the size, mip, filter and
        // colour key parameters have no effect there. If it fails, the BMP path below is tried
        // with the format left to D3DX.
        if (format == kFormatDirectPixels) {
            ComRef<IDirect3DTexture9> texture;
            if (SUCCEEDED(CreateDirectTexture(device, px, pal, width, height, texture.Out()))) {
                // No image file is decoded on this path, so the information is filled in by hand;
                // GetImageSize needs it.
                D3DXIMAGE_INFO info{};
                info.Width = width;
                info.Height = height;
                info.Depth = 1;
                info.MipLevels = 1;
                info.Format = D3DFMT_A8R8G8B8;
                info.ResourceType = D3DRTYPE_TEXTURE;
                info.ImageFileFormat = D3DXIFF_BMP;
                *out = new Texture_(nullptr, texture.Get(), &info, 0, 0);
                texture.Detach();
                return S_OK;
            }
            format = D3DFMT_UNKNOWN;
        }
        // Wrapping the pixels in a BMP lets D3DX do the scaling, mip levels, format conversion and
        // colour key. The buffer has to live only until the D3DX call returns.
        std::vector<uint8_t> bmp;
        if (!BuildPixelBmp(px, pal, width, height, bmp))
            return E_FAIL;
        ComRef<IDirect3DTexture9> texture;
        D3DXIMAGE_INFO info{};
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            device, bmp.data(), UINT(bmp.size()), p.width, p.height, p.mipLevels, 0, D3DFORMAT(format),
            D3DPOOL_MANAGED, p.filter, p.mipFilter, p.colorKey, &info, nullptr, texture.Out());
        if (FAILED(hr))
            return hr;
        *out = new Texture_(nullptr, texture.Get(), &info, 0, 0);
        texture.Detach();
        return S_OK;
    });
}

HRESULT CreateBumpTexture(Texture_* source, Texture_** out, uint32_t format) {
    return GuardedCall([&]() -> HRESULT {
        if (out)
            *out = nullptr;
        if (!StartedRenderContext())
            return E_FAIL;
        if (!source || !out || !BumpTexelSize(format))
            return E_INVALIDARG;
        // A source has at most one bump texture at a time. Later calls share it with one more
        // reference, so the format of the first call holds for them too.
        if (Texture_* existing = source->BumpTexture()) {
            existing->AddRef();
            *out = existing;
            return S_OK;
        }
        IDirect3DTexture9* src = source->PrimaryTexture();
        D3DSURFACE_DESC desc;
        if (!src || FAILED(src->GetLevelDesc(0, &desc)))
            return E_FAIL;
        // Heights are read as 32-bit pixels: other sources would be read past their rows.
        const uint32_t srcPixel = FourBytePixelSize(desc.Format);
        if (!srcPixel)
            return E_FAIL;
        // The bump texture is created on the device that owns the source's primary texture.
        // GetDevice adds a reference, which the holder releases.
        ComRef<IDirect3DDevice9> device;
        if (FAILED(src->GetDevice(device.Out())) || !device)
            return E_FAIL;
        ComRef<IDirect3DTexture9> bump;
        if (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, D3DFORMAT(format), D3DPOOL_MANAGED,
                                         bump.Out(), nullptr)))
            return E_FAIL;
        // The inner scope ends both locks before the result is tested and the bump texture is
        // handed on.
        bool ok = false;
        {
            RectLock from(src, 0, D3DLOCK_READONLY);
            // A failed source lock passes null here, so the single test of the target lock covers
            // both.
            RectLock to(from.Ok() ? bump.Get() : nullptr, 0, 0);
            if (to.Ok())
                ok = GenerateBumpTexels(from.Bits(), from.Pitch(), srcPixel, desc.Width, desc.Height, format,
                                        to.Bits(), to.Pitch());
        }
        if (!ok)
            return E_FAIL;
        // The bump texture reports the source's image size, as it is given the source's image
        // information.
        auto* texture = new Texture_(nullptr, bump.Get(), source->ImageInfo(), 0, 0);
        bump.Detach();
        // Only the bump side holds a reference. If the source held one too, the pair would keep
        // each other alive.
        Texture_::LinkBump(source, texture);
        *out = texture;
        return S_OK;
    });
}

HRESULT AddRefTexture(Texture_* texture) {
    // Null is accepted and still reports success.
    if (texture)
        texture->AddRef();
    return S_OK;
}

HRESULT ReleaseTexture(Texture_** texture) {
    if (!texture)
        return E_INVALIDARG;
    // The caller's pointer is cleared after the release, so a second call on the same variable
    // does nothing and succeeds.
    if (*texture)
        (*texture)->Release();
    *texture = nullptr;
    return S_OK;
}

HRESULT SetTextureFlag(Texture_* texture, uint32_t value) {
    if (!texture)
        return E_INVALIDARG;
    // Only the low 8 bits are kept: 257 is stored as 1, and 256 as 0.
    texture->SetFlag(uint8_t(value));
    return S_OK;
}

} // namespace ZTX
