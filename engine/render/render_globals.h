#pragma once
// The render side of the engine context: the device manager, the texture-effect table, the built-in flare
// and glow textures, the default material, the texture-sampling filter defaults and the count of device
// lights the last drawn part left enabled. The engine context derives from it; code of this layer and the
// layers above reach the current one through CurrentRenderContext().

#include <cstdint>
#include <vector>

#include "engine/core/core_globals.h"
#include "engine/render/device/all_devices.h"

struct IDirect3DSurface9;

namespace ZTX {

class Texture_;
class Material_;
class CTexEffect;

class RenderGlobals_ : public CoreGlobals_ {
  public:
    // The core side first, then the device manager (the slow step, and the one that fails).
    explicit RenderGlobals_(const EngineSettingsStruct_TYP& settings);
    // Destroys every resource of the registry while the devices they live on still exist.
    ~RenderGlobals_() noexcept(false) override;

    // Creates the default material (grey 0.5, alpha 1) on the first call; null until materials exist.
    Material_* GetDefaultMaterial();
    // Releases the default material, the built-in flare and glow textures and the bake depth surface.
    void ReleaseBuiltins();

    AllDevices_ devices;
    uint32_t texEffectCount = 0;
    CTexEffect** texEffects = nullptr;
    std::vector<Texture_*> flareTextures; // 3 entries once filled, null where a resource failed
    std::vector<Texture_*> glowTextures;  // 4 entries once filled
    Material_* defaultMaterial = nullptr;
    // The depth surface shadow baking draws with, kept between subsets of one computation on some adapters.
    IDirect3DSurface9* bakeDepthSurface = nullptr;
    uint32_t magFilter = 2; // D3DTEXF_LINEAR
    uint32_t minFilter = 2;
    // Device lights enabled by the part drawn last, across calls and devices: the frame renderer switches
    // off those the next part leaves unused.
    uint32_t previousLightCount = 0;
};

// The current context, or null.
RenderGlobals_* CurrentRenderContext();
// The current context when its started flag is set, else null.
RenderGlobals_* StartedRenderContext();
// Makes the context (or none) current for this layer and the core.
void SetCurrentRenderContext(RenderGlobals_* context);

// Fill the built-in flare (resources 200-202) and glow (203-206) texture lists once.
void LoadBuiltinFlareTextures();
void LoadBuiltinGlowTextures();

} // namespace ZTX
