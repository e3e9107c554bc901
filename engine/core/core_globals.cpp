// The resource side of the engine context and the current context.

#include "engine/core/core_globals.h"

#include <cstdlib>

#include "engine/core/engine_lock.h"

namespace ZTX {

namespace {
// Builds and tears down the resource side of a context and holds the pointer to the current one,
// through which the engine lock is found. The resource view stores addresses of the context's own
// members, so it is valid only while that context lives.
CoreGlobals_* g_current = nullptr;
}

CoreGlobals_::CoreGlobals_(const EngineSettingsStruct_TYP& settings) : settings(settings) {
    // Registry and cache each get the other's address before either is used.
    releaseCache.Bind(&loaders);
    loaders.Bind(&releaseCache);
    InitCriticalSectionWithSpinCount(&engineLock);
    resources.loaders = &loaders;
    resources.cache = &releaseCache;
    resources.started = &started;
    resources.keepRawData = keepRawData;
    resources.loadHook = &loadHook;
}

CoreGlobals_::~CoreGlobals_() noexcept(false) {
    std::free(userPath);
    userPath = nullptr;
    // The registry goes while the lock still exists: releasing a part may take it.
    loaders.DestroyAll();
    DeleteCriticalSection(&engineLock);
}

// Slots do not follow the kind numbers: kind 0 (textures) uses slot 2, kind 1 slot 0.
FileLoaderStruct_TYP* CoreGlobals_::FileLoaderFor(int32_t kind) {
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

CoreGlobals_* CurrentCoreContext() {
    return g_current;
}

CoreGlobals_* StartedCoreContext() {
    return g_current && g_current->started ? g_current : nullptr;
}

// Both pointers change together, so the resource manager works on the same context as
// CurrentCoreContext().
void SetCurrentCoreContext(CoreGlobals_* context) {
    g_current = context;
    SetCurrentResourceContext(context ? &context->resources : nullptr);
}

CRITICAL_SECTION* EngineLock() {
    return g_current ? &g_current->engineLock : nullptr;
}

} // namespace ZTX
