// Construction and destruction of the engine context.

#include "engine/context/all_globals.h"

#include "engine/context/default_loaders.h"

namespace ZTX {

AllGlobals_::AllGlobals_(const EngineSettingsStruct_TYP& settings) : RenderGlobals_(settings) {}

// Runs while this context is current: the releases below go through the current resource context.
AllGlobals_::~AllGlobals_() noexcept(false) {
    // No worker pool is ever created, so there is none to stop.
    releaseCache.Flush();
    releaseCache.enabled = 0;
    if (shaderEffectPart) {
        shaderEffectPart->Release();
        shaderEffectPart = nullptr;
    }
    ReleaseBuiltins();
    UnregisterDefaultLoaders();
    shaderEffectHolders.clear();
    // Then the render side destroys the registry (models first) and the device manager, and the core side
    // the cache and the engine lock.
}

} // namespace ZTX
