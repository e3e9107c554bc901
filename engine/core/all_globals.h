#pragma once
// The engine's single global context and access to the current one.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine_settings.h"
#include "engine/core/file_loader.h"
#include "engine/core/resource_manager.h"
#include "engine/render/all_devices.h"

namespace ZTX {

class Texture_;
class Material_;
class CTexEffect;

class AllGlobals_ {
  public:
    static constexpr uint32_t kMagic = 0xF610C31E;

    // Builds the device manager first (the slow step, and the one that fails), then the rest.
    explicit AllGlobals_(const EngineSettingsStruct_TYP& settings);
    // Flushes the cache, releases the built-in resources, unregisters the default loaders, destroys the
    // registry and finally the device manager.
    virtual ~AllGlobals_() noexcept(false);
    AllGlobals_(const AllGlobals_&) = delete;
    AllGlobals_& operator=(const AllGlobals_&) = delete;

    // Creates the default material (grey 0.5, alpha 1) on the first call; null until materials exist.
    Material_* GetDefaultMaterial();
    // The default loader record of resource kind 0 to 3; null for other kinds.
    FileLoaderStruct_TYP* FileLoaderFor(int32_t kind);
    bool Started() const { return started != 0; }

    AllDevices_ devices;
    ReleaseCache_ releaseCache;
    AllLoaders_ loaders;
    int32_t startCount = 0;
    FileLoaderStruct_TYP fileLoaders[4] = {}; // kinds 1, 2, 0, 3
    std::vector<void*> shaderEffectHolders;   // never filled
    LoadedPart_* shaderEffectPart = nullptr;  // never set
    uint32_t texEffectCount = 0;
    CTexEffect** texEffects = nullptr;
    std::vector<Texture_*> flareTextures; // 3 entries once filled, null where a resource failed
    std::vector<Texture_*> glowTextures;  // 4 entries once filled
    Material_* defaultMaterial = nullptr;
    uint32_t magFilter = 2; // D3DTEXF_LINEAR
    uint32_t minFilter = 2;
    uint8_t started = 0;           // the device manager's ok flag at construction
    void* workerPool = nullptr;    // never created
    LoadHookFn loadHook = nullptr; // never set
    CRITICAL_SECTION engineLock;
    uint8_t keepRawData[kResourceKindCount] = {};
    int32_t shareCount = 0;
    uint32_t magic = kMagic;
    EngineSettingsStruct_TYP settings;

    // The view of this context that the resource manager works with.
    ResourceContext_ resources;
};

// The context every engine call consults, or null.
AllGlobals_* CurrentContext();
// The current context when its started flag is set, else null.
AllGlobals_* StartedContext();

// Fill the built-in flare (resources 200-202) and glow (203-206) texture lists once.
void LoadBuiltinFlareTextures();
void LoadBuiltinGlowTextures();

} // namespace ZTX
