#pragma once
// Textures: an image resource with one Direct3D texture per device, loaded by name through the resource
// manager (kind 0), decoded from image bytes in memory, or built from raw pixels; bump maps generated from
// a texture's own pixels.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9tex.h>

#include <cstdint>
#include <vector>

#include "engine/core/loaded_part.h"
#include "engine/render/device/device_data.h"
#include "engine/render/texture/texture_pixels.h"

namespace ZTX {

class Texture_;

// One texture on one device. Owns one reference of the Direct3D texture (null when creation failed).
class DeviceSpecificTextureData_ : public DeviceSpecificDataContainer_ {
  public:
    DeviceSpecificTextureData_(IDirect3DDevice9* device, IDirect3DTexture9* texture, Texture_* owner)
        : DeviceSpecificDataContainer_(device), texture_(texture), owner_(owner) {}
    void Apply(void*, void*) override {}
    ~DeviceSpecificTextureData_() override;

    IDirect3DTexture9* D3DTexture() const { return texture_; }
    Texture_* Owner() const { return owner_; }

  private:
    IDirect3DTexture9* texture_;
    Texture_* owner_;
};

#pragma pack(push, 1)
// A texture loaded for one of the alternatives that the loaders report, with its tag.
struct TextureAlternativeStruct_TYP {
    Texture_* texture; // one reference
    uint32_t tag;
};
#pragma pack(pop)

class Texture_ : public LoadedPart_, public DeviceSpecificDataHandler_ {
  public:
    // Takes over the caller's reference of the texture (created on the primary device); when it throws, the
    // reference stays the caller's. info: the decoded image's information (its size before any clamp), or
    // null. With an item, attaches itself to it.
    Texture_(LoadedItemStruct_TYP* item, IDirect3DTexture9* texture, const D3DXIMAGE_INFO* info,
             float horizontalDpi, float verticalDpi);
    // Both bases: keep only the primary device's copy.
    void ReleaseSecondaryDeviceData() override;
    ~Texture_() override;
    // A copy of the primary texture on another device; returned also when the device texture fails.
    DeviceSpecificDataContainer_* CreateDeviceSpecificData(IDirect3DDevice9* device) override;

    // The last release of a generated bump texture deletes it at once and releases its source; every
    // other texture releases like any loaded part.
    void Release();

    // Width and height of the decoded image; E_FAIL without image information.
    HRESULT GetImageSize(uint32_t* width, uint32_t* height) const;
    // Average colour of the smallest mip level, computed once.
    HRESULT GetAverageColor(float* red, float* green, float* blue, float* alpha);

    IDirect3DTexture9* PrimaryTexture() const;
    // The texture for a device, its copy made on first use; null when there is none.
    IDirect3DTexture9* TextureForDevice(IDirect3DDevice9* device);

    const D3DXIMAGE_INFO* ImageInfo() const { return imageInfo_; }
    Texture_* BumpTexture() const { return bumpTexture_; }
    Texture_* BumpSource() const { return bumpSource_; }
    const std::vector<TextureAlternativeStruct_TYP>& Alternatives() const { return alternatives_; }
    void AddAlternative(Texture_* texture, uint32_t tag) { alternatives_.push_back({texture, tag}); }
    uint8_t Flag() const { return flag_; }
    void SetFlag(uint8_t flag) { flag_ = flag; }
    float HorizontalDpi() const { return horizontalDpi_; }
    float VerticalDpi() const { return verticalDpi_; }

    // Links a generated bump texture with its source; the bump texture holds one reference on it.
    static void LinkBump(Texture_* source, Texture_* bump);

  private:
    D3DXIMAGE_INFO* imageInfo_ = nullptr;
    Texture_* bumpTexture_ = nullptr; // no reference
    Texture_* bumpSource_ = nullptr;  // one reference
    std::vector<TextureAlternativeStruct_TYP> alternatives_;
    uint8_t flag_ = 0;
    uint8_t averageValid_ = 0;
    float average_[4] = {};
    float horizontalDpi_;
    float verticalDpi_;
};

// Engine calls. E_FAIL before engine start; the out pointer is nulled first.
HRESULT LoadTexture(const char* name, const TextureParamsStruct_TYP* params, Texture_** out);
HRESULT LoadTextureFromMemory(const void* bytes, uint32_t size, const TextureParamsStruct_TYP* params,
                              Texture_** out, const char* cacheName);
HRESULT LoadTextureFromMemoryFlip8Bit(const void* bytes, uint32_t size, const TextureParamsStruct_TYP* params,
                                      Texture_** out, const char* cacheName);
HRESULT CreateTextureFromPixels(const void* pixels, const void* palette, uint32_t width, uint32_t height,
                                const TextureParamsStruct_TYP* params, Texture_** out);
// format: D3DFMT_V8U8, D3DFMT_L6V5U5 or D3DFMT_X8L8V8U8.
HRESULT CreateBumpTexture(Texture_* source, Texture_** out, uint32_t format);
HRESULT AddRefTexture(Texture_* texture);
HRESULT ReleaseTexture(Texture_** texture);
HRESULT SetTextureFlag(Texture_* texture, uint32_t value);

// The default texture-file loader (kind 0).
int32_t RegisterTextureFileLoader(const char* searchPath, uint8_t flag);
int32_t SetTextureLoadDirectory(const char* path);
int32_t UnregisterTextureFileLoader();

// The primary device's interface of the started engine, or null.
IDirect3DDevice9* PrimaryD3DDevice();

} // namespace ZTX
