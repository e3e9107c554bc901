// Models from ZCO/LMO blobs and tagged containers loaded by name on a started engine: meshes, subsets,
// materials, embedded textures and colour overrides, bounds, light points, options, chunks, string lists,
// animated groups; refused blobs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/core/core_globals.h"
#include "engine/render/material/material.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/import/model_loader.h"
#include "formats/blob/zco_blob.h"
#include "formats/common/model_chunk_ids.h"
#include "tests/support/anim_writer/anim_writer.h"
#include "tests/support/bmp_writer/bmp_writer.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/memory_models/memory_models.h"
#include "tests/support/zco_scenes/zco_scenes.h"
#include "tests/support/zco_writer/zco_writer.h"

using namespace ZTX;
namespace zw = zco_writer;
using zco_scenes::AddQuad;
using zco_scenes::Colour;
using zco_scenes::Quads;

namespace {

// Loads models by name from containers held in memory and checks the subsets, materials, textures,
// chunks and animation that come out. A global gtest environment starts the engine, and the
// fixture registers two loaders that read from its memory store. A test builds an image, wraps it
// as a blob or tagged container, files it under an upper-case name and calls Load, which reaches
// those loaders through LoadModel. Scene and TextureTable describe one shared scene and
// ExpectScene states its result for both kinds of container, so the three must change together.
const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

using Bytes = std::vector<uint8_t>;

// Four quads with materials 0 (red), 1 (embedded image), 2 (missing file, colour override), 3 (reuses the
// image), and a quad of material 0 whose corners 1 and 2 are equal, at z = 2.
zw::Image Scene() {
    // The fourth argument of Colour is the texture index, which ExpectScene reads back as -1, 1, 0
    // and 2; materials 2 and 3 differ from their index, so a mix-up of the two would show.
    zw::Image im =
        Quads({Colour(1, 0, 0), Colour(0.5f, 0.5f, 0.5f, 1, kZcoMatTextured),
               Colour(0.2f, 0.2f, 0.2f, 0, kZcoMatTextured), Colour(0.5f, 0.5f, 0.5f, 2, kZcoMatTextured)},
              {"zco_missing_a.bmp", "zco_embedded.bmp", "zco_missing_b.bmp"});
    // Gives material 2 a specular colour, so that the zero checked in ExpectScene has to come from
    // the colour override.
    im.materials[2].specular[0] = 1;
    im.materials[2].specular_factor = 1;
    AddQuad(im, 0, 0, 2);
    // A face here is a quad that loads as two triangles. With two corners equal, one of them has
    // no area and is dropped, so subset 0 counts 2 + 1 = 3 faces.
    im.faces.back().corners[1] = im.faces.back().corners[2];
    return im;
}

// Entry 1 carries image bytes for texture 1, the 0x8000 entry turns texture 0 into plain green,
// and the last entry has no bytes and makes texture 2 share the image. The cast is there because
// braces reject a narrowing conversion.
Bytes TextureTable() {
    return zw::WriteTextureTable({{1, 70, bmp_writer::SolidBmp24(2, 2, 0, 0, 255)},
                                  {0x8000, 0x00FF00, {}},
                                  {2, int32_t(0x80000000u), {}}});
}

// Gtest builds a new fixture for each test, so the store starts empty and one test's loaders are
// removed before the next test runs.
class ZcoModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine_env::EngineEnvironment::startResult, 0) << "engine did not start";
        // Both callback sets carry the address of the memory member, which therefore has to
        // outlive the registrations that TearDown ends.
        LoaderCallbacksStruct_TYP files{
            memory_models::LoadFile, memory_models::Release, nullptr, &memory, nullptr, nullptr};
        ASSERT_EQ(RegisterLoader(kKindModel, &files, true, &fileLoader), 0);
        LoaderCallbacksStruct_TYP companions{
            memory_models::LoadCompanion, memory_models::Release, nullptr, &memory, nullptr, nullptr};
        ASSERT_EQ(RegisterLoader(kKindModelCompanion, &companions, true, &companionLoader), 0);
    }
    void TearDown() override {
        for (Model_* m : held)
            m->Release();
        UnregisterLoader(&fileLoader);
        UnregisterLoader(&companionLoader);
    }
    // Any model that comes back belongs to the fixture, which releases it in TearDown, so tests
    // must not release it themselves. Clearing the pointer first lets them reuse one variable
    // without seeing the previous model after a failure.
    HRESULT Load(const std::string& name, Model_** out) {
        *out = nullptr;
        const HRESULT hr = LoadModel(name.c_str(), 1, 1, out);
        if (*out)
            held.push_back(*out);
        return hr;
    }
    // Returns the first chunk with this id, or null if the model kept none. The pointer leads into
    // the model's own array and must not be used after the model is gone.
    const ModelChunkStruct_TYP* Chunk(Model_* m, uint32_t id) {
        for (uint32_t i = 0; i < m->chunks.Count(); ++i)
            if (m->chunks.Data()[i].id == id)
                return &m->chunks.Data()[i];
        return nullptr;
    }
    Loader_* fileLoader = nullptr;
    Loader_* companionLoader = nullptr;
    memory_models::Models memory;
    std::vector<Model_*> held;
};

// The scene's subsets, materials, textures and geometry, whichever container carried it.
void ExpectScene(Model_* m) {
    // A failed ASSERT ends only this function, and the calling test runs on. The count comes first
    // because the checks below index subsets up to 3.
    ASSERT_EQ(m->subsetCount, 4u);
    const uint32_t faces[] = {3, 2, 2, 2};
    const int32_t textures[] = {-1, 1, 0, 2};
    for (uint32_t i = 0; i < 4; ++i) {
        const SubsetStruct_TYP& s = m->subsets[i];
        EXPECT_EQ(s.faceCount, faces[i]) << i;
        EXPECT_EQ(s.animationNodeId, int32_t(i)) << i;
        EXPECT_EQ(s.containerWords[0], textures[i]) << i;
        EXPECT_EQ(s.containerWords[1], int32_t(i)) << i;
        ASSERT_NE(s.material, nullptr) << i;
    }
    const Material_* red = m->subsets[0].material;
    EXPECT_FLOAT_EQ(red->colors.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(red->colors.Diffuse.g, 0.0f);
    EXPECT_EQ(red->baseTexture, nullptr);
    // The embedded image, white under it; the reuse entry gives the same texture.
    const Material_* image = m->subsets[1].material;
    // Must hold before the comparison with subset 3, since two null textures would also be equal.
    ASSERT_NE(image->baseTexture, nullptr);
    EXPECT_FLOAT_EQ(image->colors.Diffuse.r, 1.0f);
    EXPECT_EQ(m->subsets[3].material->baseTexture, image->baseTexture);
    // The colour override: green times the diffuse factor, no specular, no texture.
    const Material_* green = m->subsets[2].material;
    EXPECT_EQ(green->baseTexture, nullptr);
    EXPECT_FLOAT_EQ(green->colors.Diffuse.r, 0.0f);
    EXPECT_FLOAT_EQ(green->colors.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(green->colors.Specular.r, 0.0f);

    // The upper z of 2 comes from the extra quad alone.
    const float min[3] = {0, 0, 0}, max[3] = {7, 1, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(m->min[k], min[k]) << k;
        EXPECT_FLOAT_EQ(m->max[k], max[k]) << k;
    }
    EXPECT_EQ(m->halfTurn, 1);
    ASSERT_EQ(m->lightPointCount, 1u);
    EXPECT_FLOAT_EQ(m->lightPoints[0].position[2], 5.0f);
    EXPECT_FLOAT_EQ(m->lightPoints[0].color[1], 0.5f);
    EXPECT_FLOAT_EQ(m->lightPoints[0].color[3], 1.0f);
    EXPECT_EQ(m->strings.Count(), 3u);
    EXPECT_STREQ(m->strings.Data(), "zco_missing_a.bmp");
}

} // namespace

TEST_F(ZcoModelTest, BlobLoadsWithItsMaterialsTexturesChunksAndOptions) {
    const Bytes table = TextureTable();
    const Bytes viewpoints(32, 9);
    zw::Blob b;
    b.name = "Haus";
    b.option_bits = 0x08 | 0x20;
    b.option_value = 2.5f;
    b.tail = table;
    b.tail.insert(b.tail.end(), viewpoints.begin(), viewpoints.end());
    // The tail begins at offset 256 of the blob, so a descriptor's offset is 256 plus the position
    // in the tail: the table sits at 256 and the 32 bytes follow it.
    b.inline_slots = {{vi::fmt::kChunkTextureTable, 256, uint32_t(table.size())},
                      {273, 256 + uint32_t(table.size()), 32}};
    b.payload = zw::WriteImage(Scene());
    memory.files["SCENE.ZCO"] = zw::WriteBlob(b);
    Model_* m = nullptr;
    ASSERT_EQ(Load("scene.zco", &m), S_OK);
    ASSERT_NE(m, nullptr);
    ExpectScene(m);
    ASSERT_NE(m->name, nullptr);
    EXPECT_STREQ(m->name, "Haus");
    const uint8_t flags[4] = {1, 1, 0, 1};
    EXPECT_EQ(std::memcmp(m->containerFlags, flags, 4), 0);
    EXPECT_FLOAT_EQ(m->containerFloat, 2.5f);
    const ModelChunkStruct_TYP* c = Chunk(m, 273);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size, 32u);
    // The texture table is consumed by the load and not kept as a chunk, unlike 273.
    EXPECT_EQ(Chunk(m, vi::fmt::kChunkTextureTable), nullptr);
    EXPECT_EQ(m->animation, nullptr);
}

TEST_F(ZcoModelTest, TaggedContainerTakesItsNamesAndCompanionChunks) {
    const Bytes table = TextureTable();
    const Bytes extra(12, 3);
    zw::Image im = Scene();
    // With the names left out of the image, the three strings that ExpectScene wants can only come
    // from the tagged container.
    im.with_names = false;
    memory.files["SCENE.TAG"] = zw::WriteTagged(im.texture_names, zw::WriteImage(im));
    // These entries point straight at the bytes of table and extra, so both vectors must stay
    // alive and unresized until the load is done.
    memory.companions["SCENE.TAG"] = {
        {vi::fmt::kChunkTextureTable, const_cast<uint8_t*>(table.data()), uint32_t(table.size())},
        {300, const_cast<uint8_t*>(extra.data()), 12}};
    Model_* m = nullptr;
    ASSERT_EQ(Load("scene.tag", &m), S_OK);
    ASSERT_NE(m, nullptr);
    ExpectScene(m);
    const ModelChunkStruct_TYP* c = Chunk(m, 300);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size, 12u);
    EXPECT_EQ(m->containerFlags[0], 0); // no options record
}

TEST_F(ZcoModelTest, AnimatedGroupsFallIntoSeparateSubsets) {
    anim_writer::Blob a;
    a.nodes.resize(2);
    // Node 1 hangs under node 0; the ids 0 and 1 are the numbers the two subsets carry, and each
    // subset must find its node.
    a.nodes[1].parent = 0;
    a.ids = {0, 1};
    const Bytes animation = anim_writer::WriteBlob(a);
    zw::Image im;
    // With a single material, only the groups can split the model.
    im.materials = {Colour(1, 1, 1)};
    im.normals = {{0, 0, 1}};
    for (int q = 0; q < 4; ++q)
        AddQuad(im, 2.0f * q, 0);
    // Two groups of two quads: a split model has 4 + 4 faces, a merged one 8.
    im.groups = {{8, 2}, {8, 2}};
    // An animation chunk splits the groups and attaches the animation, an empty marker chunk
    // splits them without one, and with neither they merge into one subset.
    struct Case {
        const char* name;
        std::vector<zw::Descriptor> slots;
        uint32_t subsets;
        bool animation;
    } cases[] = {
        {"ANIM.ZCO", {{vi::fmt::kChunkAnimation, 256, uint32_t(animation.size())}}, 2, true},
        {"MARKED.ZCO", {{vi::fmt::kChunkAnimated, 256, 0}}, 2, false},
        {"STILL.ZCO", {}, 1, false},
    };
    for (const Case& c : cases) {
        zw::Blob b;
        // All three blobs hold the animation bytes, so STILL shows that data without a descriptor
        // has no effect.
        b.tail = animation;
        b.inline_slots = c.slots;
        b.payload = zw::WriteImage(im);
        memory.files[c.name] = zw::WriteBlob(b);
        Model_* m = nullptr;
        ASSERT_EQ(Load(c.name, &m), S_OK) << c.name;
        ASSERT_EQ(m->subsetCount, c.subsets) << c.name;
        EXPECT_EQ(m->animation != nullptr, c.animation) << c.name;
        for (uint32_t i = 0; i < m->subsetCount; ++i) {
            EXPECT_EQ(m->subsets[i].animationNodeId, int32_t(i)) << c.name;
            EXPECT_EQ(m->subsets[i].faceCount, c.subsets == 2 ? 4u : 8u) << c.name;
            if (c.animation) {
                EXPECT_NE(m->subsets[i].animationNode, nullptr) << c.name;
            }
        }
        // Only the marker case keeps such a chunk in the model. The size is tested first because
        // STILL has no slot 0 to read.
        EXPECT_EQ(Chunk(m, vi::fmt::kChunkAnimated) != nullptr,
                  c.slots.size() && c.slots[0].id == vi::fmt::kChunkAnimated);
    }
}

TEST_F(ZcoModelTest, CheckValuesVersionsAndOverflowDescriptors) {
    zw::Image im;
    im.materials = {Colour(1, 1, 1)};
    AddQuad(im, 0, 0);
    const Bytes payload = zw::WriteImage(im);
    // Overflow form: three inline slots, the fourth 0xFFFFFFFF with offset and count 5; two more at the
    // offset.
    zw::Blob over;
    // Two descriptors of 16 bytes, then five chunks of 4 bytes.
    over.tail.assign(32 + 5 * 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            over.tail[at + i] = uint8_t(v >> (8 * i));
    };
    // The chunk data starts at 288, behind the two descriptors: 301 lies at 288, 302 at 292, and
    // so on to 305 at 304.
    const uint32_t data = 256 + 32;
    put32(0, 304);
    put32(4, data + 12);
    put32(8, 4);
    put32(16, 305);
    put32(20, data + 16);
    put32(24, 4);
    // The count of 5 covers the three inline descriptors as well as the two in the tail.
    over.inline_slots = {{301, data, 4}, {302, data + 4, 4}, {303, data + 8, 4}, {0xFFFFFFFFu, 256, 5}};
    over.payload = payload;
    memory.files["OVER.ZCO"] = zw::WriteBlob(over);
    Model_* m = nullptr;
    ASSERT_EQ(Load("over.zco", &m), S_OK);
    for (uint32_t id = 301; id <= 305; ++id)
        EXPECT_NE(Chunk(m, id), nullptr) << id;

    // A check value one too high still loads, while two too high or one too low is refused.
    // VERSION has no such offset, so its refusal comes from the version text.
    struct Case {
        const char* name;
        std::string version;
        int32_t delta;
        HRESULT expected;
    } cases[] = {
        {"PLUS1.ZCO", "LMO V1.1", 1, S_OK},
        {"PLUS2.ZCO", "ZCO V1.0", 2, E_FAIL},
        {"MINUS1.ZCO", "ZCO V1.0", -1, E_FAIL},
        {"VERSION.ZCO", "ZCO V2.0", 0, E_FAIL},
    };
    for (const Case& c : cases) {
        zw::Blob b;
        b.version = c.version;
        b.check_delta = c.delta;
        b.payload = payload;
        memory.files[c.name] = zw::WriteBlob(b);
        EXPECT_EQ(Load(c.name, &m), c.expected) << c.name;
        EXPECT_EQ(m != nullptr, c.expected == S_OK) << c.name;
    }
}

TEST_F(ZcoModelTest, DamagedContainersFailOrKeepWhatIsSound) {
    zw::Image im = Scene();
    im.faces[1].corners[2] = 999; // dropped, the rest kept
    im.faces[2].material = 77;    // dropped
    zw::Blob b;
    b.payload = zw::WriteImage(im);
    // The first descriptor starts far past the end of the blob, the second has a length that runs
    // past it. Both are ignored and the load still succeeds.
    b.inline_slots = {{273, 0xFFFFFF00u, 64}, {vi::fmt::kChunkAnimation, 250, 0x7FFFFFFF}};
    memory.files["DAMAGED.ZCO"] = zw::WriteBlob(b);
    Model_* m = nullptr;
    ASSERT_EQ(Load("damaged.zco", &m), S_OK);
    // The dropped quads were the only ones of materials 1 and 2, so the subsets of materials 0 and
    // 3 remain.
    ASSERT_EQ(m->subsetCount, 2u);
    EXPECT_EQ(m->subsets[0].faceCount, 3u);
    EXPECT_EQ(m->animation, nullptr);
    EXPECT_EQ(Chunk(m, 273), nullptr);

    // Nothing sound is left: an empty model, no crash.
    zw::Image none = Scene();
    // Without materials no face has a valid material index, so all are dropped, while the light
    // point survives.
    none.materials.clear();
    zw::Blob empty;
    empty.payload = zw::WriteImage(none);
    memory.files["EMPTY.ZCO"] = zw::WriteBlob(empty);
    ASSERT_EQ(Load("empty.zco", &m), S_OK);
    EXPECT_EQ(m->subsetCount, 0u);
    EXPECT_EQ(m->lightPointCount, 1u);

    zw::Image unnamed = Scene();
    unnamed.with_names = false;
    const Bytes good = zw::WriteImage(unnamed);
    Bytes truncated = good;
    // The image is cut before it is wrapped, so the container's length fits and the damage lies in
    // the image alone.
    truncated.resize(good.size() - 10);
    Bytes shortTagged = zw::WriteTagged({"a"}, good);
    shortTagged.resize(shortTagged.size() - 1); // payload length past the data
    memory.files["TRUNC.TAG"] = zw::WriteTagged({"a"}, truncated);
    memory.files["SHORT.TAG"] = shortTagged;
    zw::Blob q7k;
    q7k.payload = {'Q', '7', 'K', '1', 0, 0, 0, 0};
    memory.files["Q7K1.ZCO"] = zw::WriteBlob(q7k);
    for (const char* name : {"TRUNC.TAG", "SHORT.TAG", "Q7K1.ZCO"}) {
        EXPECT_EQ(Load(name, &m), E_FAIL) << name;
        EXPECT_EQ(m, nullptr) << name;
    }
}

TEST_F(ZcoModelTest, MaterialFlagsChooseTheTextureSlotAndTheRules) {
    // Texture 0 is embedded; a reflection map, a reflection map that keeps its colour with alpha test, and
    // an emissive material that keeps its colour.
    zw::Image im;
    im.materials = {
        Colour(0.5f, 0.25f, 1, 0, kZcoMatTextured | kZcoMatReflection),
        Colour(0.5f, 0.25f, 1, 0, kZcoMatTextured | kZcoMatReflection | kZcoMatKeepColour | kZcoMatAlphaTest),
        Colour(0.5f, 0.25f, 1, 0, kZcoMatTextured | kZcoMatEmissive | kZcoMatKeepColour)};
    // Set to 1 so that the zero ambient checked below cannot simply come from the input.
    im.materials[0].ambient = 1;
    im.texture_names = {"zco_flags_embedded.bmp"};
    for (uint16_t m = 0; m < 3; ++m)
        AddQuad(im, 2.0f * m, m);
    const Bytes table = zw::WriteTextureTable({{0, 70, bmp_writer::SolidBmp24(2, 2, 255, 255, 0)}});
    zw::Blob b;
    b.tail = table;
    b.inline_slots = {{vi::fmt::kChunkTextureTable, 256, uint32_t(table.size())}};
    b.payload = zw::WriteImage(im);
    memory.files["FLAGS.ZCO"] = zw::WriteBlob(b);
    Model_* m = nullptr;
    ASSERT_EQ(Load("flags.zco", &m), S_OK);
    ASSERT_EQ(m->subsetCount, 3u);
    const Material_* mirror = m->subsets[0].material;
    EXPECT_EQ(mirror->baseTexture, nullptr);
    ASSERT_NE(mirror->reflectionTexture, nullptr);
    EXPECT_EQ(mirror->reflectionOnly, 1);
    // The input green was 0.25: a textured material without the keep-colour flag turns white,
    // while the third material, which has the flag, stays at 0.25.
    EXPECT_FLOAT_EQ(mirror->colors.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(mirror->colors.Ambient.r, 0.0f);
    const Material_* kept = m->subsets[1].material;
    // All three materials name texture 0 and share one texture object, whichever slot it lands in.
    EXPECT_EQ(kept->reflectionTexture, mirror->reflectionTexture);
    EXPECT_TRUE(kept->flags & kMatFlagKeepColor);
    EXPECT_TRUE(kept->flags & kMatFlagAlphaTest);
    EXPECT_FALSE(mirror->flags & kMatFlagAlphaTest);
    const Material_* glowing = m->subsets[2].material;
    EXPECT_EQ(glowing->baseTexture, mirror->reflectionTexture);
    EXPECT_FLOAT_EQ(glowing->colors.Diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(glowing->colors.Emissive.g, 0.25f);
    EXPECT_FLOAT_EQ(glowing->colors.Emissive.b, 1.0f);
}
