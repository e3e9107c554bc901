#pragma once
// The engine's single global context and access to the current one.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine_settings.h"
#include "engine/render/render_globals.h"

namespace ZTX {

class AllGlobals_ : public RenderGlobals_ {
  public:
    static constexpr uint32_t kMagic = 0xF610C31E;

    // Builds the device manager first (the slow step, and the one that fails), then the rest.
    explicit AllGlobals_(const EngineSettingsStruct_TYP& settings);
    // Flushes the cache, releases the built-in resources, unregisters the default loaders, destroys the
    // registry and finally the device manager.
    ~AllGlobals_() noexcept(false) override;

    int32_t startCount = 0;
    std::vector<void*> shaderEffectHolders;  // never filled
    LoadedPart_* shaderEffectPart = nullptr; // never set
    int32_t shareCount = 0;
    uint32_t magic = kMagic;
};

// The context every engine call consults, or null.
AllGlobals_* CurrentContext();
// The current context when its started flag is set, else null.
AllGlobals_* StartedContext();

} // namespace ZTX
