/*
 * Builds y3d files in memory, feeds them to a TestReader and checks what comes back out: objects
 * with their models, leftover chunks, lights, flag words and header words. ReadFile takes in the
 * bytes, then GetObjects fills a vector and moves the remaining chunks onto the models, so a chunk
 * check means something different before and after that call. The vectors filled by GetObjects and
 * GetLights own one reference per entry, and the ReleaseAll helpers give these back. Many checks
 * compare exact reference counts, so an extra or missing release in a test shows up as a failure
 * elsewhere in it.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/object/object.h"
#include "engine/scene/anim/animation.h"
#include "tests/codec/codec_env.h"
#include "tests/support/anim_writer/anim_writer.h"
#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"
#include "tests/support/y3d_scenes/y3d_scenes.h"

using namespace vi::y3d::test;
using codec_test::FileOf;
using codec_test::ReadFile;
using codec_test::RequireEngine;
using codec_test::TestReader;

namespace {

// Null entries are skipped because GetObjects leaves gaps for indices that no record names. Every
// other entry must be a real object, so a placeholder pointer has to be nulled before this call.
void ReleaseAll(std::vector<ZTX::Object_*>& objects) {
    for (ZTX::Object_*& o : objects)
        if (o)
            ZTX::ReleaseObject(&o);
}
void ReleaseAll(std::vector<ZTX::Light_*>& lights) {
    for (ZTX::Light_*& l : lights)
        if (l)
            ZTX::ReleaseLight(&l);
}

// Centre 0 and half size 1 make a box reaching from -1 to 1 on each axis.
Bytes Cube() {
    const float c[3] = {0, 0, 0}, h[3] = {1, 1, 1};
    return BoxContainer(c, h);
}

// A null material gives -1 in each channel, a value no test expects, so a missing material fails
// the colour comparison instead of crashing the run.
D3DCOLORVALUE DiffuseOf(ZTX::Material_* m) {
    return m ? m->colors.Diffuse : D3DCOLORVALUE{-1, -1, -1, -1};
}

// All other fields keep the recipe's defaults, so the type is the mark by which tests recognise a
// light after its trip through the file.
LightRecord LightOfType(uint32_t type) {
    LightRecipe l;
    l.type = type;
    return {0, LightChunk(l), std::nullopt};
}

} // namespace

TEST(ReadCodec, CubeSceneIsHandedOutAsObjectsLightsAndChunks) {
    RequireEngine();
    const CubeScene scene = CubeSceneFile();
    TestReader reader;
    // Both words start at 7, so finding 0 afterwards proves that the read wrote them.
    unsigned long wordA = 7, wordB = 7;
    ASSERT_TRUE(ReadFile(reader, scene.file, &wordA, &wordB));
    EXPECT_EQ(wordA, 0u);
    EXPECT_EQ(wordB, 0u);
    EXPECT_TRUE(reader.HasChunks());

    std::vector<ZTX::Object_*> objects;
    ASSERT_TRUE(reader.GetObjects(objects, false));
    EXPECT_EQ(reader.clears, 1);
    ASSERT_EQ(objects.size(), 2u);
    ASSERT_NE(objects[0], nullptr);
    ASSERT_NE(objects[1], nullptr);
    ZTX::Model_* model = objects[0]->model;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(objects[1]->model, model);
    EXPECT_EQ(model->RefCount(), 3); // the reader's and one per object
    ASSERT_EQ(model->subsetCount, 1u);
    // Row 3 of a Direct3D world matrix holds the translation, so this is the x position of the
    // second object.
    EXPECT_EQ(objects[1]->world->m[3][0], 2.0f);

    // The library's material reaches the model's empty subset and the objects' slot.
    ZTX::Material_* m = nullptr;
    ASSERT_EQ(ZTX::GetModelSubsetMaterial(model, 0, &m), S_OK);
    const D3DCOLORVALUE d = DiffuseOf(m);
    EXPECT_EQ(d.r, 1.0f);
    EXPECT_EQ(d.g, 0.0f);
    EXPECT_EQ(d.b, 0.0f);
    // The getter hands out a reference that has to be given back. ReleaseLoadedPart takes the
    // address of a base class pointer, and a Material_** does not convert to that, hence the copy
    // into part.
    ZTX::LoadedPart_* part = m;
    ZTX::ReleaseLoadedPart(&part);
    uint8_t fromModel = 9;
    ZTX::Material_* om = objects[1]->GetSubsetMaterial(0, &fromModel);
    EXPECT_EQ(DiffuseOf(om).r, 1.0f);
    part = om;
    ZTX::ReleaseLoadedPart(&part);

    // Light set 1 on object 0's light point; object 1 names no set.
    ASSERT_NE(objects[0]->lightPointSlots, nullptr);
    ASSERT_NE(objects[0]->lightPointSlots[0], nullptr);
    EXPECT_EQ(objects[0]->lightPointSlots[0]->desc.light.Type, 1u);
    // A missing slot array and an empty first slot both count as having no light.
    EXPECT_TRUE(!objects[1]->lightPointSlots || !objects[1]->lightPointSlots[0]);

    // Chunk 276 applied (its second record is beyond the one subset), chunk 273 stored on the model.
    EXPECT_EQ(model->subsets[0].materialClass, 0x2000u);
    ZTX::ModelChunkStruct_TYP* chunks = nullptr;
    uint32_t chunkCount = 0;
    ASSERT_EQ(ZTX::GetModelChunks(model, &chunks, &chunkCount), S_OK);
    ASSERT_EQ(chunkCount, 1u);
    EXPECT_EQ(chunks[0].id, 273u);
    EXPECT_EQ(chunks[0].size, 32u);
    // GetObjects has moved the chunk to the model, so the reader has none left and GetChunk
    // refuses.
    EXPECT_FALSE(reader.HasChunks());
    ZTX::Model_* chunkModel = nullptr;
    unsigned long id = 0, size = 0;
    void* data = nullptr;
    EXPECT_FALSE(reader.GetChunk(chunkModel, id, size, data));

    // The scene's lights: set 2, the one no instance names; the reader keeps its own reference.
    std::vector<ZTX::Light_*> lights;
    ASSERT_TRUE(reader.GetLights(lights));
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0]->desc.light.Type, 3u);
    EXPECT_EQ(lights[0]->refCount, 2);

    unsigned long count = 0;
    const unsigned long* flags = reader.GetKORVASpecialFlags(&count);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(count, 3u);
    // The count argument may be left out, and a repeated call returns the same pointer rather than
    // a new copy of the words.
    EXPECT_EQ(reader.GetKORVASpecialFlags(), flags);

    // Each object drops its model reference when it goes: 3 minus 2 leaves the reader's one. That
    // one keeps the model pointer valid for the check that follows.
    ReleaseAll(objects);
    EXPECT_EQ(model->RefCount(), 1);
    ReleaseAll(lights);
}

// A subset spanning more vertices than a 16-bit bucket takes, beside subsets 1 and 2 without faces:
// smoothing rebuilds the model with that subset in two pieces and without the two, so slot 3 lies at the
// subset count. Every slot of the library is handed out, so each subset draws with its own slot's material.
TEST(ReadCodec, SlotsPastTheSubsetCountOfASplitModel) {
    RequireEngine();
    // Subsets 0 (21,800 triangles of their own corners), 1 and 2 (none) and 3 (one).
    auto triangles = [](vi::geomw::MeshDesc& mesh, uint32_t subset, uint32_t count, float z) {
        // Each triangle appends three vertices of its own and shares none, so 21,800 triangles
        // make 65,400 vertices. The triangles lie on a grid 100 columns wide: t = 250 falls in
        // column 50, row 2, with corners (50,2), (51,2) and (50,3).
        for (uint32_t t = 0; t < count; ++t) {
            vi::geomw::StripDesc strip;
            for (int k = 0; k < 3; ++k) {
                strip.vertices.push_back(uint32_t(mesh.vertices.size()));
                mesh.vertices.push_back(
                    {float(t % 100) + float(k & 1), float(t / 100) + float(k >> 1), z, 0, 0});
            }
            mesh.subsets[subset].strips.push_back(strip);
        }
    };
    vi::geomw::MeshDesc mesh;
    // Subsets 1 and 2 get no strips below and so stay without faces, which leaves a gap in the
    // slot numbers once they are dropped.
    mesh.subsets.resize(4);
    triangles(mesh, 0, 21'800, 0);
    triangles(mesh, 3, 1, 1);
    vi::geomw::StreamOptions options;
    // This vertex format has a position and one texture coordinate pair but no normal, so the
    // normals have to be computed when the model is built.
    options.fvf = 0x102;
    options.qn = 0;
    options.predict = options.ring = options.huffman = false;
    vi::geomw::ContainerDesc container;
    // Five bytes take in the terminating zero of the string as well.
    std::memcpy(container.magic, "ZTGY", 5);
    // An angle other than 0 asks for smoothing, and the rebuild done by that step is what this
    // test depends on.
    container.crease_angle = 0.5f;
    container.parts.push_back(vi::geomw::EncodeMeshStream(mesh, options).bytes);
    // Red, green, blue and white as ARGB, one per slot. All four differ, so a subset drawing with
    // a neighbour's material is noticed.
    const uint32_t diffuse[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::vector<MaterialRecipe> colours(4);
    for (int k = 0; k < 4; ++k) {
        colours[k].name = "m" + std::to_string(k);
        colours[k].diffuse = diffuse[k];
    }
    TestReader reader;
    const Bytes file = FileOf(Chunks({
        Chunk(2, MaterialLibrary({0, 1, 2, 3}, colours)),
        Chunk(8, PartKind8(vi::geomw::WriteContainer(container), {Placed(0, 0, 0, 0, 1, 0)})),
    }));
    ASSERT_TRUE(ReadFile(reader, file));
    std::vector<ZTX::Object_*> objects;
    ASSERT_TRUE(reader.GetObjects(objects, false));
    ASSERT_EQ(objects.size(), 1u);
    const ZTX::Model_* model = objects[0]->model;
    bool past = false;
    // With subset 0 in two pieces and subset 3 kept, the model has three subsets whose slots are
    // 0, 0 and 3. Slot 3 is then not below the count of 3, the case that sets past.
    for (uint32_t i = 0; i < model->subsetCount; ++i) {
        const uint32_t slot = model->subsets[i].materialSlot;
        // Stops the test before slot is used as an index into the four entries of diffuse.
        ASSERT_LT(slot, 4u);
        past |= slot >= model->subsetCount;
        uint8_t fromModel = 9;
        ZTX::Material_* m = objects[0]->GetSubsetMaterial(i, &fromModel);
        const D3DCOLORVALUE d = DiffuseOf(m);
        const uint32_t want = diffuse[slot];
        // Exact comparison works because each channel here is 0 or 255, which divide to exactly 0
        // and 1. For slot 0, 0xFFFF0000 gives red 255 / 255 = 1 and zero for the other two.
        EXPECT_EQ(d.r, float((want >> 16) & 0xFF) / 255) << "subset " << i << " slot " << slot;
        EXPECT_EQ(d.g, float((want >> 8) & 0xFF) / 255) << "subset " << i << " slot " << slot;
        EXPECT_EQ(d.b, float(want & 0xFF) / 255) << "subset " << i << " slot " << slot;
        ZTX::LoadedPart_* part = m;
        ZTX::ReleaseLoadedPart(&part);
    }
    // Without this check the test could pass on a model that was never split and never reached the
    // case.
    EXPECT_TRUE(past) << "no slot lies past the subset count of " << model->subsetCount;
    ReleaseAll(objects);
}

TEST(ReadCodec, ChunksAreHandedOutOneByOneUntilObjectsTakeThem) {
    RequireEngine();
    TestReader reader;
    // Of the three extra chunks two belong to part 0, the only part in the file, and the last
    // names part 5.
    const Bytes file = FileOf(Chunks({
        Chunk(1, PartKind1(Cube(), {Placed(0, 0, 0, 0)})),
        Chunk(7, ExtraChunksPayload({{273, 0, Bytes(32, 1)}, {65538, 0, Bytes{0, 0, 'a', 1}}, {273, 5, {}}})),
    }));
    ASSERT_TRUE(ReadFile(reader, file));
    EXPECT_TRUE(reader.HasChunks());
    ZTX::Model_* model = nullptr;
    unsigned long id = 0, size = 0;
    void* data = nullptr;
    // The model is already available here, before any call to GetObjects.
    ASSERT_TRUE(reader.GetChunk(model, id, size, data));
    EXPECT_NE(model, nullptr);
    EXPECT_EQ(id, 273u);
    EXPECT_EQ(size, 32u);
    // The data of a chunk belongs to the caller and is freed with std::free, not delete.
    std::free(data);
    // The rest goes to the model with the objects; the chunk of part 5 (no model) is never handed out.
    std::vector<ZTX::Object_*> objects;
    ASSERT_TRUE(reader.GetObjects(objects, false));
    EXPECT_FALSE(reader.HasChunks());
    ZTX::ModelChunkStruct_TYP* chunks = nullptr;
    uint32_t n = 0;
    // Only one chunk is on the model: the 273 chunk taken through GetChunk above is not stored
    // there a second time.
    ASSERT_EQ(ZTX::GetModelChunks(model, &chunks, &n), S_OK);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(chunks[0].id, 65538u);
    ReleaseAll(objects);
}

TEST(ReadCodec, ObjectVectorIsSizedByIndexAndKeepsTheLaterRecord) {
    RequireEngine();
    // size is the expected length of the vector, and filled lists the indices that must hold an
    // object; all others must be null.
    struct Case {
        const char* name;
        std::vector<Instance> instances;
        size_t size;
        std::vector<size_t> filled;
    };
    // The length is the highest accepted index plus one, so indices 0 and 5 give 6 entries with 1
    // to 4 null. Without instances there is still one null entry. Index 0xFFFFFFFF plus one would
    // wrap to 0 in 32 bits, and its record is left out of the sizing.
    const Case cases[] = {
        {"no instance", {}, 1, {}},
        {"indices 0 and 5", {Placed(0, 0, 0, 0), Placed(5, 0, 0, 0)}, 6, {0, 5}},
        {"same index twice", {Placed(3, 1, 0, 0), Placed(3, 2, 0, 0)}, 4, {3}},
        {"index near 2^32 is skipped", {Placed(0xFFFFFFFF, 0, 0, 0), Placed(1, 0, 0, 0)}, 2, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestReader reader;
        ASSERT_TRUE(ReadFile(reader, FileOf(Chunk(1, PartKind1(Cube(), c.instances)))));
        std::vector<ZTX::Object_*> objects;
        ASSERT_TRUE(reader.GetObjects(objects, false));
        ASSERT_EQ(objects.size(), c.size);
        size_t live = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            const bool filled = std::find(c.filled.begin(), c.filled.end(), i) != c.filled.end();
            EXPECT_EQ(objects[i] != nullptr, filled) << i;
            live += objects[i] != nullptr;
        }
        // Compares the pointers, not the text. That is enough because c refers to an element of
        // cases itself.
        if (c.name == cases[2].name) {
            EXPECT_EQ(objects[3]->world->m[3][0], 2.0f); // the later record
        }
        // The displaced object was released: the model counts the reader and the live objects only.
        if (live) {
            // For indices 0 and 5 this is 1 + 2 = 3. For the repeated index it is 1 + 1 = 2, and a
            // leaked first object would make it 3.
            EXPECT_EQ(objects[c.filled[0]]->model->RefCount(), int32_t(1 + live));
        }
        ReleaseAll(objects);
    }
    // The caller's vector takes the size; an entry it had that no record names stays as it was.
    TestReader reader;
    ASSERT_TRUE(ReadFile(reader, FileOf(Chunk(1, PartKind1(Cube(), {Placed(2, 0, 0, 0)})))));
    // An address that is only compared and never dereferenced.
    ZTX::Object_* const sentinel = reinterpret_cast<ZTX::Object_*>(uintptr_t(0x10));
    std::vector<ZTX::Object_*> objects(5, nullptr);
    objects[1] = sentinel;
    ASSERT_TRUE(reader.GetObjects(objects, true));
    // Index 2 needs three entries, so the vector of five shrinks.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1], sentinel);
    EXPECT_NE(objects[2], nullptr);
    // The sentinel is no object and must be gone before ReleaseAll walks the vector.
    objects[1] = nullptr;
    ReleaseAll(objects);
}

TEST(ReadCodec, SceneLightsComeFromTheFirstUnnamedSet) {
    RequireEngine();
    Bytes badLight = LightChunk(LightRecipe{});
    badLight[0] = 'X'; // wrong magic: the light does not decode
    // named lists the sets that instances refer to, counted from 1 in the order of the kind 9
    // chunks. handed is the expected result of GetLights.
    struct Case {
        const char* name;
        std::vector<uint32_t> named;
        bool handed;
        std::vector<uint32_t> types; // 0: the stand-in for a light that did not decode
    };
    // With 1 and 3 named, set 2 is the first one free, and its undecodable middle light keeps its
    // place in the list. With none named set 1 is taken, and with all named nothing is left.
    const Case cases[] = {
        {"sets 1 and 3 named", {1, 3}, true, {2, 0, 3}},
        {"every set named", {1, 2, 3}, false, {}},
        {"no set named", {}, true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Instance> instances;
        // The index is the number of instances so far, so each named set is used by a separate
        // object.
        for (uint32_t s : c.named)
            instances.push_back(Placed(uint32_t(instances.size()), 0, 0, 0, 0, s));
        const Bytes file = FileOf(Chunks({
            Chunk(9, LightSetPayload({LightOfType(1)})),
            Chunk(9, LightSetPayload({LightOfType(2), {0, badLight, std::nullopt}, LightOfType(3)})),
            Chunk(9, LightSetPayload({LightOfType(3)})),
            Chunk(8, PartKind8(Cube(), instances, 76)),
        }));
        TestReader reader;
        ASSERT_TRUE(ReadFile(reader, file));
        // Starting with four entries shows that the vector is resized in each case, down to zero
        // even when GetLights returns false.
        std::vector<ZTX::Light_*> lights(4, nullptr);
        EXPECT_EQ(reader.GetLights(lights), c.handed);
        ASSERT_EQ(lights.size(), c.types.size());
        for (size_t i = 0; i < lights.size(); ++i) {
            ASSERT_NE(lights[i], nullptr) << i;
            if (c.types[i] == 0) {
                EXPECT_EQ(lights[i]->desc.light.Diffuse.r, 0.0f);
                EXPECT_EQ(lights[i]->desc.light.Ambient.g, 0.0f);
                EXPECT_EQ(lights[i]->refCount, 1); // the caller's alone
            } else {
                EXPECT_EQ(lights[i]->desc.light.Type, c.types[i]) << i;
                EXPECT_EQ(lights[i]->refCount, 2);
            }
        }
        ReleaseAll(lights);
    }
}

TEST(ReadCodec, HeaderProbesWriteTheirWordsOnlyForAnAcceptedHeader) {
    RequireEngine();
    HeaderOptions options;
    options.word_a = 11;
    options.word_b = 22;
    options.option_word = 5;
    options.second[0] = 0xAB;
    const Bytes good = Concat({Header(options), EndBlock()});
    HeaderOptions badSignature = options;
    // One flipped bit in the signature is enough to have the header refused.
    badSignature.signature[0] ^= 1;
    const Bytes bad = Header(badSignature);
    codec_test::Accepted accepted;
    TestReader reader;

    // Distinct starting values make an unwanted write visible in the refused calls below.
    unsigned long a = 1, b = 2, opt = 3;
    GUID second{};
    EXPECT_FALSE(reader.IsReadable(bad.data(), 76, &a, &b, &second, &opt, accepted.list));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(opt, 0u); // set to 0 first
    EXPECT_FALSE(reader.MayBeReadable(bad.data(), 76, &a, &b));
    EXPECT_FALSE(reader.Read(bad.data(), 76, &a, &b, accepted.list));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // The format list ends with a null pointer, so this one is empty. The header itself is good,
    // yet it is refused because no listed format matches.
    const GUID* none[] = {nullptr};
    EXPECT_FALSE(reader.IsReadable(good.data(), 76, &a, &b, &second, &opt, none));
    EXPECT_EQ(a, 1u);

    ASSERT_TRUE(reader.IsReadable(good.data(), ULONG(good.size()), &a, &b, &second, &opt, accepted.list));
    EXPECT_EQ(a, 11u);
    EXPECT_EQ(b, 22u);
    EXPECT_EQ(opt, 5u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&second)[0], 0xAB);
    // Cleared so that the values checked next can only come from the next call.
    a = b = 0;
    EXPECT_TRUE(reader.MayBeReadable(good.data(), 40, &a, &b)); // 40 bytes suffice for this probe
    EXPECT_EQ(a, 11u);
    // One byte short of 76 is refused although the content is good. The null outputs show that a
    // caller may leave out all four.
    EXPECT_FALSE(reader.IsReadable(good.data(), 75, nullptr, nullptr, nullptr, nullptr, accepted.list));
    a = b = 0;
    EXPECT_TRUE(reader.Read(good.data(), ULONG(good.size()), &a, &b, accepted.list));
    EXPECT_EQ(b, 22u);
    // The file is a header and an end block without a flags chunk, for which the getter returns
    // null.
    EXPECT_EQ(reader.GetKORVASpecialFlags(), nullptr);
}

TEST(ReadCodec, ChangedMaterialsReloadTheLibrary) {
    RequireEngine();
    const CubeScene scene = CubeSceneFile();
    TestReader reader;
    ASSERT_TRUE(ReadFile(reader, scene.file));
    std::vector<ZTX::Object_*> first, second;
    ASSERT_TRUE(reader.GetObjects(first, false));
    // The model's subset took the library's material itself.
    ZTX::Material_* loaded = nullptr;
    ASSERT_EQ(ZTX::GetModelSubsetMaterial(first[0]->model, 0, &loaded), S_OK);
    // This count includes the reference just taken, which keeps loaded valid after the library
    // lets go of it.
    const int32_t count = loaded->RefCount();
    // A reported change releases the library's materials and loads them afresh (with private copies).
    reader.reportChanges = true;
    ASSERT_TRUE(reader.GetObjects(second, true));
    // Exactly one reference is dropped, the library's own.
    EXPECT_EQ(loaded->RefCount(), count - 1);
    ASSERT_EQ(second.size(), 2u);
    // The second argument may be null when the caller does not need to know where the material
    // came from.
    ZTX::LoadedPart_* part = second[1]->GetSubsetMaterial(0, nullptr);
    EXPECT_EQ(DiffuseOf(static_cast<ZTX::Material_*>(part)).r, 1.0f);
    ZTX::ReleaseLoadedPart(&part);
    part = loaded;
    ZTX::ReleaseLoadedPart(&part);
    ReleaseAll(first);
    ReleaseAll(second);
}

TEST(ReadCodec, AnimationsBindToTheirPartsModel) {
    RequireEngine();
    anim_writer::Ztan ztan;
    ztan.nodes.resize(1);
    anim_writer::Blob blob;
    blob.fps = 25;
    blob.nodes.resize(2);
    // Forty equal bytes that neither animation format accepts.
    const Bytes junk(40, 0x11);
    struct Case {
        const char* name;
        Bytes chunks;
        bool animated;
    };
    // Animations arrive by two routes, each tried with good and with refused data. A refused
    // animation costs only the animation: the read and GetObjects still succeed and the model is
    // handed out.
    const Case cases[] = {
        {"kind 3 chunk",
         Chunks({Chunk(1, PartKind1(Cube(), {Placed(0, 0, 0, 0)})),
                 Chunk(3, AnimationPayload(0, anim_writer::WriteZtan(ztan)))}),
         true},
        {"kind 3 chunk refused",
         Chunks({Chunk(1, PartKind1(Cube(), {Placed(0, 0, 0, 0)})), Chunk(3, AnimationPayload(0, junk))}),
         false},
        {"extra chunk 20",
         Chunks({Chunk(1, PartKind1(Cube(), {Placed(0, 0, 0, 0)})),
                 Chunk(7, ExtraChunksPayload({{20, 0, anim_writer::WriteBlob(blob)}}))}),
         true},
        {"extra chunk 20 refused",
         Chunks({Chunk(1, PartKind1(Cube(), {Placed(0, 0, 0, 0)})),
                 Chunk(7, ExtraChunksPayload({{20, 0, junk}}))}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestReader reader;
        ASSERT_TRUE(ReadFile(reader, FileOf(c.chunks)));
        std::vector<ZTX::Object_*> objects;
        ASSERT_TRUE(reader.GetObjects(objects, false));
        ASSERT_NE(objects[0], nullptr);
        ZTX::Model_* model = objects[0]->model;
        EXPECT_EQ(model->animation != nullptr, c.animated);
        if (model->animation) {
            EXPECT_EQ(model->animation->RefCount(), 1); // the model's alone
        }
        ZTX::ModelChunkStruct_TYP* chunks = nullptr;
        uint32_t n = 0;
        ZTX::GetModelChunks(model, &chunks, &n);
        // This holds for the refused chunk 20 too, so a failed decode does not leave the raw chunk
        // on the model.
        EXPECT_EQ(n, 0u); // chunk 20 is not stored
        ReleaseAll(objects);
    }
}

TEST(ReadCodec, SecondReadContinuesWhatTheReaderHolds) {
    RequireEngine();
    anim_writer::Ztan ztan;
    ztan.nodes.resize(1);
    const Bytes first = FileOf(
        Chunks({Chunk(5, PartKind5(Cube(), {Placed(0, 0, 0, 0)})), Chunk(11, SpecialFlagsPayload({7}))}));
    // Its animation names the first read's part; its counted part is the second.
    const Bytes second = FileOf(Chunks({Chunk(3, AnimationPayload(0, anim_writer::WriteZtan(ztan))),
                                        Chunk(5, PartKind5(Cube(), {Placed(1, 0, 0, 0)}))}));
    TestReader reader;
    ASSERT_TRUE(ReadFile(reader, first));
    ASSERT_TRUE(ReadFile(reader, second));
    std::vector<ZTX::Object_*> objects;
    ASSERT_TRUE(reader.GetObjects(objects, false));
    // The size covers both reads: the highest index, 1, comes from the second file, and index 0
    // from the first.
    ASSERT_EQ(objects.size(), 2u);
    ASSERT_NE(objects[0], nullptr);
    ASSERT_NE(objects[1], nullptr);
    // Both files hold the same cube, yet each part gets a model of its own.
    EXPECT_NE(objects[0]->model, objects[1]->model);
    EXPECT_NE(objects[0]->model->animation, nullptr); // the first part's model kept, now animated
    EXPECT_EQ(objects[1]->model->animation, nullptr);
    unsigned long count = 0;
    const unsigned long* flags = reader.GetKORVASpecialFlags(&count);
    ASSERT_EQ(count, 1u); // the second file has none of its own
    EXPECT_EQ(flags[0], 7u);
    ReleaseAll(objects);
}
