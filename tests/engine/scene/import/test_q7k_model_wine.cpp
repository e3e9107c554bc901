// Models from q7k! containers (stored and deflated) and from tagged containers holding a Q7K1 object, loaded
// by name on a started engine: subsets, materials, an embedded texture, bounds with an instance part, name,
// options, light points and chunks; parts as groups of an animated object; a damaged second part; refused
// containers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/core/core_globals.h"
#include "engine/render/material/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/blob/zco_blob.h"
#include "formats/common/model_chunk_ids.h"
#include "tests/support/bmp_writer/bmp_writer.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/memory_models/memory_models.h"
#include "tests/support/zco_scenes/zco_scenes.h"
#include "tests/support/zco_writer/q7k_writer.h"
#include "tests/support/zco_writer/zco_writer.h"

using namespace ZTX;
namespace qw = q7k_writer;
using Bytes = std::vector<uint8_t>;

namespace {

// Writes containers into a map in memory, lets the engine load them by name through a registered
// model loader and checks the models that come back. SetUp connects the loader's callbacks to the
// map, a test fills the map before it loads, and TearDown releases the models, then removes the
// loader, then empties the map. Most tests start from the object Tower() returns and change one
// thing in it, so what they expect differs from the plain case in that one respect.
const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

// Keys are in upper case, while most tests ask in lower case: "tower.q7k" finds "TOWER.Q7K". The
// object has to outlive the loader, which is given its address.
memory_models::Models memory;

// The strip, and an instance of it two units up z; a red material and a textured one whose texture is only
// in the embedded table; a light point, options, a viewpoint chunk.
qw::Object Tower() {
    return zco_scenes::LitTower("q7k_missing.bmp", bmp_writer::SolidBmp24(1, 1, 0, 0, 255), 32);
}

class Q7kModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
        // The fourth entry, &memory, ties the callbacks to the map above.
        LoaderCallbacksStruct_TYP callbacks{
            memory_models::LoadFile, memory_models::Release, nullptr, &memory, nullptr, nullptr};
        ASSERT_EQ(RegisterLoader(kKindModel, &callbacks, true, &loader), 0);
    }
    void TearDown() override {
        // Models go first, while the loader and the bytes they came from still exist.
        for (Model_* m : held)
            m->Release();
        UnregisterLoader(&loader);
        memory = {};
    }
    // The caller must set *out to null beforehand, as it is read here even when the load fails. A
    // model handed out is kept for TearDown, so tests do not release it themselves.
    HRESULT Load(const std::string& name, Model_** out) {
        const HRESULT hr = LoadModel(name.c_str(), 1, 1, out);
        if (*out)
            held.push_back(*out);
        return hr;
    }
    // Returns the first chunk with this id, or null if there is none. The pointer leads into the
    // model's own storage and is good only as long as the model is.
    static const ModelChunkStruct_TYP* Chunk(Model_* m, uint32_t id) {
        for (uint32_t i = 0; i < m->chunks.Count(); ++i)
            if (m->chunks.Data()[i].id == id)
                return &m->chunks.Data()[i];
        return nullptr;
    }
    // The lower corner is expected at the origin in every use; only the upper one varies. The
    // array reference makes the compiler insist on three values.
    static void ExpectBounds(Model_* m, const float (&max)[3]) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(m->min[k], 0.0f) << k;
            EXPECT_FLOAT_EQ(m->max[k], max[k]) << k;
        }
    }
    Loader_* loader = nullptr;
    std::vector<Model_*> held;
};

} // namespace

TEST_F(Q7kModelTest, StoredAndDeflatedContainersLoad) {
    const Bytes payload = qw::WriteObject(Tower());
    // The last argument picks the form: 0 stores the payload, 1 deflates it. Both containers hold
    // the same payload, so one set of checks serves both.
    memory.files["TOWER.Q7K"] = qw::WriteContainer(payload, 0);
    memory.files["TOWER_Z.Q7K"] = qw::WriteContainer(payload, 1);
    for (const char* name : {"tower.q7k", "tower_z.q7k"}) {
        SCOPED_TRACE(name);
        Model_* m = nullptr;
        ASSERT_EQ(Load(name, &m), S_OK);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->name, nullptr);
        EXPECT_STREQ(m->name, "Turm");
        // One subset a material; each takes its quad and the instance's copy of it.
        ASSERT_EQ(m->subsetCount, 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            // A quad is two faces, and the strip and its instance each bring one quad a material:
            // 2 x 2 = 4.
            EXPECT_EQ(m->subsets[i].faceCount, 4u) << i;
            EXPECT_EQ(m->subsets[i].containerWords[1], int32_t(i)) << i;
            ASSERT_NE(m->subsets[i].material, nullptr) << i;
        }
        const Material_* red = m->subsets[0].material;
        EXPECT_FLOAT_EQ(red->colors.Diffuse.r, 1.0f);
        EXPECT_FLOAT_EQ(red->colors.Diffuse.g, 0.0f);
        EXPECT_FLOAT_EQ(red->colors.Diffuse.a, 1.0f);
        EXPECT_EQ(red->baseTexture, nullptr);
        // -1 goes with the material that has no texture; the textured one below has 0, the place
        // of its name in the string list.
        EXPECT_EQ(m->subsets[0].containerWords[0], -1);
        EXPECT_NE(m->subsets[1].material->baseTexture, nullptr); // from the embedded table
        EXPECT_EQ(m->subsets[1].containerWords[0], 0);
        // The strip is flat and covers 2 x 1, so the 2 in z comes from the instance alone.
        ExpectBounds(m, {2, 1, 2});
        ASSERT_EQ(m->lightPointCount, 1u);
        EXPECT_FLOAT_EQ(m->lightPoints[0].color[2], 0.2f);
        EXPECT_FLOAT_EQ(m->lightPoints[0].position[1], 2.0f);
        const uint8_t flags[4] = {1, 1, 0, 1};
        EXPECT_EQ(std::memcmp(m->containerFlags, flags, 4), 0);
        EXPECT_FLOAT_EQ(m->containerFloat, 1.5f);
        const ModelChunkStruct_TYP* viewpoints = Chunk(m, 273);
        ASSERT_NE(viewpoints, nullptr);
        EXPECT_EQ(viewpoints->size, 32u);
        EXPECT_EQ(static_cast<const uint8_t*>(viewpoints->data)[31], 7);
        // The embedded table is used up while loading and is not kept among the model's chunks,
        // unlike the viewpoint chunk.
        EXPECT_EQ(Chunk(m, vi::fmt::kChunkTextureTable), nullptr);
        EXPECT_EQ(m->strings.Count(), 1u);
        EXPECT_STREQ(m->strings.Data(), "q7k_missing.bmp");
    }
}

TEST_F(Q7kModelTest, TaggedContainerNamesStandForTheObjects) {
    // A tagged container brings no chunk table through; its name list replaces the object's.
    memory.files["TOWER.TAG"] = zco_writer::WriteTagged({"q7k_other.bmp"}, qw::WriteObject(Tower()));
    Model_* m = nullptr;
    ASSERT_EQ(Load("tower.tag", &m), S_OK);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "Turm");
    ASSERT_EQ(m->subsetCount, 2u);
    EXPECT_STREQ(m->strings.Data(), "q7k_other.bmp");
    // The object does hold chunk 273, as the test above shows, but it does not reach the model by
    // this route.
    EXPECT_EQ(Chunk(m, 273), nullptr);
    ExpectBounds(m, {2, 1, 2});
}

TEST_F(Q7kModelTest, AnimatedObjectsKeepAGroupAPart) {
    qw::Object o = Tower();
    // The chunk is empty: its presence alone keeps the parts from being merged.
    o.chunks.push_back({vi::fmt::kChunkAnimated, {}});
    memory.files["ANIMATED.Q7K"] = qw::WriteContainer(qw::WriteObject(o), 0);
    Model_* m = nullptr;
    ASSERT_EQ(Load("animated.q7k", &m), S_OK);
    ASSERT_NE(m, nullptr);
    // Two parts with two materials each. Without the chunk the same object gives two subsets of
    // four faces.
    ASSERT_EQ(m->subsetCount, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m->subsets[i].faceCount, 2u) << i;
        // Subsets are ordered by part, then by material: subset 3 is part 1 with material 1.
        EXPECT_EQ(m->subsets[i].animationNodeId, int32_t(i / 2)) << i;
        EXPECT_EQ(m->subsets[i].containerWords[1], int32_t(i % 2)) << i;
    }
    EXPECT_NE(Chunk(m, vi::fmt::kChunkAnimated), nullptr);
}

// The strip's middle edge marked sharp on the left quad: its two vertices get a copy for each side, unless
// the model is loaded for construction.
TEST_F(Q7kModelTest, SharpEdgesSplitTheirVertices) {
    qw::Object o = Tower();
    // Without the instance only the strip is left, two quads that share an edge, which makes 6
    // vertices.
    o.parts.pop_back();
    memory.files["SMOOTH.Q7K"] = qw::WriteContainer(qw::WriteObject(o), 0);
    o.parts[0] = zco_scenes::Strip(true);
    memory.files["SHARP.Q7K"] = qw::WriteContainer(qw::WriteObject(o), 0);
    const struct {
        const char* name;
        uint8_t construction;
        // The sharp edge doubles its two vertices, 6 + 2 = 8, and a load for construction stays at
        // 6.
        uint32_t vertices;
    } cases[] = {{"smooth.q7k", 0, 6}, {"sharp.q7k", 0, 8}, {"sharp.q7k", 1, 6}};
    for (const auto& c : cases) {
        Model_* m = nullptr;
        // Load has no construction argument, so LoadModelEx is called directly and the model is
        // added to the held list by hand.
        ASSERT_EQ(LoadModelEx(c.name, 0, 1, c.construction, &m, 0, 0), S_OK) << c.name;
        held.push_back(m);
        uint32_t vertices = 0;
        for (ZMXMesh_* z : *m->PrimaryMeshes())
            vertices += z ? z->VertexCount() : 0;
        EXPECT_EQ(vertices, c.vertices) << c.name << " " << int(c.construction);
    }
}

TEST_F(Q7kModelTest, DamagedSecondPartKeepsTheFirst) {
    qw::Object o = Tower();
    o.chunks.clear();
    // A full strip takes the place of the instance, so that the second part has commands of its
    // own to damage.
    o.parts[1] = zco_scenes::Strip();
    o.parts[1].commands = 40; // runs past the end of the object
    memory.files["HALF.Q7K"] = qw::WriteContainer(qw::WriteObject(o), 1);
    Model_* m = nullptr;
    ASSERT_EQ(Load("half.q7k", &m), S_OK);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->subsetCount, 2u);
    // Two faces instead of four, and a flat box below: nothing of the second part was taken over,
    // though the load succeeds.
    EXPECT_EQ(m->subsets[0].faceCount, 2u);
    EXPECT_EQ(m->subsets[1].faceCount, 2u);
    ExpectBounds(m, {2, 1, 0});
}

TEST_F(Q7kModelTest, RefusedContainers) {
    qw::Object first_bad = Tower();
    first_bad.chunks.clear();
    // The same damage as in the test above, but in the first part, and here it fails the whole
    // load.
    first_bad.parts[0].commands = 40;
    const Bytes payload = qw::WriteObject(Tower());
    Bytes cut = qw::WriteContainer(payload, 1);
    // Only 64 bytes remain, so the deflated data breaks off early.
    cut.resize(24 + 40);
    Bytes other_compression = qw::WriteContainer(payload, 0);
    // Byte 12 holds the kind of compression. 0 and 1 load in the tests above; 2 is neither.
    other_compression[12] = 2;
    // The last case leaves the payload whole but states a size one byte larger than it has.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"FIRST_BAD.Q7K", qw::WriteContainer(qw::WriteObject(first_bad), 0)},
        {"CUT.Q7K", cut},
        {"COMPRESSION.Q7K", other_compression},
        {"CLAIMS_MORE.Q7K", qw::WriteContainer(payload, 0, uint32_t(payload.size() + 1))},
    };
    for (const auto& c : cases) {
        memory.files[c.name] = c.bytes;
        Model_* m = nullptr;
        EXPECT_EQ(Load(c.name, &m), E_FAIL) << c.name;
        EXPECT_EQ(m, nullptr) << c.name;
    }
}
