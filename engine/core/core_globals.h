#pragma once
// The resource side of the engine context: start settings, the loader registry and its release cache, the
// default file loaders' records and the engine lock. The render layer's context derives from it and the
// engine context from that; code of this layer reaches the current one through CurrentCoreContext().

#include <windows.h>

#include <cstdint>

#include "engine/core/engine_settings.h"
#include "engine/core/file_loader.h"
#include "engine/core/resource_manager.h"

namespace ZTX {

class CoreGlobals_ {
  public:
    explicit CoreGlobals_(const EngineSettingsStruct_TYP& settings);
    // Destroys the registry (models first), the cache, then the engine lock.
    virtual ~CoreGlobals_() noexcept(false);
    CoreGlobals_(const CoreGlobals_&) = delete;
    CoreGlobals_& operator=(const CoreGlobals_&) = delete;

    // The default loader record of resource kind 0 to 3; null for other kinds.
    FileLoaderStruct_TYP* FileLoaderFor(int32_t kind);
    bool Started() const { return started != 0; }

    EngineSettingsStruct_TYP settings;
    ReleaseCache_ releaseCache;
    AllLoaders_ loaders;
    FileLoaderStruct_TYP fileLoaders[4] = {}; // kinds 1, 2, 0, 3
    uint8_t started = 0;                      // the device manager's ok flag at construction
    void* workerPool = nullptr;               // never created
    LoadHookFn loadHook = nullptr;            // never set
    CRITICAL_SECTION engineLock;
    uint8_t keepRawData[kResourceKindCount] = {};
    // The one path the default file loaders open as it stands (the user's own, upper-cased), or null.
    char* userPath = nullptr;

    // The view of this context that the resource manager works with.
    ResourceContext_ resources;
};

// The context every engine call consults, or null.
CoreGlobals_* CurrentCoreContext();
// The current context when its started flag is set, else null.
CoreGlobals_* StartedCoreContext();
// Makes the context (or none) current, together with its resource view.
void SetCurrentCoreContext(CoreGlobals_* context);

} // namespace ZTX
