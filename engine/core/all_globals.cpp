// Construction and destruction of the engine context.

#include "engine/core/all_globals.h"

#include "engine/core/default_loaders.h"
#include "engine/core/engine.h"

namespace ZTX {

AllGlobals_::AllGlobals_(const EngineSettingsStruct_TYP& settings) : devices(&settings), settings(settings) {
    releaseCache.Bind(&loaders);
    loaders.Bind(&releaseCache);
    started = devices.ok() ? 1 : 0;
    InitCriticalSectionWithSpinCount(&engineLock);
    resources.loaders = &loaders;
    resources.cache = &releaseCache;
    resources.started = &started;
    resources.keepRawData = keepRawData;
    resources.loadHook = &loadHook;
}

// Runs while this context is current: the releases below go through the current resource context.
AllGlobals_::~AllGlobals_() noexcept(false) {
    // No worker pool is ever created, so there is none to stop.
    releaseCache.Flush();
    releaseCache.enabled = 0;
    if (shaderEffectPart) {
        shaderEffectPart->Release();
        shaderEffectPart = nullptr;
    }
    ReleaseBuiltinMaterial(&defaultMaterial);
    for (Texture_*& texture : flareTextures)
        ReleaseBuiltinTexture(&texture);
    for (Texture_*& texture : glowTextures)
        ReleaseBuiltinTexture(&texture);
    UnregisterDefaultLoaders();
    DeleteCriticalSection(&engineLock);
    glowTextures.clear();
    flareTextures.clear();
    shaderEffectHolders.clear();
    // The members go in reverse order: the registry (models first), the cache, the device manager last.
}

Material_* AllGlobals_::GetDefaultMaterial() {
    if (!defaultMaterial)
        defaultMaterial = CreateBuiltinDefaultMaterial();
    return defaultMaterial;
}

FileLoaderStruct_TYP* AllGlobals_::FileLoaderFor(int32_t kind) {
    switch (kind) {
    case kKindMaterial:
        return &fileLoaders[0];
    case kKindModel:
        return &fileLoaders[1];
    case kKindTexture:
        return &fileLoaders[2];
    case kKindFile3:
        return &fileLoaders[3];
    default:
        return nullptr;
    }
}

} // namespace ZTX
