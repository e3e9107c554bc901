#pragma once
// Named resources delivered by pluggable loaders: items, loaders, the loader registry and the cache of
// released shared parts. Windows-free; the engine context owns one registry and one cache.

#include <cstdint>
#include <list>

#include "engine/core/loaded_part.h"
#include "engine/core/quil_vector.h"
#include "engine/core/result_codes.h"

namespace ZTX {

// Resource kinds.
enum : int32_t {
    kKindTexture = 0,
    kKindMaterial = 1,
    kKindModel = 2,
    kKindFile3 = 3,          // has a default file loader; nothing requests it
    kKindModelCompanion = 4, // raw bytes only; no loader supplies it
    kResourceKindCount = 5,
};

// Item flags.
enum : uint32_t {
    kItemNoCache = 1u, // never goes to the release cache
    kItemPrivate = 2u, // not listed, never shared
    kItemFlagsPrivate = kItemNoCache | kItemPrivate,
};

// Loader answers.
enum : int32_t {
    kLoaderDelivered = 0,
    kLoaderExistingPart = 1,
    kLoaderNotMine = -3,
};

class Loader_;

#pragma pack(push, 1)
// One named resource as its loader delivered it.
struct LoadedItemStruct_TYP {
    int32_t kind;
    uint32_t flags;
    void* rawBytes;      // null once dropped
    uint32_t size;       // kept after the bytes are dropped; the unit of the cache's accounting
    Loader_* loader;     // null for memory items and after the loader was unregistered
    char* requestedName; // upper-cased heap copy; null for memory items
    char* resolvedName;  // upper-cased heap copy of what the loader reported, or the memory item's name
    char* loaderName;    // the loader's own string, handed back in its release callback
    void* cookie;
    LoadedPart_* part;
    uint8_t owned; // rawBytes is the item's own heap copy
};

// What a loader's load callback is asked: the name exactly as the caller passed it, and the user word.
struct LoaderRequestStruct_TYP {
    const char* name;
    void* user;
};

typedef int32_t (*LoaderLoadFn)(const LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size,
                                char** resolvedName, void** cookie);
typedef void (*LoaderReleaseFn)(void* user, void* bytes, char* loaderName, void* cookie, LoadedPart_* part);
typedef void (*LoaderUnloadedFn)(void* user, Loader_* loader, const char* resolvedName);
typedef int32_t (*LoaderGetLODsFn)(void* user, const char* name, IquilVector<LoaderLODStruct_TYP>* list);
typedef int32_t (*LoaderGetAlternativesFn)(void* user, const char* name,
                                           IquilVector<LoaderAlternativeStruct_TYP>* list);

// A loader's description. load and release are required, the rest optional.
struct LoaderCallbacksStruct_TYP {
    LoaderLoadFn load;
    LoaderReleaseFn release;
    LoaderUnloadedFn unloaded;
    void* user;
    LoaderGetLODsFn getLODs;
    LoaderGetAlternativesFn getAlternatives;
};
#pragma pack(pop)

// One registered loader; the pointer is the handle the registering code keeps.
class Loader_ {
  public:
    Loader_(int32_t kind, const LoaderCallbacksStruct_TYP& callbacks) : kind(kind), callbacks(callbacks) {}
    virtual ~Loader_() = default;
    Loader_(const Loader_&) = delete;
    Loader_& operator=(const Loader_&) = delete;

    int32_t kind;
    LoaderCallbacksStruct_TYP callbacks;
};

class AllLoaders_;

// Parts whose last user let go, oldest first, kept up to a byte budget.
class ReleaseCache_ {
  public:
    static constexpr uint32_t kDefaultBudget = 0x400000;

    ReleaseCache_() = default;
    ~ReleaseCache_();
    ReleaseCache_(const ReleaseCache_&) = delete;
    ReleaseCache_& operator=(const ReleaseCache_&) = delete;

    // The registry whose items the cache destroys on eviction.
    void Bind(AllLoaders_* loaders) { loaders_ = loaders; }

    void Put(LoadedPart_* part);
    void Take(LoadedPart_* part);
    void Flush();
    void DropLoader(Loader_* loader);

    uint32_t total = 0;
    uint32_t budget = kDefaultBudget;
    std::list<LoadedPart_*> parts; // oldest first
    uint8_t enabled = 1;

  private:
    AllLoaders_* loaders_ = nullptr;
};

// The loader registry: loaders in asking order and the shared items in creation order.
class AllLoaders_ {
  public:
    AllLoaders_() = default;
    virtual ~AllLoaders_();
    AllLoaders_(const AllLoaders_&) = delete;
    AllLoaders_& operator=(const AllLoaders_&) = delete;

    // The cache this registry's shared parts go to.
    void Bind(ReleaseCache_* cache) { cache_ = cache; }

    // 0 with an item (one more reference on its part when it has one), 1 with an existing part in the slot,
    // -1 for a null slot or an empty name, else the last loader error (or -1).
    int32_t FindOrLoadItem(int32_t kind, const char* name, bool useCache, LoadedItemStruct_TYP** outItem);
    int32_t FindOrLoadSharedItem(int32_t kind, const char* name, LoadedItemStruct_TYP** outItem) {
        return FindOrLoadItem(kind, name, true, outItem);
    }
    // A listed item holding a heap copy of size bytes (no copy when bytes is null).
    int32_t AddMemoryItem(uint32_t size, const void* bytes, int32_t kind, const char* name,
                          LoadedItemStruct_TYP** outItem);
    bool Find(int32_t kind, const char* upperName, LoadedItemStruct_TYP** outItem) const;
    int32_t GetLODs(int32_t kind, const char* name, IquilVector<LoaderLODStruct_TYP>* list);
    int32_t GetAlternatives(int32_t kind, const char* name, IquilVector<LoaderAlternativeStruct_TYP>* list);
    int32_t DestroyItem(LoadedItemStruct_TYP* item);
    int32_t AddLoader(Loader_* loader, bool prepend);
    int32_t RemoveLoader(Loader_* loader);

    ReleaseCache_* Cache() const { return cache_; }
    // Destroys the cache's parts, then every item (models first), then the loaders still registered; the
    // cache stays disabled. The destructor does the same.
    void DestroyAll();

    std::list<Loader_*> loaders;            // asking order
    std::list<LoadedItemStruct_TYP*> items; // shared items, creation order

  private:
    // Appends a new item to the shared list; when that runs out of memory, the item's bytes go back and the
    // item is freed before the exception goes on.
    void ListOrGiveUp(LoadedItemStruct_TYP* item);

    ReleaseCache_* cache_ = nullptr;
};

// Called by each part built from an item, after attaching it: (loader, kind, resolved name, cookie, part).
typedef void (*LoadHookFn)(Loader_* loader, int32_t kind, const char* resolvedName, void* cookie,
                           LoadedPart_* part);

// What the resource manager needs of the engine context. The context owns one and makes it current while
// it is the current context; tests may build their own.
struct ResourceContext_ {
    AllLoaders_* loaders = nullptr;
    ReleaseCache_* cache = nullptr;
    const uint8_t* started = nullptr;     // the context's started flag
    const uint8_t* keepRawData = nullptr; // one flag per resource kind
    LoadHookFn* loadHook = nullptr;       // the context's load-hook slot
};

ResourceContext_* CurrentResourceContext();
void SetCurrentResourceContext(ResourceContext_* context);
// The current registry when the engine runs with a started context, else null.
AllLoaders_* StartedLoaders();

// Engine calls.
// E_FAIL when the engine is not started; E_INVALIDARG without callbacks, load or release, or handle slot.
int32_t RegisterLoader(int32_t kind, const LoaderCallbacksStruct_TYP* callbacks, bool prepend,
                       Loader_** handle);
// Drops the loader's cached parts, detaches its items in use, deletes it and clears the slot.
int32_t UnregisterLoader(Loader_** handle);
// Releases one reference when the part is not null and clears the pointer.
int32_t ReleaseLoadedPart(LoadedPart_** part);

// Gives the item's raw bytes back (unless its kind keeps them) and stores the part. A null part is what
// loading code passes when its build failed.
void AttachPartToItem(LoadedItemStruct_TYP* item, LoadedPart_* part);
// Calls the current context's load hook, when one is set, for a part just attached to its item.
void CallLoadHook(LoadedItemStruct_TYP* item, LoadedPart_* part);

// Heap copy (malloc) of a name with ASCII letters upper-cased; null for null.
char* UpperCaseCopy(const char* name);
// Upper-cases ASCII letters in place.
void UpperCaseInPlace(char* name);

} // namespace ZTX
