// Texture_ and its per-device copies.

#include "engine/render/texture/texture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/render/render_globals.h"
#include "engine/core/com_ref.h"
#include "engine/core/resource_manager.h"
#include "engine/render/d3d_locks.h"

namespace ZTX {

// Gives up the one reference that was handed over with the texture at construction.
DeviceSpecificTextureData_::~DeviceSpecificTextureData_() {
    if (texture_)
        texture_->Release();
}

IDirect3DDevice9* PrimaryD3DDevice() {
    RenderGlobals_* context = StartedRenderContext();
    Device_* main = context ? context->devices.MainDevice() : nullptr;
    return main ? main->D3DDevice() : nullptr;
}

namespace {

IDirect3DDevice9* DeviceOf(IDirect3DTexture9* texture) {
    IDirect3DDevice9* device = nullptr;
    if (texture && SUCCEEDED(texture->GetDevice(&device)) && device) {
        // GetDevice adds a reference, which is dropped at once; the texture itself keeps its
        // device alive.
        device->Release(); // compared by identity only
        return device;
    }
    return PrimaryD3DDevice();
}

} // namespace

Texture_::Texture_(LoadedItemStruct_TYP* item, IDirect3DTexture9* texture, const D3DXIMAGE_INFO* info,
                   float horizontalDpi, float verticalDpi)
    : LoadedPart_(item), horizontalDpi_(horizontalDpi), verticalDpi_(verticalDpi) {
    // Every allocation comes before the device texture is taken over: a constructor that throws leaves it
    // the caller's.
    std::unique_ptr<D3DXIMAGE_INFO> copied(info ? new D3DXIMAGE_INFO(*info) : nullptr);
    // From here the container owns the caller's texture reference. The image information is still
    // held by the smart pointer, so it is freed if this allocation throws.
    SetPrimaryData(new DeviceSpecificTextureData_(DeviceOf(texture), texture, this));
    imageInfo_ = copied.release();
    // The item is told last, when the primary data and image information are already in place for
    // the load hook.
    if (item) {
        AttachPartToItem(item, this);
        CallLoadHook(item, this);
    }
}

void Texture_::ReleaseSecondaryDeviceData() {
    DeviceSpecificDataHandler_::ReleaseSecondaryDeviceData();
}

Texture_::~Texture_() {
    // A bump texture still linked here was not released through Texture_::Release: its reference on
    // the source goes with it.
    if (Texture_* source = bumpSource_) {
        // Both links are cut before the release, because that release may destroy the source,
        // whose destructor would otherwise write to this half-destroyed object.
        source->bumpTexture_ = nullptr;
        bumpSource_ = nullptr;
        source->Release();
    }
    // Keeps the bump texture from later releasing a source that no longer exists.
    if (bumpTexture_)
        bumpTexture_->bumpSource_ = nullptr;
    for (TextureAlternativeStruct_TYP& alternative : alternatives_)
        if (alternative.texture)
            alternative.texture->Release();
    alternatives_.clear();
    delete imageInfo_;
    ReleaseAllDeviceData();
}

// The bump texture holds a counted reference on its source, while the source's pointer back is not
// counted, so the two do not keep each other alive. Both must be non-null and not yet linked,
// since existing links are overwritten.
void Texture_::LinkBump(Texture_* source, Texture_* bump) {
    source->bumpTexture_ = bump;
    bump->bumpSource_ = source;
    source->AddRef();
}

void Texture_::Release() {
    // The last reference to a bump texture ends here. With a source count of 2, one from its owner
    // and one from the bump, the source is left at 1. Clearing the link first stops the destructor
    // from releasing the source a second time.
    if (RefCount() == 1 && bumpSource_) {
        Texture_* source = bumpSource_;
        source->bumpTexture_ = nullptr;
        bumpSource_ = nullptr;
        source->Release();
        delete this; // generated bump textures have no item
        return;
    }
    LoadedPart_::Release();
}

// The cast relies on every container of a texture being a DeviceSpecificTextureData_, as both the
// constructor and CreateDeviceSpecificData ensure. The result is borrowed, without an added
// reference.
IDirect3DTexture9* Texture_::PrimaryTexture() const {
    auto* primary = static_cast<DeviceSpecificTextureData_*>(PrimaryData());
    return primary ? primary->D3DTexture() : nullptr;
}

IDirect3DTexture9* Texture_::TextureForDevice(IDirect3DDevice9* device) {
    auto* copy = static_cast<DeviceSpecificTextureData_*>(GetDeviceSpecificData(device, nullptr, nullptr));
    // A container can exist without a texture when copying failed, so callers have to test the
    // result for null.
    return copy ? copy->D3DTexture() : nullptr;
}

HRESULT Texture_::GetImageSize(uint32_t* width, uint32_t* height) const {
    // Textures built without image information have no size to report; the outputs then stay
    // untouched.
    if (!imageInfo_)
        return E_FAIL;
    if (width)
        *width = imageInfo_->Width;
    if (height)
        *height = imageInfo_->Height;
    return S_OK;
}

HRESULT Texture_::GetAverageColor(float* red, float* green, float* blue, float* alpha) {
    // The average is computed once and kept. A failure leaves the valid flag clear, so a later
    // call starts over.
    if (!averageValid_) {
        std::fill(std::begin(average_), std::end(average_), 0.0f);
        IDirect3DTexture9* texture = PrimaryTexture();
        if (!texture)
            return E_FAIL;
        // The last mip level has the fewest texels to read: a 256 x 256 texture with a full chain
        // has 9 levels, and level 8 is a single texel. With one level the whole image is averaged.
        const DWORD level = texture->GetLevelCount() ? texture->GetLevelCount() - 1 : 0;
        D3DSURFACE_DESC desc;
        if (FAILED(texture->GetLevelDesc(level, &desc)))
            return E_FAIL;
        RectLock locked(texture, level, D3DLOCK_READONLY);
        if (!locked.Ok())
            return E_FAIL;
        float avg[4];
        const bool ok =
            AverageTexelColor(locked.Bits(), locked.Pitch(), desc.Width, desc.Height, desc.Format, avg);
        locked.Unlock();
        if (!ok)
            return E_FAIL;
        // Copied only on success, so a partly computed colour never reaches the stored average.
        std::copy(avg, avg + 4, average_);
        averageValid_ = 1;
    }
    if (red)
        *red = average_[0];
    if (green)
        *green = average_[1];
    if (blue)
        *blue = average_[2];
    if (alpha)
        *alpha = average_[3];
    return S_OK;
}

DeviceSpecificDataContainer_* Texture_::CreateDeviceSpecificData(IDirect3DDevice9* device) {
    IDirect3DTexture9* source = PrimaryTexture();
    ComRef<IDirect3DTexture9> copy;
    D3DSURFACE_DESC desc;
    if (source && device && SUCCEEDED(source->GetLevelDesc(0, &desc)) &&
        SUCCEEDED(D3DXCreateTexture(device, desc.Width, desc.Height, source->GetLevelCount(), desc.Usage,
                                    desc.Format, desc.Pool, copy.Out()))) {
        // D3DX may adjust the requested size or level count to what the device supports, so only
        // levels present in both textures are copied.
        const DWORD levels = std::min(source->GetLevelCount(), copy->GetLevelCount());
        for (DWORD level = 0; level < levels; ++level) {
            D3DSURFACE_DESC srcDesc, dstDesc;
            if (FAILED(source->GetLevelDesc(level, &srcDesc)) || FAILED(copy->GetLevelDesc(level, &dstDesc)))
                continue;
            RectLock from(source, level, D3DLOCK_READONLY);
            // When the source lock failed, the null texture makes this one fail too, so the single
            // test below covers both. Such a level is skipped and the others are still copied.
            RectLock to(from.Ok() ? copy.Get() : nullptr, level, 0);
            if (!to.Ok())
                continue;
            // The two textures may pad their rows differently, so each row is copied at the
            // smaller pitch and each side advances by its own.
            const size_t rowBytes = std::min(from.Pitch(), to.Pitch());
            // In block-compressed formats one locked row covers four texel lines, so 64 lines take
            // 16 copies; the count therefore depends on the format.
            const uint32_t rows = LockedRowCount(srcDesc.Format, std::min(srcDesc.Height, dstDesc.Height));
            for (uint32_t y = 0; y < rows; ++y)
                std::memcpy(to.Bits() + size_t(y) * to.Pitch(), from.Bits() + size_t(y) * from.Pitch(),
                            rowBytes);
        }
    }
    // The allocation comes before the copy is handed over, so a failed one releases it.
    return new DeviceSpecificTextureData_(device, copy.Detach(), this);
}

} // namespace ZTX
