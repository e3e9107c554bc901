// Running out of memory inside the engine's flat calls: each allocation of a call is made to fail in turn.
// Whatever fails, the call returns a code (no exception leaves it), its output is null, and the registry is
// as before: no item is left behind and every byte a loader delivered was given back.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/core/core_globals.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/model.h"
#include "engine/scene/frame_renderer.h"
#include "engine/scene/model_loader.h"
#include "engine/scene/object.h"
#include "formats/material/material_library.h"
#include "formats/material/material_records.h"
#include "tests/frame/frame_env.h"
#include "tests/model_loader/model_files.h"

namespace {

// The allocation hook: while armed, the allocation numbered failAt (counted from 0) of the arming thread
// throws. Other threads allocate as usual.
DWORD g_thread = 0;
long g_failAt = -1;
long g_count = 0;
bool g_failed = false;

void* Allocate(size_t n) {
    if (g_failAt >= 0 && GetCurrentThreadId() == g_thread && g_count++ == g_failAt) {
        g_failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void Arm(long failAt) {
    g_thread = GetCurrentThreadId();
    g_count = 0;
    g_failed = false;
    g_failAt = failAt;
}

// True when the armed allocation was reached (and failed).
bool Disarm() {
    g_failAt = -1;
    return g_failed;
}

} // namespace

void* operator new(size_t n) {
    return Allocate(n);
}
void* operator new[](size_t n) {
    return Allocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

using namespace ZTX;
using model_files::TextX;

namespace {

using Bytes = std::vector<uint8_t>;

// Resources held in memory by upper-cased name, for every kind; counts what was delivered and given back.
struct MemoryFiles {
    std::map<std::string, Bytes> files;
    int delivered = 0;
    int givenBack = 0;
};

int32_t LoadMemory(const LoaderRequestStruct_TYP* r, void** bytes, uint32_t* size, char** resolved,
                   void** cookie) {
    auto* m = static_cast<MemoryFiles*>(r->user);
    std::string name = r->name;
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    auto it = m->files.find(name);
    if (it == m->files.end())
        return kLoaderNotMine;
    *bytes = std::malloc(it->second.size());
    std::memcpy(*bytes, it->second.data(), it->second.size());
    *size = uint32_t(it->second.size());
    *resolved = UpperCaseCopy(name.c_str());
    *cookie = nullptr;
    ++m->delivered;
    return kLoaderDelivered;
}

void ReleaseMemory(void* user, void* bytes, char* name, void*, LoadedPart_*) {
    ++static_cast<MemoryFiles*>(user)->givenBack;
    std::free(bytes);
    std::free(name);
}

Bytes Bmp2x2() {
    Bytes b(54 + 16, 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    b[26] = 1;
    b[28] = 24;
    for (size_t i = 54; i < b.size(); ++i)
        b[i] = 0x80;
    return b;
}

// A ZT3D model of the quad container, without animation and materials.
Bytes Zt3dQuad() {
    const Bytes geometry = model_files::QuadContainer();
    Bytes b(20, 0);
    std::memcpy(b.data(), "ZT3D", 4);
    for (int i = 0; i < 4; ++i)
        b[16 + i] = uint8_t(geometry.size() >> (8 * i));
    b.insert(b.end(), geometry.begin(), geometry.end());
    return b;
}

class OutOfMemoryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { started = ZXStart(nullptr); }
    static void TearDownTestSuite() { ZXStop(); }
    void SetUp() override {
        ASSERT_EQ(started, 0) << "engine did not start";
        for (int32_t kind : {kKindTexture, kKindMaterial, kKindModel}) {
            LoaderCallbacksStruct_TYP cb{LoadMemory, ReleaseMemory, nullptr, &memory, nullptr, nullptr};
            ASSERT_EQ(RegisterLoader(kind, &cb, true, &handles[kind]), 0);
        }
    }
    void TearDown() override {
        for (Loader_*& h : handles)
            if (h)
                UnregisterLoader(&h);
    }

    // Listed items other than those of released parts kept in the release cache.
    size_t ItemCount() const {
        size_t n = 0;
        for (const LoadedItemStruct_TYP* item : CurrentCoreContext()->loaders.items)
            n += !item->part || item->part->RefCount() > 0;
        return n;
    }

    // Fails each allocation of call(n) in turn until a run reaches none. A failed run must leave a null
    // output (*out), the items in use as before and no delivered bytes held; a run may also succeed when the
    // failed allocation was one that may fail. Returns how many runs answered E_OUTOFMEMORY.
    template <class Part, class Call, class Drop>
    int FailEachAllocation(Part** out, Call call, Drop drop, HRESULT outOfMemory = E_OUTOFMEMORY) {
        int outOfMemoryRuns = 0;
        for (long n = 0; n < 100000; ++n) {
            const size_t items = ItemCount();
            const int given = memory.givenBack, delivered = memory.delivered;
            *out = reinterpret_cast<Part*>(1);
            Arm(n);
            const HRESULT hr = call(n);
            const bool hit = Disarm();
            if (hr == outOfMemory)
                ++outOfMemoryRuns;
            if (SUCCEEDED(hr) && *out) {
                drop(*out);
                if (!hit)
                    return outOfMemoryRuns;
                continue;
            }
            EXPECT_TRUE(hit) << "failed without a failed allocation, code " << std::hex << hr;
            EXPECT_EQ(*out, nullptr) << "allocation " << n;
            EXPECT_EQ(ItemCount(), items) << "allocation " << n;
            EXPECT_EQ(memory.givenBack - given, memory.delivered - delivered) << "allocation " << n;
            if (::testing::Test::HasFailure())
                return outOfMemoryRuns;
        }
        ADD_FAILURE() << "the call never ran to its end";
        return outOfMemoryRuns;
    }

    static inline int32_t started = -1;
    Loader_* handles[3] = {};
    MemoryFiles memory;
};

std::string NameOf(const char* stem, long n) {
    return std::string(stem) + std::to_string(n);
}

} // namespace

TEST_F(OutOfMemoryTest, TextureLoads) {
    const Bytes bmp = Bmp2x2();
    for (long n = 0; n < 4000; ++n)
        memory.files[NameOf("BYNAME", n) + ".BMP"] = bmp;
    Texture_* texture = nullptr;
    auto drop = [](Texture_* t) { ReleaseTexture(&t); };
    EXPECT_GT(
        FailEachAllocation(
            &texture,
            [&](long n) { return LoadTexture((NameOf("byname", n) + ".bmp").c_str(), nullptr, &texture); },
            drop),
        0);
    EXPECT_GT(FailEachAllocation(
                  &texture,
                  [&](long n) {
                      return LoadTextureFromMemory(bmp.data(), uint32_t(bmp.size()), nullptr, &texture,
                                                   NameOf("MEMORY", n).c_str());
                  },
                  drop),
              0);

    // A bump texture made from a loaded one; the source keeps working after each failed run.
    Texture_* source = nullptr;
    ASSERT_EQ(LoadTextureFromMemory(bmp.data(), uint32_t(bmp.size()), nullptr, &source, "BUMPSOURCE"), S_OK);
    FailEachAllocation(
        &texture, [&](long) { return CreateBumpTexture(source, &texture, D3DFMT_V8U8); }, drop);
    EXPECT_EQ(source->BumpTexture(), nullptr);
    ReleaseTexture(&source);
}

TEST_F(OutOfMemoryTest, ModelLoads) {
    const Bytes x = TextX(), zt3d = Zt3dQuad();
    for (long n = 0; n < 4000; ++n) {
        memory.files[NameOf("QUAD", n) + ".X"] = x;
        memory.files[NameOf("QUAD", n) + ".ZT3D"] = zt3d;
    }
    Model_* model = nullptr;
    auto drop = [](Model_* m) { m->Release(); };
    for (const char* extension : {".x", ".zt3d"})
        for (uint8_t useCache : {0, 1})
            EXPECT_GT(FailEachAllocation(
                          &model,
                          [&](long n) {
                              return LoadModel((NameOf("quad", n) + extension).c_str(), useCache, 1, &model);
                          },
                          drop),
                      0)
                << extension << " use cache " << int(useCache);
}

TEST_F(OutOfMemoryTest, MaterialCreation) {
    const Bytes bmp = Bmp2x2();
    for (long n = 0; n < 4000; ++n)
        memory.files[NameOf("IMAGE", n) + ".BMP"] = bmp;
    Material_* material = nullptr;
    auto drop = [](Material_* m) { m->Release(); };
    // An image taken as a material: the material's build loads its texture through the same protocol.
    EXPECT_GT(FailEachAllocation(
                  &material,
                  [&](long n) { return LoadMaterial((NameOf("image", n) + ".bmp").c_str(), &material); },
                  drop),
              0);

    MaterialDescStruct_TYP* desc = AllocMaterialDesc();
    ASSERT_NE(desc, nullptr);
    desc->name = AllocDescString("Lack");
    FailEachAllocation(
        &material, [&](long) { return CreateMaterialFromDesc(desc, &material); }, drop, E_FAIL);

    std::vector<uint8_t> lib;
    ASSERT_TRUE(WriteMaterialLibrary({desc, desc}, {0, 1, 0}, true, 3, lib));
    Material_** slots = nullptr;
    uint32_t count = 7;
    auto dropArray = [&](Material_** array) {
        EXPECT_EQ(count, 3u);
        ReleaseMaterialArray(&array, count);
    };
    EXPECT_GT(FailEachAllocation(
                  &slots,
                  [&](long) {
                      const HRESULT hr = LoadMaterialLibrary(lib.data(), lib.size(), &slots, &count, nullptr);
                      if (FAILED(hr)) {
                          EXPECT_EQ(count, 0u);
                      }
                      return hr;
                  },
                  dropArray),
              0);
    FreeMaterialDesc(&desc);
}

TEST_F(OutOfMemoryTest, AFrameThatRunsOutOfMemoryEndsItsParts) {
    memory.files["FRAME.X"] = TextX();
    Model_* model = nullptr;
    ASSERT_EQ(LoadModel("frame.x", 1, 1, &model), S_OK);
    Object_* object = nullptr;
    ASSERT_EQ(CreateObject(model, &object, nullptr), S_OK);
    frame_test::Stage stage;
    ASSERT_NE(stage.buffer, nullptr);
    ASSERT_NE(stage.view, nullptr);
    const uint32_t mode = stage.params.displayMode;
    bool reachedEnd = false;
    for (long n = 0; n < 100000 && !reachedEnd; ++n) {
        Arm(n);
        const HRESULT hr = RenderScene(&stage.params, 1, &object, 0, nullptr);
        reachedEnd = !Disarm();
        EXPECT_TRUE(hr == S_OK || (!reachedEnd && hr == E_OUTOFMEMORY))
            << "allocation " << n << std::hex << hr;
        EXPECT_EQ(stage.params.displayMode, mode);
        EXPECT_EQ(model->headList, nullptr) << "allocation " << n;
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_TRUE(reachedEnd);
    // Every part was freed again: a whole frame still draws and reads its part back.
    const int captures = stage.captures;
    EXPECT_EQ(RenderScene(&stage.params, 1, &object, 0, nullptr), S_OK);
    EXPECT_EQ(stage.captures, captures + 1);
    ReleaseObject(&object);
    model->Release();
}
