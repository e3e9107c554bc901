// A file decoded ahead of the reader, also with its models' build steps done ahead (as the viewer does it
// while the engine starts), is handed out as the reader's own read of the same bytes hands it out.
#include <vector>

#include "engine/scene/light/light.h"
#include "codec/y3d_prepared.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/object/object.h"
#include "formats/y3d/y3d_decoded.h"
#include "tests/codec/codec_env.h"
#include "tests/support/y3d_scenes/y3d_scenes.h"

using namespace vi::y3d::test;
using codec_test::Accepted;
using codec_test::RequireEngine;

namespace {

struct HandOut {
    std::vector<int> objects;  // per object: -1 none, else its model's subsets and buckets
    std::vector<float> models; // per object with a model: its box and vertex count
    size_t lights = 0;
    std::vector<unsigned long> flags;
    std::vector<unsigned long> chunks; // id and size of each chunk left after GetObjects
};

HandOut HandOutOf(CY3DReadCodec& reader) {
    HandOut h;
    std::vector<ZTX::Object_*> objects;
    reader.GetObjects(objects, false);
    for (ZTX::Object_*& o : objects) {
        h.objects.push_back(o && o->model ? int(o->model->subsetCount * 100 + o->model->bucketCount) : -1);
        if (o && o->model && o->model->PrimaryMeshes()) {
            const ZTX::Model_& m = *o->model;
            h.models.insert(h.models.end(), {m.min[0], m.min[1], m.min[2], m.max[0], m.max[1], m.max[2]});
            uint32_t vertices = 0;
            for (const ZTX::ZMXMesh_* z : *m.PrimaryMeshes())
                vertices += z ? z->VertexCount() : 0;
            h.models.push_back(float(vertices));
        }
        if (o)
            ZTX::ReleaseObject(&o);
    }
    std::vector<ZTX::Light_*> lights;
    reader.GetLights(lights);
    h.lights = lights.size();
    for (ZTX::Light_*& l : lights)
        if (l)
            ZTX::ReleaseLight(&l);
    unsigned long count = 0;
    const unsigned long* flags = reader.GetKORVASpecialFlags(&count);
    h.flags.assign(flags, flags + count);
    ZTX::Model_* model = nullptr;
    unsigned long id = 0, size = 0;
    void* data = nullptr;
    while (reader.GetChunk(model, id, size, data)) {
        h.chunks.push_back(id);
        h.chunks.push_back(size);
        std::free(data);
    }
    return h;
}

// Parts in blocks of their own, one whose container does not decode, lights, flags and a chunk for a part
// that never gets a model.
Bytes SceneOfBlocks() {
    ByteSink s;
    s.bytes(Header());
    const float half[3] = {0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        const float centre[3] = {float(i), 0, 0};
        Bytes geometry = BoxContainer(centre, half, 0, i % 2 ? 0.5f : 0.0f); // some smoothed
        if (i == 2)
            geometry.resize(geometry.size() / 2); // cut short: no model
        s.bytes(Bzip2Block(Chunk(1, PartKind1(geometry, {Placed(uint32_t(i), 0, 0, 0)}))));
    }
    s.bytes(PlainBlock(Chunks(
        {Chunk(9, LightSetPayload({{0, LightChunk({}), std::nullopt}, {1, LightChunk({}), std::nullopt}})),
         Chunk(11, SpecialFlagsPayload({0, 1, 7})),
         Chunk(7, ExtraChunksPayload({{273, 1, Bytes(64, 1)}, {273, 9, Bytes(32, 2)}}))})));
    s.bytes(EndBlock());
    return s.take();
}

TEST(ReadDecoded, HandsOutWhatTheReadOfTheSameBytesHandsOut) {
    RequireEngine();
    Accepted accepted;
    const vi::y3d::Guid* list[] = {reinterpret_cast<const vi::y3d::Guid*>(&accepted.format), nullptr};
    for (const Bytes& file : {SceneOfBlocks(), CubeSceneFile().file}) {
        CY3DReadCodec read(nullptr);
        ASSERT_TRUE(
            read.Read(file.data(), static_cast<unsigned long>(file.size()), nullptr, nullptr, accepted.list));
        const HandOut expected = HandOutOf(read);

        vi::y3d::Y3DDecodedFile decoded;
        vi::y3d::DecodeObjectFile(file, list, decoded);
        CY3DReadCodec fromDecoded(nullptr);
        ASSERT_TRUE(fromDecoded.ReadDecoded(decoded, nullptr, nullptr));
        // Decoded and with the models' build steps done ahead, as the viewer's start does it.
        vi::codec::Y3DPreparedFile prepared;
        vi::y3d::DecodeObjectFile(file, list, prepared.decoded);
        vi::codec::PrepareDecodedModels(prepared);
        ASSERT_EQ(prepared.models.size(), prepared.decoded.state.parts.size());
        CY3DReadCodec fromPrepared(nullptr);
        ASSERT_TRUE(fromPrepared.ReadPrepared(prepared, nullptr, nullptr));
        for (CY3DReadCodec* reader : {&fromDecoded, &fromPrepared}) {
            const HandOut got = HandOutOf(*reader);
            EXPECT_EQ(got.objects, expected.objects);
            EXPECT_EQ(got.models, expected.models);
            EXPECT_EQ(got.lights, expected.lights);
            EXPECT_EQ(got.flags, expected.flags);
            EXPECT_EQ(got.chunks, expected.chunks);
        }
    }
}

TEST(ReadDecoded, OnlyAReaderThatHasReadNothingTakesADecode) {
    RequireEngine();
    Accepted accepted;
    const vi::y3d::Guid* list[] = {reinterpret_cast<const vi::y3d::Guid*>(&accepted.format), nullptr};
    const Bytes file = CubeSceneFile().file;
    CY3DReadCodec reader(nullptr);
    ASSERT_TRUE(
        reader.Read(file.data(), static_cast<unsigned long>(file.size()), nullptr, nullptr, accepted.list));
    vi::y3d::Y3DDecodedFile decoded;
    vi::y3d::DecodeObjectFile(file, list, decoded);
    EXPECT_FALSE(reader.ReadDecoded(decoded, nullptr, nullptr));

    vi::y3d::Y3DDecodedFile refused;
    Bytes wrong = file;
    wrong[40] ^= 1; // another format identifier
    vi::y3d::DecodeObjectFile(wrong, list, refused);
    CY3DReadCodec fresh(nullptr);
    EXPECT_FALSE(fresh.ReadDecoded(refused, nullptr, nullptr));
}

} // namespace
