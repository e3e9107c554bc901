#pragma once
// Light_: a reference-counted scene light with its transform and description.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <cstring>

#include "engine/scene/light/light_desc.h"

namespace ZTX {

struct RenderParamsStruct_TYP;
struct RenderPassStruct_TYP;

class Light_ {
  public:
    // Reference count 1; the transform is the matrix (16 floats) or identity.
    Light_(const LightDescStruct_TYP& desc, const float* matrix);
    virtual ~Light_();
    Light_(const Light_&) = delete;
    Light_& operator=(const Light_&) = delete;

    // Copies the description, forces colour alphas to 1, applies the attenuation mode, then takes position
    // and direction from the transform.
    void SetDesc(const LightDescStruct_TYP& desc);
    void SetTransform(const float* matrix);
    // Identity transform; position v, direction v normalised.
    void SetPositionDirection(const float v[3]);

    // The light's lens flare and its glow, seen through the parameters' view; of the pass record only the
    // mirror plane of a reflection pass is read (null: none).
    void DrawLensFlare(IDirect3DDevice9* device, RenderParamsStruct_TYP* params, const RenderPassStruct_TYP* pass);
    void DrawGlow(IDirect3DDevice9* device, RenderParamsStruct_TYP* params, const RenderPassStruct_TYP* pass);

    int32_t AddRef() { return ++refCount; }
    // Deletes the light at zero.
    void Release();

    // The light record as Direct3D takes it (same layout, copied rather than aliased).
    D3DLIGHT9 D3DLight() const {
        D3DLIGHT9 light;
        std::memcpy(&light, &desc.light, sizeof light);
        return light;
    }

    float* transform = nullptr; // 16 floats, owned
    int32_t refCount = 1;
    LightDescStruct_TYP desc;
    uint32_t deviceLightIndex = 0;
};

// Engine calls; none needs the engine to be started.
HRESULT CreateLight(const LightDescStruct_TYP* desc, Light_** out);
// size: the bytes available at chunk.
HRESULT CreateLightFromChunk(const void* chunk, uint32_t size, Light_** out, uint32_t* used);
HRESULT AddRefLight(Light_* light);
HRESULT ReleaseLight(Light_** light);
HRESULT SetLightDesc(Light_* light, const LightDescStruct_TYP* desc);
HRESULT GetLightDesc(Light_* light, LightDescStruct_TYP* desc);
HRESULT SetLightDirection(Light_* light, const float* vector);
HRESULT SetLightDescDefaults(LightDescStruct_TYP* desc);

} // namespace ZTX
