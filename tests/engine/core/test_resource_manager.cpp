// The resource manager with test loaders and test parts: sharing by name, reference counts, the release
// cache, the asking order of loaders and their unregistration.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/core/guarded_call.h"
#include "engine/core/resource_load.h"
#include "engine/core/resource_manager.h"

using namespace ZTX;

// Packed record fields are copied before an assertion binds a reference to them.
template <class T> T Val(T value) {
    return value;
}

namespace {

constexpr uint32_t kMiB = 0x100000;

// A loader serving names from a table; counts its callbacks and checks that every buffer comes back.
struct TestLoader {
    struct Entry {
        std::string resolved; // empty: report none
        uint32_t size;
    };
    std::map<std::string, Entry> files; // by name exactly as requested
    int32_t answer = 0;                 // when not 0: answer this for every name
    LoadedPart_* existing = nullptr;    // answered with result 1 when set
    int loads = 0, releases = 0, unloads = 0;
    int outstanding = 0; // buffers handed out and not yet back
    std::vector<std::string> unloadedNames;
    Loader_* handle = nullptr;

    static int32_t Load(const LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size, char** resolved,
                        void** cookie) {
        auto* self = static_cast<TestLoader*>(request->user);
        ++self->loads;
        if (self->existing) {
            *bytes = self->existing;
            return kLoaderExistingPart;
        }
        if (self->answer != 0)
            return self->answer;
        auto it = self->files.find(request->name);
        if (it == self->files.end())
            return kLoaderNotMine;
        *size = it->second.size;
        *bytes = std::malloc(8); // the contents do not matter; only the size is accounted
        *resolved = it->second.resolved.empty() ? nullptr : strdup(it->second.resolved.c_str());
        *cookie = self;
        ++self->outstanding;
        return kLoaderDelivered;
    }
    static void Release(void* user, void* bytes, char* name, void* cookie, LoadedPart_*) {
        auto* self = static_cast<TestLoader*>(user);
        ++self->releases;
        if (bytes)
            --self->outstanding;
        std::free(bytes);
        std::free(name);
    }
    static void Unloaded(void* user, Loader_*, const char* resolved) {
        auto* self = static_cast<TestLoader*>(user);
        ++self->unloads;
        self->unloadedNames.push_back(resolved ? resolved : "");
    }
    LoaderCallbacksStruct_TYP Callbacks() { return {Load, Release, Unloaded, this, nullptr, nullptr}; }
};

int g_partsAlive = 0;
std::vector<std::string> g_destroyed; // names of destroyed parts that have one, in order

// A part as textures, materials and models are built: attach to the item in the constructor. A part may
// hold other parts, as a model holds its materials, and releases them when it is deleted.
struct TestPart : LoadedPart_ {
    explicit TestPart(LoadedItemStruct_TYP* item) : LoadedPart_(item) {
        ++g_partsAlive;
        AttachPartToItem(item, this);
        CallLoadHook(item, this);
    }
    ~TestPart() override {
        --g_partsAlive;
        if (!name.empty())
            g_destroyed.push_back(name);
        for (LoadedPart_* child : children)
            child->Release();
    }
    std::vector<LoadedPart_*> children;
    std::string name;
};

class ResourceManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_partsAlive = 0;
        g_destroyed.clear();
        registry = new AllLoaders_;
        cache.Bind(registry);
        registry->Bind(&cache);
        context.loaders = registry;
        context.cache = &cache;
        context.started = &started;
        context.keepRawData = keepRaw;
        context.loadHook = &hook;
        SetCurrentResourceContext(&context);
    }
    void TearDown() override {
        delete registry; // destroys what is left, as the engine does at shutdown
        SetCurrentResourceContext(nullptr);
        EXPECT_EQ(g_partsAlive, 0);
    }

    void Register(TestLoader& loader, int32_t kind = kKindTexture, bool prepend = false) {
        LoaderCallbacksStruct_TYP cb = loader.Callbacks();
        ASSERT_EQ(RegisterLoader(kind, &cb, prepend, &loader.handle), kOk);
    }

    // The loading protocol of every resource kind; an item of size 0 fails to build with code -7.
    TestPart* Load(const char* name, int32_t kind = kKindTexture, bool useCache = true) {
        LoadedItemStruct_TYP* item = nullptr;
        if (registry->FindOrLoadItem(kind, name, useCache, &item) != 0)
            return nullptr;
        TestPart* part = nullptr;
        lastResult =
            PartOfItem(*registry, item, &part, &lastBuilt, [](LoadedItemStruct_TYP* item, TestPart** out) {
                if (item->size == 0)
                    return -7;
                *out = new TestPart(item);
                return 0;
            });
        return part;
    }
    int32_t lastResult = 0;
    bool lastBuilt = false;

    // Loaders outlive the registry: its destruction still calls them.
    TestLoader& NewLoader() { return loaders.emplace_back(); }
    std::deque<TestLoader> loaders;

    AllLoaders_* registry = nullptr;
    ReleaseCache_ cache;
    uint8_t started = 1;
    uint8_t keepRaw[kResourceKindCount] = {};
    LoadHookFn hook = nullptr;
    ResourceContext_ context;
};

TEST_F(ResourceManagerTest, SharesPartsByNameWithoutRegardToCase) {
    TestLoader& loader = NewLoader();
    loader.files["tex\\a.png"] = {"", 100};
    Register(loader);
    TestPart* first = Load("tex\\a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(loader.outstanding, 0) << "bytes go back once the part is built";
    TestPart* second = Load("TEX\\A.PNG");
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->RefCount(), 2);
    EXPECT_EQ(loader.loads, 1);
    EXPECT_STREQ(Val(first->Item()->requestedName), "TEX\\A.PNG");
}

TEST_F(ResourceManagerTest, FindsAPartUnderItsResolvedAndItsRequestedName) {
    TestLoader& loader = NewLoader();
    loader.files["a.png"] = {"c:\\data>tex\\a.png", 10};
    Register(loader);
    TestPart* part = Load("a.png");
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(Val(part->Item()->resolvedName), "C:\\DATA>TEX\\A.PNG");
    EXPECT_EQ(Load("C:\\Data>Tex\\A.png"), part);
    EXPECT_EQ(Load("A.PNG"), part);
    EXPECT_EQ(part->RefCount(), 3);
    EXPECT_EQ(loader.loads, 1);
    EXPECT_EQ(Load("a.png", kKindMaterial), nullptr) << "another kind never matches";
}

TEST_F(ResourceManagerTest, LastReleaseKeepsASharedPartCachedUntilLoadedAgain) {
    TestLoader& loader = NewLoader();
    loader.files["a"] = {"", 1000};
    Register(loader);
    TestPart* part = Load("a");
    LoadedPart_* slot = part;
    ASSERT_EQ(ReleaseLoadedPart(&slot), kOk);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(part->RefCount(), 0);
    EXPECT_EQ(cache.total, 1000u);
    ASSERT_EQ(cache.parts.size(), 1u);
    EXPECT_EQ(g_partsAlive, 1);

    EXPECT_EQ(Load("A"), part);
    EXPECT_EQ(part->RefCount(), 1);
    EXPECT_TRUE(cache.parts.empty());
    EXPECT_EQ(cache.total, 0u);
    EXPECT_EQ(loader.loads, 1);
    part->Release();
    part->Release(); // one release too many changes nothing
    EXPECT_EQ(cache.parts.size(), 1u);
}

TEST_F(ResourceManagerTest, CacheEvictsOldestFirstWithinItsBudget) {
    TestLoader& loader = NewLoader();
    loader.files = {
        {"big", {"", 3 * kMiB}}, {"small", {"", kMiB}}, {"next", {"", kMiB}}, {"huge", {"", 5 * kMiB}}};
    Register(loader);
    for (const char* name : {"big", "small", "next"})
        Load(name)->Release();
    EXPECT_EQ(loader.unloadedNames, std::vector<std::string>{""}) << "only the 3 MiB part went";
    EXPECT_EQ(cache.total, 2 * kMiB);
    EXPECT_EQ(g_partsAlive, 2);
    Load("big")->Release(); // loaded again from the loader, evicting "small"
    EXPECT_EQ(loader.loads, 4);
    EXPECT_EQ(cache.total, 4 * kMiB);
}

TEST_F(ResourceManagerTest, APartLargerThanTheBudgetStaysUntilTheNextPut) {
    TestLoader& loader = NewLoader();
    loader.files = {{"small", {"", kMiB}}, {"huge", {"", 5 * kMiB}}, {"other", {"", 1}}};
    Register(loader);
    Load("small")->Release();
    TestPart* huge = Load("huge");
    huge->Release();
    ASSERT_EQ(cache.parts.size(), 1u) << "the small part was evicted to make room";
    EXPECT_EQ(cache.parts.front(), huge);
    EXPECT_EQ(cache.total, 5 * kMiB);
    Load("other")->Release();
    ASSERT_EQ(cache.parts.size(), 1u);
    EXPECT_EQ(cache.total, 1u);
    EXPECT_EQ(loader.unloads, 2);
}

TEST_F(ResourceManagerTest, LoadersAreAskedInOrderWithTheirAnswers) {
    TestLoader& back = NewLoader();
    TestLoader& front = NewLoader();
    TestLoader& failing = NewLoader();
    back.files["x"] = {"", 5};
    front.files["x"] = {"", 7};
    failing.answer = -20;
    Register(back);
    Register(failing, kKindTexture, true);
    Register(front, kKindTexture, true); // newest prepended: asked first
    TestPart* part = Load("x");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Val(part->Item()->loader), front.handle);
    EXPECT_EQ(failing.loads, 0);

    // "y" is nobody's: front says -3, failing errs, back says -3; the error is what the caller gets.
    LoadedItemStruct_TYP* item = reinterpret_cast<LoadedItemStruct_TYP*>(1);
    EXPECT_EQ(registry->FindOrLoadItem(kKindTexture, "y", true, &item), -20);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(back.loads, 1);

    // An error does not stop a later loader from delivering.
    front.files.clear();
    back.files["z"] = {"", 3};
    TestPart* z = Load("z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(Val(z->Item()->loader), back.handle);

    // No loader of the kind: -1. Empty names and a null slot: -1.
    EXPECT_EQ(registry->FindOrLoadItem(kKindModel, "x", true, &item), -1);
    EXPECT_EQ(registry->FindOrLoadItem(kKindTexture, "", true, &item), -1);
    EXPECT_EQ(registry->FindOrLoadItem(kKindTexture, "x", true, nullptr), -1);
}

TEST_F(ResourceManagerTest, ALoaderAnsweringOneHandsBackAnExistingPartAndNoItem) {
    TestLoader& loader = NewLoader();
    TestPart* own = new TestPart(nullptr);
    loader.existing = own;
    Register(loader);
    LoadedItemStruct_TYP* slot = nullptr;
    EXPECT_EQ(registry->FindOrLoadItem(kKindTexture, "any", true, &slot), 1);
    EXPECT_EQ(reinterpret_cast<LoadedPart_*>(slot), own);
    EXPECT_TRUE(registry->items.empty());
    own->Release(); // no item: deleted at once
    EXPECT_EQ(g_partsAlive, 0);
}

TEST_F(ResourceManagerTest, UnregisteringDestroysCachedPartsAndDetachesPartsInUse) {
    TestLoader& loader = NewLoader();
    TestLoader& other = NewLoader();
    loader.files = {{"cached1", {"c1", 10}}, {"cached2", {"c2", 20}}, {"live", {"l", 30}}};
    other.files = {{"keep", {"k", 5}}};
    Register(loader);
    Register(other);
    Load("cached1")->Release();
    Load("keep")->Release();
    Load("cached2")->Release();
    TestPart* live = Load("live");

    ASSERT_EQ(UnregisterLoader(&loader.handle), kOk);
    EXPECT_EQ(loader.handle, nullptr);
    EXPECT_EQ(loader.unloadedNames, (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(cache.total, 5u);
    ASSERT_EQ(cache.parts.size(), 1u);
    EXPECT_EQ(Val(live->Item()->loader), nullptr);
    EXPECT_EQ(live->RefCount(), 1);

    // The detached part lives on, is cached at its last release and evicted without callbacks.
    live->Release();
    EXPECT_EQ(cache.total, 35u);
    cache.Flush();
    EXPECT_EQ(loader.unloads, 2);
    EXPECT_EQ(other.unloads, 1);
    EXPECT_EQ(loader.outstanding, 0);

    Loader_* stale = new Loader_(kKindTexture, loader.Callbacks());
    EXPECT_EQ(UnregisterLoader(&stale), kEFail) << "not registered";
    EXPECT_EQ(stale, nullptr);
    Loader_* none = nullptr;
    EXPECT_EQ(UnregisterLoader(&none), kOk);
    EXPECT_EQ(UnregisterLoader(nullptr), kEInvalidArg);
}

TEST_F(ResourceManagerTest, PrivateLoadsAreNeverSharedAndGoAtTheirLastRelease) {
    TestLoader& loader = NewLoader();
    loader.files["p"] = {"p", 10};
    Register(loader);
    TestPart* a = Load("p", kKindTexture, false);
    TestPart* b = Load("p", kKindTexture, false);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Val(a->Item()->flags), kItemFlagsPrivate);
    EXPECT_TRUE(registry->items.empty());
    EXPECT_NE(Load("p"), a) << "a shared load does not find a private one";
    a->Release();
    b->Release();
    EXPECT_EQ(loader.unloads, 0);
    EXPECT_EQ(g_partsAlive, 1) << "only the shared load is left, in use";
}

TEST_F(ResourceManagerTest, DestroyingACachedPartMayReleaseOtherSharedParts) {
    // A model holds two materials; evicting, flushing or dropping the model releases them into the cache
    // while the cache is being walked.
    TestLoader& loader = NewLoader();
    loader.files = {{"model", {"", 3 * kMiB}},
                    {"m1", {"", kMiB / 2}},
                    {"m2", {"", kMiB / 2}},
                    {"filler", {"", 2 * kMiB}}};
    Register(loader);
    TestPart* model = Load("model");
    model->children = {Load("m1"), Load("m2")};
    model->Release();
    EXPECT_EQ(cache.parts.size(), 1u);
    Load("filler")->Release(); // evicts the model, whose materials then enter the cache
    EXPECT_EQ(g_partsAlive, 3);
    uint64_t sum = 0;
    for (LoadedPart_* p : cache.parts)
        sum += p->Item()->size;
    EXPECT_EQ(sum, cache.total);
    EXPECT_EQ(cache.total, 3 * kMiB);

    TestPart* again = Load("model");
    again->children = {Load("m1")};
    again->Release();
    cache.Flush();
    EXPECT_TRUE(cache.parts.empty());
    EXPECT_EQ(cache.total, 0u);
    EXPECT_EQ(g_partsAlive, 0);
    EXPECT_EQ(loader.outstanding, 0);
}

TEST_F(ResourceManagerTest, ShutdownDestroysModelsBeforeTheirMaterials) {
    TestLoader& textures = NewLoader();
    TestLoader& models = NewLoader();
    textures.files = {{"m1", {"", 10}}};
    models.files = {{"model", {"", 10}}};
    Register(textures);
    Register(models, kKindModel);
    TestPart* material = Load("m1");
    TestPart* model = Load("model", kKindModel);
    model->children = {material}; // the model holds the only reference of its material
    material->name = "material";
    model->name = "model";
    // Shutdown with both alive: the model goes first and releases its material, which goes then.
    delete registry;
    registry = nullptr;
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"model", "material"}));
}

TEST_F(ResourceManagerTest, AFailedBuildGivesTheBytesBackAndAsksTheLoaderAgainNextTime) {
    TestLoader& loader = NewLoader();
    loader.files["empty"] = {"", 0};
    loader.files["a"] = {"", 10};
    Register(loader);
    EXPECT_EQ(Load("empty"), nullptr);
    EXPECT_EQ(lastResult, -7) << "the build's own code";
    EXPECT_EQ(loader.outstanding, 0);
    EXPECT_EQ(loader.releases, 1) << "given back once";
    EXPECT_TRUE(registry->items.empty());
    EXPECT_EQ(Load("empty"), nullptr);
    EXPECT_EQ(loader.loads, 2) << "the failed name is asked again";

    TestPart* a = Load("a");
    EXPECT_TRUE(lastBuilt);
    EXPECT_EQ(Load("a"), a);
    EXPECT_FALSE(lastBuilt) << "an item's existing part is handed back, not built again";
    a->Release();
    a->Release();

    // A build that gives neither a part nor a code fails with E_FAIL.
    LoadedItemStruct_TYP* item = nullptr;
    ASSERT_EQ(registry->FindOrLoadItem(kKindTexture, "a", true, &item), 0);
    item->part->Release(); // the cached part, back to the cache: the item keeps its part
    ASSERT_EQ(registry->FindOrLoadItem(kKindTexture, "empty", true, &item), 0);
    TestPart* none = nullptr;
    bool built = true;
    EXPECT_EQ(PartOfItem(*registry, item, &none, &built, [](LoadedItemStruct_TYP*, TestPart**) { return 0; }),
              kEFail);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(built);
    EXPECT_EQ(registry->items.size(), 1u) << "only the cached one is left";
}

// A part whose constructor runs out of memory after it has attached itself to its item.
struct PartOutOfMemory : LoadedPart_ {
    explicit PartOutOfMemory(LoadedItemStruct_TYP* item) : LoadedPart_(item) {
        AttachPartToItem(item, this);
        throw std::bad_alloc();
    }
};

TEST_F(ResourceManagerTest, ABuildThatRunsOutOfMemoryGivesItsItemUp) {
    TestLoader& loader = NewLoader();
    loader.files = {{"a", {"", 10}}};
    Register(loader);
    auto load = [&] {
        return GuardedCall([&] {
            LoadedItemStruct_TYP* item = nullptr;
            if (registry->FindOrLoadItem(kKindTexture, "a", true, &item) != 0)
                return -1;
            PartOutOfMemory* part = nullptr;
            bool built = false;
            return PartOfItem(*registry, item, &part, &built,
                              [](LoadedItemStruct_TYP* item, PartOutOfMemory** out) {
                                  *out = new PartOutOfMemory(item);
                                  return 0;
                              });
        });
    };
    EXPECT_EQ(load(), kEOutOfMemory);
    EXPECT_TRUE(registry->items.empty()) << "no item is left pointing at the freed part";
    EXPECT_EQ(loader.outstanding, 0);
    EXPECT_EQ(load(), kEOutOfMemory);
    EXPECT_EQ(loader.loads, 2) << "the name is asked of the loaders again";
    EXPECT_EQ(GuardedCall([]() -> int32_t { throw 1; }), kEFail);
}

TEST_F(ResourceManagerTest, KeptRawBytesGoBackThroughTheLoader) {
    TestLoader& loader = NewLoader();
    loader.files = {{"a", {"", 10}}, {"b", {"", 10}}};
    Register(loader);
    keepRaw[kKindTexture] = 1;
    TestPart* a = Load("a");
    TestPart* b = Load("b", kKindTexture, false);
    EXPECT_NE(Val(a->Item()->rawBytes), nullptr);
    EXPECT_EQ(loader.outstanding, 2);
    b->Release(); // private: its bytes go back to the loader
    EXPECT_EQ(loader.outstanding, 1);
    // The shared one is still held at shutdown: the registry gives its bytes back too.
}

TEST_F(ResourceManagerTest, MemoryItemsAreListedUnderTheirName) {
    const char bytes[4] = {1, 2, 3, 4};
    LoadedItemStruct_TYP* item = nullptr;
    ASSERT_EQ(registry->AddMemoryItem(4, bytes, kKindTexture, "mem.png", &item), kOk);
    EXPECT_EQ(Val(item->owned), 1);
    EXPECT_EQ(std::memcmp(item->rawBytes, bytes, 4), 0);
    TestPart* part = new TestPart(item);
    EXPECT_EQ(Val(item->rawBytes), nullptr);
    EXPECT_EQ(Load("MEM.PNG"), part);
    part->Release();
    part->Release();
    EXPECT_EQ(cache.total, 4u);
}

TEST_F(ResourceManagerTest, RegistrationChecksItsArguments) {
    TestLoader& loader = NewLoader();
    LoaderCallbacksStruct_TYP cb = loader.Callbacks();
    Loader_* handle = nullptr;
    EXPECT_EQ(RegisterLoader(0, nullptr, false, &handle), kEInvalidArg);
    EXPECT_EQ(RegisterLoader(0, &cb, false, nullptr), kEInvalidArg);
    cb.release = nullptr;
    EXPECT_EQ(RegisterLoader(0, &cb, false, &handle), kEInvalidArg);
    cb = loader.Callbacks();
    started = 0;
    EXPECT_EQ(RegisterLoader(0, &cb, false, &handle), kEFail);
    EXPECT_EQ(handle, nullptr);
    LoadedPart_* part = nullptr;
    EXPECT_EQ(ReleaseLoadedPart(&part), kEFail);
    started = 1;
    EXPECT_EQ(ReleaseLoadedPart(nullptr), kEInvalidArg);
    EXPECT_EQ(ReleaseLoadedPart(&part), kOk);
    EXPECT_EQ(registry->DestroyItem(nullptr), kEInvalidArg);
}

TEST_F(ResourceManagerTest, TheLoadHookSeesEachPartBuiltFromAnItem) {
    static std::vector<std::string> seen;
    seen.clear();
    hook = [](Loader_* loader, int32_t kind, const char* resolved, void* cookie, LoadedPart_* part) {
        seen.push_back(std::to_string(kind) + ":" + resolved + (cookie ? ":cookie" : "") +
                       (part->Item()->part == part ? ":attached" : ""));
    };
    TestLoader& loader = NewLoader();
    loader.files["h"] = {"hooked", 10};
    Register(loader, kKindMaterial);
    Load("h", kKindMaterial);
    Load("h", kKindMaterial); // found by name: no new part, no call
    EXPECT_EQ(seen, std::vector<std::string>{"1:HOOKED:attached"}) << "the cookie was dropped on attach";
}

TEST_F(ResourceManagerTest, ListCallbacksAreAskedInOrder) {
    struct Lists {
        static int32_t NotMine(void*, const char*, IquilVector<LoaderLODStruct_TYP>*) { return -3; }
        static int32_t Fill(void*, const char* name, IquilVector<LoaderLODStruct_TYP>* list) {
            list->PushBack({"LOD1", 10.0f});
            return 0;
        }
    };
    TestLoader& a = NewLoader();
    TestLoader& b = NewLoader();
    TestLoader& c = NewLoader();
    LoaderCallbacksStruct_TYP ca = a.Callbacks(), cb = b.Callbacks(), cc = c.Callbacks();
    ca.getLODs = Lists::NotMine;
    cc.getLODs = Lists::Fill; // b has no list callback
    ASSERT_EQ(RegisterLoader(kKindModel, &ca, false, &a.handle), kOk);
    ASSERT_EQ(RegisterLoader(kKindModel, &cb, false, &b.handle), kOk);
    ASSERT_EQ(RegisterLoader(kKindModel, &cc, false, &c.handle), kOk);
    LoaderLODList list;
    list.PushBack({"OLD", 1.0f});
    EXPECT_EQ(registry->GetLODs(kKindModel, "m", &list), 0);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_STREQ(Val(list.At(0)->name), "LOD1");
    LoaderAlternativeList alternatives;
    EXPECT_EQ(registry->GetAlternatives(kKindModel, "m", &alternatives), -1);
    EXPECT_EQ(registry->GetLODs(kKindModel, "", &list), -1);
    EXPECT_EQ(list.Size(), 0u);
}

} // namespace
