// The loader registry: asking loaders for names, the shared items, and their destruction.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/item_memory.h"
#include "engine/core/resource_manager.h"

namespace ZTX {

namespace {

// Calloc leaves each field zero or null, so FreeItemRecord also works on a record whose names were
// never set. Null when memory runs out.
LoadedItemStruct_TYP* NewItem() {
    return static_cast<LoadedItemStruct_TYP*>(std::calloc(1, sizeof(LoadedItemStruct_TYP)));
}

// A null name matches nothing, not even another null, so an item lacking one of its two names is
// found only by the other.
bool SameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// Loader result 0 or 1 ends the search; anything else is remembered as the last error.
template <class AskFn> int32_t AskLoaders(const std::list<Loader_*>& loaders, int32_t kind, AskFn ask) {
    // Stays -1 when no loader of this kind answers or each one says kLoaderNotMine. Answers -5
    // then -3 give -5; answers -5 then 0 give 0, since a delivery outweighs earlier errors.
    int32_t lastError = -1;
    // Copy: a callback may not change the registry, but a copy keeps the walk safe if it does.
    const std::vector<Loader_*> order(loaders.begin(), loaders.end());
    for (Loader_* loader : order) {
        if (loader->kind != kind)
            continue;
        int32_t result = 0;
        if (!ask(loader, &result))
            continue; // loader lacks the callback
        if (result == kLoaderDelivered || result == kLoaderExistingPart)
            return result;
        if (result != kLoaderNotMine)
            lastError = result;
    }
    return lastError;
}

} // namespace

AllLoaders_::~AllLoaders_() {
    DestroyAll();
}

void AllLoaders_::DestroyAll() {
    // Disabled before the flush, so that Put keeps nothing and a shared part released during the
    // teardown is not cached again.
    if (cache_) {
        cache_->enabled = 0;
        cache_->Flush();
    }
    // Models first: deleting a model releases its materials and textures, which destroys their items, so
    // the list is read again from the front after each one.
    for (int pass = 0; pass < 2; ++pass) {
        for (;;) {
            auto it = std::find_if(items.begin(), items.end(), [pass](const LoadedItemStruct_TYP* item) {
                return pass == 1 || item->kind == kKindModel;
            });
            if (it == items.end())
                break;
            LoadedItemStruct_TYP* item = *it;
            // Unlinked first, because deleting the part can re-enter DestroyItem, which edits this
            // same list and must not find this item in it.
            items.erase(it);
            DestroyItemAndPart(item, item->part);
        }
    }
    // Loaders go last: destroying the items above may still call their release callbacks.
    for (Loader_* loader : loaders)
        delete loader;
    loaders.clear();
}

// Looks for a shared part first, then asks the loaders and wraps the delivered bytes in a new item
// that has no part yet; PartOfItem builds it. The lookup uses the upper-cased copy, while loaders
// see the name as passed.
int32_t AllLoaders_::FindOrLoadItem(int32_t kind, const char* name, bool useCache,
                                    LoadedItemStruct_TYP** outItem) {
    if (!outItem)
        return -1;
    *outItem = nullptr;
    if (!name || !*name)
        return -1;
    char* upper = UpperCaseCopy(name);
    if (!upper)
        return -1;

    LoadedItemStruct_TYP* found = nullptr;
    if (useCache && Find(kind, upper, &found)) {
        std::free(upper);
        // Find returns only items with a part. Count 0 means the last user let go; Take unlinks
        // the part from the cache and subtracts its size before the count returns to 1, or a later
        // eviction would destroy a part in use.
        if (found->part->RefCount() == 0 && cache_)
            cache_->Take(found->part);
        found->part->AddRef();
        *outItem = found;
        return 0;
    }

    void* bytes = nullptr;
    uint32_t size = 0;
    char* resolved = nullptr;
    void* cookie = nullptr;
    Loader_* deliverer = nullptr;
    const int32_t result = AskLoaders(loaders, kind, [&](Loader_* loader, int32_t* r) {
        // Reset for each loader, so that values left by one that declined are not taken for the
        // next one's answer.
        bytes = nullptr;
        size = 0;
        resolved = nullptr;
        cookie = nullptr;
        const LoaderRequestStruct_TYP request{name, loader->callbacks.user};
        *r = loader->callbacks.load(&request, &bytes, &size, &resolved, &cookie);
        deliverer = loader;
        return true;
    });
    // Here the bytes slot carries a part, not a buffer, and goes out cast to an item pointer.
    // Callers must test for result 1 before using the slot as an item.
    if (result == kLoaderExistingPart) {
        std::free(upper);
        *outItem = reinterpret_cast<LoadedItemStruct_TYP*>(bytes);
        return kLoaderExistingPart;
    }
    if (result != kLoaderDelivered) {
        std::free(upper);
        return result;
    }

    LoadedItemStruct_TYP* item = NewItem();
    if (!item) {
        std::free(upper);
        const LoaderCallbacksStruct_TYP& cb = deliverer->callbacks;
        cb.release(cb.user, bytes, resolved, cookie, nullptr);
        return -1;
    }
    item->kind = deliverer->kind;
    item->flags = useCache ? 0u : kItemFlagsPrivate;
    // A buffer delivered with size 0 is still kept so that it goes back to its loader.
    item->rawBytes = bytes;
    item->size = size;
    item->loader = deliverer;
    item->loaderName = resolved;
    item->cookie = cookie;
    item->resolvedName = UpperCaseCopy(resolved);
    // The item owns this copy from here on. Find skips the item until AttachPartToItem stores a
    // part.
    item->requestedName = upper;
    if (useCache)
        ListOrGiveUp(item);
    *outItem = item;
    return 0;
}

void AllLoaders_::ListOrGiveUp(LoadedItemStruct_TYP* item) {
    try {
        items.push_back(item);
    } catch (...) {
        GiveBackRawBytes(item, nullptr);
        FreeItemRecord(item);
        throw;
    }
}

int32_t AllLoaders_::AddMemoryItem(uint32_t size, const void* bytes, int32_t kind, const char* name,
                                   LoadedItemStruct_TYP** outItem) {
    if (!outItem)
        return kEInvalidArg;
    *outItem = nullptr;
    LoadedItemStruct_TYP* item = NewItem();
    if (!item)
        return kEFail;
    if (bytes) {
        // malloc(0) may return null, which would look like a failed allocation, so size 0 asks for
        // 1 byte.
        item->rawBytes = std::malloc(size ? size : 1);
        if (!item->rawBytes) {
            std::free(item);
            return kEFail;
        }
        std::memcpy(item->rawBytes, bytes, size);
    }
    item->kind = kind;
    item->owned = 1;
    item->size = size;
    item->resolvedName = UpperCaseCopy(name);
    ListOrGiveUp(item);
    *outItem = item;
    return kOk;
}

// The comparison is exact, so the name must already be upper-cased: "wood" does not match a stored
// "WOOD". Takes no reference; FindOrLoadItem adds the caller's.
bool AllLoaders_::Find(int32_t kind, const char* upperName, LoadedItemStruct_TYP** outItem) const {
    if (outItem)
        *outItem = nullptr;
    if (!upperName)
        return false;
    for (LoadedItemStruct_TYP* item : items) {
        if (!item->part || item->kind != kind || (item->flags & kItemNoCache))
            continue;
        if (SameName(upperName, item->resolvedName) || SameName(upperName, item->requestedName)) {
            if (outItem)
                *outItem = item;
            return true;
        }
    }
    return false;
}

int32_t AllLoaders_::GetLODs(int32_t kind, const char* name, IquilVector<LoaderLODStruct_TYP>* list) {
    if (!list)
        return -1;
    list->Clear();
    if (!name || !*name)
        return -1;
    return AskLoaders(loaders, kind, [&](Loader_* loader, int32_t* r) {
        if (!loader->callbacks.getLODs)
            return false;
        *r = loader->callbacks.getLODs(loader->callbacks.user, name, list);
        return true;
    });
}

int32_t AllLoaders_::GetAlternatives(int32_t kind, const char* name,
                                     IquilVector<LoaderAlternativeStruct_TYP>* list) {
    if (!list)
        return -1;
    list->Clear();
    if (!name || !*name)
        return -1;
    return AskLoaders(loaders, kind, [&](Loader_* loader, int32_t* r) {
        if (!loader->callbacks.getAlternatives)
            return false;
        *r = loader->callbacks.getAlternatives(loader->callbacks.user, name, list);
        return true;
    });
}

int32_t AllLoaders_::DestroyItem(LoadedItemStruct_TYP* item) {
    if (!item)
        return kEInvalidArg;
    // Private items are not in the list, so the search below would answer kEFail for them. Their
    // loader gets no unloaded call.
    if (item->flags & kItemPrivate) {
        DestroyItemAndPart(item, item->part);
        return kOk;
    }
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end())
        return kEFail;
    // Unlisted before anything is destroyed: deleting the part may release further shared parts.
    items.erase(it);
    // Makes the loader see release before unloaded. The fields are cleared here, so the second
    // pass inside DestroyItemAndPart calls nothing, and the record lives on until unloaded has
    // read resolvedName.
    GiveBackRawBytes(item, item->part);
    if (item->loader && item->loader->callbacks.unloaded) {
        const LoaderCallbacksStruct_TYP& cb = item->loader->callbacks;
        cb.unloaded(cb.user, item->loader, item->resolvedName);
    }
    DestroyItemAndPart(item, item->part);
    return kOk;
}

int32_t AllLoaders_::AddLoader(Loader_* loader, bool prepend) {
    if (!loader)
        return kEInvalidArg;
    if (prepend)
        loaders.push_front(loader);
    else
        loaders.push_back(loader);
    return kOk;
}

int32_t AllLoaders_::RemoveLoader(Loader_* loader) {
    for (LoadedItemStruct_TYP* item : items) {
        if (item->loader != loader)
            continue;
        // The bytes go back while the loader can still be called; clearing the pointer then keeps
        // later teardown from calling a deleted loader. The item stays listed, and its part stays
        // usable.
        GiveBackRawBytes(item, nullptr);
        item->loader = nullptr;
    }
    auto it = std::find(loaders.begin(), loaders.end(), loader);
    if (it == loaders.end())
        return kEFail;
    // Only unlinks; deleting the loader is left to the caller, as UnregisterLoader does.
    loaders.erase(it);
    return kOk;
}

} // namespace ZTX
