// Damaged 3D Studio files, ZCO/LMO blobs, tagged containers and q7k! containers loaded by name on a started
// engine: every file made by the writers is cut at every length and changed at every offset (bytes flipped,
// zeroed, set to 0xFF, 32-bit words set to huge values or to lengths just past the end), and chunks or
// containers are nested deeply. Each variant gives S_OK with a sane model or a failure without one, within
// five seconds, loaded through the cache as the viewer loads them, and no item is left behind once the
// release cache is emptied.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/core/resource_manager.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/blob/zco_blob.h"
#include "formats/common/model_chunk_ids.h"
#include "tests/support/bmp_writer/bmp_writer.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/studio_writer/studio_writer.h"
#include "tests/support/zco_scenes/zco_scenes.h"
#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

using namespace ZTX;
namespace sw = studio_writer;
namespace zw = zco_writer;
namespace qw = q7k_writer;
using Bytes = std::vector<uint8_t>;

namespace {

const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

// The one file the loader serves, whatever the name; and how many deliveries are not given back yet.
const Bytes* served = nullptr;
int outstanding = 0;

int32_t LoadFile(const LoaderRequestStruct_TYP* r, void** bytes, uint32_t* size, char** resolved,
                 void** cookie) {
    if (!served || std::strcmp(r->name, "damaged.bin") != 0)
        return kLoaderNotMine;
    *bytes = std::malloc(served->empty() ? 1 : served->size());
    if (!served->empty())
        std::memcpy(*bytes, served->data(), served->size());
    *size = uint32_t(served->size());
    *resolved = UpperCaseCopy(r->name);
    *cookie = nullptr;
    ++outstanding;
    return kLoaderDelivered;
}

void ReleaseFile(void*, void* bytes, char* name, void*, LoadedPart_*) {
    std::free(bytes);
    std::free(name);
    --outstanding;
}

// Materials (one textured), a mesh in two groups, a second mesh, a spotlight and two animated nodes.
Bytes StudioScene() {
    sw::Mesh quad;
    quad.name = "quad";
    quad.vertices = {0, 0, 10, 100, 0, 10, 0, 100, 10, 100, 100, 10};
    quad.uv = {0, 0, 1, 0, 0, 1, 1, 1};
    quad.faces = {0, 1, 2, 0, 1, 3, 2, 0};
    quad.groups = {{"red", {0}}, {"map", {1}}};
    quad.smoothing = {1, 1};
    sw::Mesh tri;
    tri.name = "tri";
    tri.vertices = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    tri.faces = {0, 1, 2, 0};
    sw::Material red, map;
    red.name = "red";
    red.diffuse = std::vector<float>{1, 0, 0};
    red.transparency = 30;
    map.name = "map";
    map.maps = {sw::Map{0xA200, "missing.bmp", 100, 2.0f, 1.0f, 0.5f, 0.0f, 0.0f}};
    sw::Light spot;
    spot.name = "spot";
    spot.spot_target = std::vector<float>{0, 0, 0};
    sw::Node parent, child;
    parent.name = "quad";
    parent.id = 0;
    parent.position = sw::Track{0, {sw::Key{0, 0, {}, {0, 0, 0}}, sw::Key{10, 0, {}, {5, 0, 0}}}, {}};
    child.name = "tri";
    child.id = 1;
    child.parent = 0;
    child.rotation =
        sw::Track{0, {sw::Key{0, 1, {0.5f}, {1.0f, 0, 0, 1}}, sw::Key{20, 0, {}, {0.5f, 0, 1, 0}}}, {}};
    return sw::File({sw::MaterialChunk(red), sw::MaterialChunk(map), sw::MeshObject(quad),
                     sw::MeshObject(tri), sw::LightObject(spot)},
                    {sw::NodeChunk(parent), sw::NodeChunk(child)}, 1.0f);
}

// Three unit quads (red, embedded image, missing file), one with two equal corners; a light point.
zw::Image ZcoScene() {
    zw::Image im = zco_scenes::Quads({zco_scenes::Colour(1, 0, 0),
                                      zco_scenes::Colour(0.5f, 0.5f, 0.5f, 1, kZcoMatTextured),
                                      zco_scenes::Colour(0.2f, 0.2f, 0.2f, 0, kZcoMatTextured)},
                                     {"zco_missing.bmp", "zco_embedded.bmp"});
    im.faces.back().corners[1] = im.faces.back().corners[2];
    return im;
}

Bytes ZcoBlob() {
    const Bytes table =
        zw::WriteTextureTable({{1, 70, bmp_writer::SolidBmp24(2, 2, 0, 0, 255)}, {0x8000, 0x00FF00, {}}});
    zw::Blob b;
    b.name = "Haus";
    b.option_bits = 0x08;
    b.option_value = 2.5f;
    b.tail = table;
    b.tail.insert(b.tail.end(), 16, 9);
    b.inline_slots = {{vi::fmt::kChunkTextureTable, 256, uint32_t(table.size())},
                      {273, 256 + uint32_t(table.size()), 16}};
    b.payload = zw::WriteImage(ZcoScene());
    return zw::WriteBlob(b);
}

Bytes ZcoTagged() {
    return zco_scenes::Tagged(ZcoScene());
}

// Two quads of a strip in two materials (one textured from the embedded table), an instance of the strip,
// a light point, options and a chunk.
qw::Object Tower() {
    return zco_scenes::LitTower("q7k_missing.bmp", bmp_writer::SolidBmp24(2, 2, 0, 0, 255), 16);
}

// Chunks nested depth deep, each the only child of the one before; the innermost carries payload.
Bytes NestedStudio(uint16_t outer, uint16_t inner, uint32_t depth, const Bytes& payload) {
    Bytes out;
    const uint32_t total = 6 * depth + uint32_t(payload.size());
    for (uint32_t d = 0; d < depth; ++d) {
        const uint16_t id = d == 0 ? outer : inner;
        const uint32_t length = total - 6 * d;
        out.insert(out.end(), {uint8_t(id), uint8_t(id >> 8), uint8_t(length), uint8_t(length >> 8),
                               uint8_t(length >> 16), uint8_t(length >> 24)});
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The damages applied at each offset of a file.
const struct {
    const char* name;
    std::function<void(Bytes&, size_t)> apply;
} kDamages[] = {
    {"cut", [](Bytes& b, size_t at) { b.resize(at); }},
    {"flip", [](Bytes& b, size_t at) { b[at] ^= 0xFF; }},
    {"zero", [](Bytes& b, size_t at) { b[at] = 0; }},
    {"ff", [](Bytes& b, size_t at) { b[at] = 0xFF; }},
    {"huge", [](Bytes& b, size_t at) { Put32(b, at, 0x7FFFFFFF); }},
    {"max", [](Bytes& b, size_t at) { Put32(b, at, 0xFFFFFFFF); }},
    {"past end", [](Bytes& b, size_t at) { Put32(b, at, uint32_t(b.size() - at + 1)); }},
};

class DamagedModels : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
        LoaderCallbacksStruct_TYP callbacks{LoadFile, ReleaseFile, nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(RegisterLoader(kKindModel, &callbacks, true, &loader), 0);
        items = ListedItems();
    }
    void TearDown() override {
        UnregisterLoader(&loader);
        served = nullptr;
    }

    // The items still listed once the release cache has let go of the parts nobody holds.
    static size_t ListedItems() {
        CurrentResourceContext()->cache->Flush();
        return CurrentResourceContext()->loaders->items.size();
    }

    // Loads the bytes as the viewer does (through the cache); false (with a failure recorded) when the
    // result is not clean.
    bool LoadClean(const Bytes& bytes, const std::string& what) {
        served = &bytes;
        Model_* m = reinterpret_cast<Model_*>(1);
        const auto start = std::chrono::steady_clock::now();
        const HRESULT hr = LoadModel("damaged.bin", 1, 1, &m);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        served = nullptr;
        bool clean = seconds < 5.0;
        EXPECT_LT(seconds, 5.0) << what;
        if (SUCCEEDED(hr)) {
            clean = clean && m != nullptr && Sane(*m, bytes.size(), what);
            EXPECT_NE(m, nullptr) << what;
            ++loaded;
        } else {
            EXPECT_EQ(m, nullptr) << what;
            clean = clean && m == nullptr;
        }
        // A model kept by the cache would answer the next variant.
        if (SUCCEEDED(hr) && m) {
            m->Release();
            CurrentResourceContext()->cache->Flush();
        }
        EXPECT_EQ(outstanding, 0) << what << ": an item was not given back";
        clean = clean && outstanding == 0;
        outstanding = 0;
        return clean;
    }

    // Subsets that cover the device faces, no more faces than the file could describe, bounds in order
    // (unless a coordinate of the file is not a number).
    static bool Sane(const Model_& m, size_t size, const std::string& what) {
        uint32_t faces = 0, subsetFaces = 0;
        for (ZMXMesh_* z : *m.PrimaryMeshes())
            if (z && z->mesh)
                faces += z->mesh->GetNumFaces();
        for (uint32_t i = 0; i < m.subsetCount; ++i) {
            subsetFaces += m.subsets[i].faceCount;
            // Each subset's node posed at the start, inside and past the end of the clip.
            auto* node = static_cast<AnimNodeStruct_TYP*>(m.subsets[i].animationNode);
            if (m.animation && node && !m.animation->clips.empty())
                for (float t : {0.0f, 0.5f, 100.0f}) {
                    const smath::Mat4* world = nullptr;
                    m.animation->EvaluateNode(node, &m.animation->clips[0], t, &world);
                }
        }
        bool ordered = true;
        for (int k = 0; k < 3; ++k)
            ordered = ordered && !(m.min[k] > m.max[k]);
        EXPECT_LE(faces, 2 * size) << what;
        EXPECT_EQ(subsetFaces, faces) << what;
        EXPECT_TRUE(ordered || faces == 0) << what;
        return faces <= 2 * size && subsetFaces == faces && (ordered || faces == 0);
    }

    // Every damage at every offset of the file; stops at the first unclean variant of each damage.
    void DamageEverywhere(const std::string& file, const Bytes& bytes) {
        ASSERT_TRUE(LoadClean(bytes, file));
        ASSERT_EQ(loaded, 1u) << file << " loads undamaged";
        for (const auto& d : kDamages)
            for (size_t at = 0; at < bytes.size(); ++at) {
                Bytes bad = bytes;
                d.apply(bad, at);
                if (!LoadClean(bad, file + " " + d.name + " at " + std::to_string(at)))
                    break;
            }
        EXPECT_EQ(ListedItems(), items) << file;
    }

    Loader_* loader = nullptr;
    size_t items = 0;
    uint32_t loaded = 0;
};

TEST_F(DamagedModels, StudioFile) {
    DamageEverywhere("3ds", StudioScene());
}
TEST_F(DamagedModels, ZcoBlob) {
    DamageEverywhere("zco blob", ZcoBlob());
}
TEST_F(DamagedModels, ZcoTaggedContainer) {
    DamageEverywhere("zco tagged", ZcoTagged());
}
TEST_F(DamagedModels, StoredQ7kContainer) {
    DamageEverywhere("q7k stored", qw::WriteContainer(qw::WriteObject(Tower()), 0));
}
TEST_F(DamagedModels, DeflatedQ7kContainer) {
    DamageEverywhere("q7k deflated", qw::WriteContainer(qw::WriteObject(Tower()), 1));
}
TEST_F(DamagedModels, TaggedQ7kObject) {
    DamageEverywhere("q7k tagged", zw::WriteTagged({"q7k_other.bmp"}, qw::WriteObject(Tower())));
}

// Chunks and containers nested far deeper than any real file, counts far past the bytes, and node
// hierarchies with cycles.
TEST_F(DamagedModels, DeepNestingAndHugeCounts) {
    sw::Mesh tri;
    tri.name = "tri";
    tri.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tri.faces = {0, 1, 2, 0};
    const Bytes mesh = sw::Write(sw::MeshObject(tri));
    Bytes huge_vertices =
        sw::File({sw::Make(0x4000, sw::Payload().Name("big"),
                           {sw::Make(0x4100, {}, {sw::Make(0x4110, sw::Payload().U16(0xFFFF))})})});
    Bytes inner = qw::WriteObject(Tower());
    Bytes nested_q7k = inner, nested_tagged = inner;
    for (int d = 0; d < 200; ++d) {
        nested_q7k = qw::WriteContainer(nested_q7k, d % 2);
        nested_tagged = zw::WriteTagged({}, nested_tagged);
    }
    // Nodes that are their own parent or each other's, and tracks that claim more keys than they hold.
    sw::Mesh quad = tri;
    quad.name = "quad";
    auto node = [](const std::string& name, int16_t id, int16_t parent) {
        sw::Node n;
        n.name = name;
        n.id = id;
        n.parent = parent;
        n.position = sw::Track{0, {sw::Key{0, 0, {}, {0, 0, 0}}, sw::Key{10, 0, {}, {1, 0, 0}}}, {}};
        return n;
    };
    sw::Node cut_scale = node("quad", 2, -1);
    cut_scale.scale = sw::Track{0, {sw::Key{5, 0, {}, {2, 2, 2}}}, 40u};
    sw::Node huge_rotation = node("tri", 3, -1);
    huge_rotation.rotation = sw::Track{0, {sw::Key{0, 0, {}, {1, 0, 0, 1}}}, 0xFFFFFFFFu};
    const std::vector<sw::Chunk> two = {sw::MeshObject(tri), sw::MeshObject(quad)};
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"3ds node its own parent", sw::File(two, {sw::NodeChunk(node("tri", 0, 0))})},
        {"3ds nodes each other's parent",
         sw::File(two, {sw::NodeChunk(node("tri", 0, 1)), sw::NodeChunk(node("quad", 1, 0))})},
        {"3ds parent chain through a cycle",
         sw::File(two, {sw::NodeChunk(node("tri", 0, 1)), sw::NodeChunk(node("quad", 1, 2)),
                        sw::NodeChunk(node("other", 2, 1))})},
        {"3ds tracks claiming more keys than they hold",
         sw::File(two, {sw::NodeChunk(cut_scale), sw::NodeChunk(huge_rotation)})},
        {"3ds main chunks", NestedStudio(0x4D4D, 0x4D4D, 20000, mesh)},
        {"3ds editor chunks", NestedStudio(0x4D4D, 0x3D3D, 20000, mesh)},
        {"3ds object chunks", NestedStudio(0x4D4D, 0x4000, 20000, {'o', 0})},
        {"3ds key-frame chunks", NestedStudio(0x4D4D, 0xB000, 20000, {})},
        {"3ds material chunks", NestedStudio(0x4D4D, 0xAFFF, 20000, {})},
        {"3ds vertex count past the bytes", huge_vertices},
        {"q7k containers in containers", nested_q7k},
        {"tagged containers in tagged containers", nested_tagged},
    };
    for (const auto& c : cases)
        LoadClean(c.bytes, c.name);
    EXPECT_EQ(ListedItems(), items);
}

} // namespace
