// The current resource context and the engine calls of the resource manager.

#include <cstdlib>
#include <cstring>

#include "engine/core/item_memory.h"
#include "engine/core/resource_manager.h"

namespace ZTX {

namespace {
ResourceContext_* g_current = nullptr;
}

ResourceContext_* CurrentResourceContext() {
    return g_current;
}

void SetCurrentResourceContext(ResourceContext_* context) {
    g_current = context;
}

AllLoaders_* StartedLoaders() {
    // A missing context, registry or flag counts as not started. The flag is read through its
    // pointer on each call, so a change in the context shows at once.
    if (!g_current || !g_current->loaders || !g_current->started || *g_current->started == 0)
        return nullptr;
    return g_current->loaders;
}

bool KeepsRawData(int32_t kind) {
    // The range test comes before the index: kinds 0 to 4 have a flag, and any other answers
    // false.
    if (!g_current || !g_current->keepRawData || kind < 0 || kind >= kResourceKindCount)
        return false;
    return g_current->keepRawData[kind] != 0;
}

void UpperCaseInPlace(char* name) {
    if (!name)
        return;
    for (char* p = name; *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
}

char* UpperCaseCopy(const char* name) {
    if (!name)
        return nullptr;
    const size_t n = std::strlen(name);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, name, n + 1);
    UpperCaseInPlace(copy);
    return copy;
}

int32_t RegisterLoader(int32_t kind, const LoaderCallbacksStruct_TYP* callbacks, bool prepend,
                       Loader_** handle) {
    AllLoaders_* loaders = StartedLoaders();
    if (!loaders)
        return kEFail;
    if (!callbacks || !callbacks->load || !callbacks->release || !handle)
        return kEInvalidArg;
    // The callbacks are copied into the loader, so the caller's struct need not outlive this call.
    // Once added, the registry owns the loader until it is removed.
    Loader_* loader = new Loader_(kind, *callbacks);
    loaders->AddLoader(loader, prepend);
    *handle = loader;
    return kOk;
}

int32_t UnregisterLoader(Loader_** handle) {
    AllLoaders_* loaders = StartedLoaders();
    if (!loaders)
        return kEFail;
    if (!handle)
        return kEInvalidArg;
    Loader_* loader = *handle;
    if (!loader)
        return kOk;
    // Cached parts go first, while the loader can still take its release and unloaded calls.
    // RemoveLoader then detaches the items still in use, and only after that may the loader be
    // deleted.
    if (loaders->Cache())
        loaders->Cache()->DropLoader(loader);
    const int32_t result = loaders->RemoveLoader(loader);
    delete loader;
    *handle = nullptr;
    return result;
}

int32_t ReleaseLoadedPart(LoadedPart_** part) {
    if (!StartedLoaders())
        return kEFail;
    if (!part)
        return kEInvalidArg;
    if (*part)
        (*part)->Release();
    *part = nullptr;
    return kOk;
}

void AttachPartToItem(LoadedItemStruct_TYP* item, LoadedPart_* part) {
    if (!item)
        return;
    // The release callback receives the part, so the bytes go back once the part exists. Passing
    // null also clears item->part, which keeps a later DestroyItem from deleting a part that is
    // already gone.
    if (!KeepsRawData(item->kind))
        GiveBackRawBytes(item, part);
    item->part = part;
}

void CallLoadHook(LoadedItemStruct_TYP* item, LoadedPart_* part) {
    if (!item || !g_current || !g_current->loadHook || !*g_current->loadHook)
        return;
    (*g_current->loadHook)(item->loader, item->kind, item->resolvedName, item->cookie, part);
}

void GiveBackRawBytes(LoadedItemStruct_TYP* item, LoadedPart_* part) {
    // An owned copy is freed here; otherwise the loader gets one release call if bytes, name or
    // cookie remain, so a null buffer with a cookie still goes back.
    if (item->owned) {
        std::free(item->rawBytes);
    } else if (item->loader && (item->rawBytes || item->loaderName || item->cookie)) {
        const LoaderCallbacksStruct_TYP& cb = item->loader->callbacks;
        cb.release(cb.user, item->rawBytes, item->loaderName, item->cookie, part);
    }
    // Cleared so that a repeated call does nothing, which DestroyItem relies on.
    item->rawBytes = nullptr;
    item->loaderName = nullptr;
    item->cookie = nullptr;
    item->owned = 0;
}

// Does not free rawBytes, so GiveBackRawBytes must run first.
void FreeItemRecord(LoadedItemStruct_TYP* item) {
    std::free(item->requestedName);
    std::free(item->resolvedName);
    std::free(item);
}

} // namespace ZTX
