// Running out of memory inside the engine's flat calls: each allocation of a call is made to fail in turn.
// Whatever fails, the call returns a code (no exception leaves it), its output is null, and the registry is
// as before: no item is left behind and every byte a loader delivered was given back.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/core/core_globals.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/model/model.h"
#include "engine/frame/frame_renderer.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/object/object.h"
#include "formats/blob/zco_blob.h"
#include "formats/common/model_chunk_ids.h"
#include "formats/material/material_library.h"
#include "formats/material/material_records.h"
#include "tests/engine/frame/frame_env.h"
#include "tests/engine/scene/import/model_files.h"
#include "tests/support/bmp_writer/bmp_writer.h"
#include "tests/support/alloc_fail/alloc_fail.h"
#include "tests/support/anim_writer/anim_writer.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/studio_writer/studio_writer.h"
#include "tests/support/zco_scenes/zco_scenes.h"
#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

} // namespace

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

namespace sw = studio_writer;
namespace zw = zco_writer;
namespace qw = q7k_writer;

// A 3D Studio scene: a coloured and a textured material (with a map transform), a quad in both, a spotlight
// and an animated node.
Bytes StudioScene() {
    sw::Mesh quad;
    quad.name = "quad";
    quad.vertices = {0, 0, 10, 100, 0, 10, 0, 100, 10, 100, 100, 10};
    quad.uv = {0, 0, 1, 0, 0, 1, 1, 1};
    quad.faces = {0, 1, 2, 0, 1, 3, 2, 0};
    quad.groups = {{"red", {0}}, {"map", {1}}};
    sw::Material red, map;
    red.name = "red";
    red.diffuse = std::vector<float>{1, 0, 0};
    map.name = "map";
    map.maps = {sw::Map{0xA200, "oom_map.bmp", 100, 2.0f, 1.0f, 0.5f, 0.0f, 0.0f}};
    sw::Light spot;
    spot.name = "spot";
    spot.spot_target = std::vector<float>{0, 0, 0};
    sw::Node node;
    node.name = "quad";
    node.id = 0;
    node.position = sw::Track{0, {sw::Key{0, 0, {}, {0, 0, 0}}, sw::Key{10, 0, {}, {5, 0, 0}}}, {}};
    node.rotation = sw::Track{0, {sw::Key{0, 0, {}, {1, 0, 0, 1}}, sw::Key{20, 0, {}, {0.5f, 0, 1, 0}}}, {}};
    return sw::File(
        {sw::MaterialChunk(red), sw::MaterialChunk(map), sw::MeshObject(quad), sw::LightObject(spot)},
        {sw::NodeChunk(node)}, 1.0f);
}

// Three quads: coloured, textured by a name that loads and reflecting the embedded table's image; a light
// point.
zw::Image ZcoScene(const std::string& texture) {
    return zco_scenes::Quads({zco_scenes::Colour(1, 0, 0),
                              zco_scenes::Colour(0.5f, 0.5f, 0.5f, 0, kZcoMatTextured),
                              zco_scenes::Colour(0.2f, 0.2f, 0.2f, 1, kZcoMatTextured | kZcoMatReflection)},
                             {texture, "oom_embedded.bmp"});
}

// A ZCO blob with options, an embedded texture table (an image and a colour entry), an animation of two
// nodes and an extra chunk.
Bytes ZcoBlob(const std::string& texture) {
    const Bytes table = zw::WriteTextureTable(
        {{1, 70, bmp_writer::SolidBmp24(2, 2, 0x80, 0x80, 0x80)}, {0x8000, 0x00FF00, {}}});
    anim_writer::Blob a;
    a.nodes.resize(2);
    a.nodes[1].parent = 0;
    anim_writer::BlobTrack track;
    track.endFrame = 10;
    track.keys.resize(2);
    track.keys[0].value = {0, 0, 0};
    track.keys[1].frame = 10;
    track.keys[1].value = {1, 0, 0};
    a.nodes[0].position = track;
    a.ids = {0, 1};
    const Bytes animation = anim_writer::WriteBlob(a);
    zw::Blob b;
    b.name = "Haus";
    b.option_bits = 0x08;
    b.option_value = 2.5f;
    b.tail = table;
    b.tail.insert(b.tail.end(), animation.begin(), animation.end());
    b.tail.insert(b.tail.end(), 16, 9);
    const uint32_t at = 256 + uint32_t(table.size());
    b.inline_slots = {{vi::fmt::kChunkTextureTable, 256, uint32_t(table.size())},
                      {vi::fmt::kChunkAnimation, at, uint32_t(animation.size())},
                      {273, at + uint32_t(animation.size()), 16}};
    b.payload = zw::WriteImage(ZcoScene(texture));
    return zw::WriteBlob(b);
}

// A tagged container of the ZCO scene, its texture names in the container's list.
Bytes ZcoTagged(const std::string& texture) {
    return zco_scenes::Tagged(ZcoScene(texture));
}

// A Q7K1 object: two quads of a strip in two materials (one textured from the embedded table), an instance
// of the strip, a light point, options and a chunk.
qw::Object Tower(const std::string& texture) {
    return zco_scenes::LitTower(texture, bmp_writer::SolidBmp24(2, 2, 0x80, 0x80, 0x80), 16);
}

class OutOfMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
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
    // output (*out), the items in use as before and no delivered bytes held (with countBlocks, no block of
    // its own allocated either); a run may also succeed when the failed allocation was one that may fail.
    // Returns how many runs answered E_OUTOFMEMORY.
    template <class Part, class Call, class Drop>
    int FailEachAllocation(Part** out, Call call, Drop drop, HRESULT outOfMemory = E_OUTOFMEMORY) {
        int outOfMemoryRuns = 0;
        for (long n = 0; n < 100000; ++n) {
            const size_t items = ItemCount();
            const int given = memory.givenBack, delivered = memory.delivered;
            const long live = alloc_fail::LiveBlocks();
            *out = reinterpret_cast<Part*>(1);
            alloc_fail::Arm(n);
            const HRESULT hr = call(n);
            const bool hit = alloc_fail::Disarm();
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
            if (countBlocks) {
                EXPECT_EQ(alloc_fail::LiveBlocks(), live) << "blocks left by allocation " << n;
            }
            if (::testing::Test::HasFailure())
                return outOfMemoryRuns;
        }
        ADD_FAILURE() << "the call never ran to its end";
        return outOfMemoryRuns;
    }

    bool countBlocks = false;
    Loader_* handles[3] = {};
    MemoryFiles memory;
};

std::string NameOf(const char* stem, long n) {
    return std::string(stem) + std::to_string(n);
}

} // namespace

TEST_F(OutOfMemoryTest, TextureLoads) {
    const Bytes bmp = bmp_writer::SolidBmp24(2, 2, 0x80, 0x80, 0x80);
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
    countBlocks = true; // a failed build keeps nothing, not even a plain block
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

// The builders of the other model formats: materials, textures (by name and embedded), light points,
// animation and chunks, each allocation failed in turn.
TEST_F(OutOfMemoryTest, OtherModelFormatLoads) {
    const struct Case {
        const char* format;
        const char* stem;
        const char* extension;
        const char* texture; // loaded by name
        Bytes bytes;
        bool animated;
    } cases[] = {
        {"3D Studio", "STUDIO", ".3DS", "OOM_MAP.BMP", StudioScene(), true},
        {"ZCO blob", "BLOB", ".ZCO", "BLOB.BMP", ZcoBlob("blob.bmp"), true},
        {"tagged ZCO", "TAGGED", ".TAG", "TAGGED.BMP", ZcoTagged("tagged.bmp"), false},
        {"tagged Q7K1", "TOWER", ".TAG", "TOWER.BMP",
         zw::WriteTagged({"tower.bmp"}, qw::WriteObject(Tower("other.bmp"))), false},
        {"deflated q7k!", "PACKED", ".Q7K", "PACKED.BMP",
         qw::WriteContainer(qw::WriteObject(Tower("packed.bmp")), 1), false},
    };
    Model_* model = nullptr;
    auto drop = [](Model_* m) { m->Release(); };
    countBlocks = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        memory.files[c.texture] = bmp_writer::SolidBmp24(2, 2, 0x80, 0x80, 0x80);
        for (long n = 0; n < 4000; ++n)
            memory.files[NameOf(c.stem, n) + c.extension] = c.bytes;
        // Without failures the model loads its texture by name and has its animation and light point.
        const int delivered = memory.delivered;
        ASSERT_EQ(LoadModel((NameOf(c.stem, 0) + c.extension).c_str(), 0, 1, &model), S_OK);
        EXPECT_EQ(memory.delivered - delivered, 2);
        EXPECT_EQ(model->animation != nullptr, c.animated);
        EXPECT_EQ(model->lightPointCount, 1u);
        model->Release();
        for (uint8_t useCache : {0, 1})
            EXPECT_GT(FailEachAllocation(
                          &model,
                          [&](long n) {
                              return LoadModel((NameOf(c.stem, n) + c.extension).c_str(), useCache, 1,
                                               &model);
                          },
                          drop),
                      0)
                << "use cache " << int(useCache);
    }
}

TEST_F(OutOfMemoryTest, MaterialCreation) {
    const Bytes bmp = bmp_writer::SolidBmp24(2, 2, 0x80, 0x80, 0x80);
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
        alloc_fail::Arm(n);
        const HRESULT hr = RenderScene(&stage.params, 1, &object, 0, nullptr);
        reachedEnd = !alloc_fail::Disarm();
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
