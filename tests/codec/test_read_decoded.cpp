// A file decoded ahead of the reader, also with its models' build steps done ahead (as the viewer does it
// while the engine starts), is handed out as the reader's own read of the same bytes hands it out.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/light/light.h"
#include "codec/y3d_prepared.h"
#include "engine/render/d3d_locks.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/object/object.h"
#include "formats/y3d/y3d_decoded.h"
#include "tests/codec/codec_env.h"
#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"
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

// A ZTGY container of sheets folded at a right angle along their middle (one strip a row), each sheet a
// part with a subset of its own; smoothed at the crease angle unless it is 0.
Bytes FoldedContainer(float creaseAngle, float shift, int sheets) {
    vi::geomw::ContainerDesc container;
    std::memcpy(container.magic, "ZTGY", 5);
    container.crease_angle = creaseAngle;
    for (int k = 0; k < sheets; ++k) {
        const int w = 6, h = 4;
        vi::geomw::MeshDesc mesh;
        vi::geomw::SubsetDesc subset;
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x)
                mesh.vertices.push_back({float(x) + shift, float(y + 5 * k), std::fabs(float(x) - w / 2.0f),
                                         float(x) / w, float(y) / h});
        for (int y = 0; y < h; ++y) {
            vi::geomw::StripDesc strip;
            for (int x = 0; x <= w; ++x) {
                strip.vertices.push_back(uint32_t(y * (w + 1) + x));
                strip.vertices.push_back(uint32_t((y + 1) * (w + 1) + x));
            }
            subset.strips.push_back(strip);
        }
        mesh.subsets.push_back(subset);
        vi::geomw::StreamOptions options;
        options.fvf = 0x102; // normals are computed
        options.qn = 0;
        options.predict = false;
        options.ring = false;
        options.huffman = false;
        container.parts.push_back(vi::geomw::EncodeMeshStream(mesh, options).bytes);
    }
    return vi::geomw::WriteContainer(container);
}

// Everything of a model that drawing and bounds read: its buckets' buffers, adjacency and ranges, its
// subsets and boxes.
std::string ModelBytes(ZTX::Model_* m) {
    std::string s;
    auto add = [&](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    add(&m->bucketCount, 4);
    add(m->min, 12);
    add(m->max, 12);
    for (uint32_t i = 0; m->PrimaryMeshes() && i < m->PrimaryMeshes()->size(); ++i) {
        ZTX::ZMXMesh_* z = (*m->PrimaryMeshes())[i];
        if (!z || !z->mesh)
            continue;
        {
            ZTX::MeshLock v(z->mesh, ZTX::MeshBuffer::vertices, D3DLOCK_READONLY);
            add(v.Data(), size_t(z->VertexCount()) * z->vertexSize);
        }
        {
            ZTX::MeshLock x(z->mesh, ZTX::MeshBuffer::indices, D3DLOCK_READONLY);
            add(x.Data(), size_t(z->mesh->GetNumFaces()) * 6);
        }
        add(z->attributeTable.data(), z->attributeTable.size() * sizeof(z->attributeTable[0]));
        if (m->adjacency && m->adjacency[i])
            add(m->adjacency[i]->GetBufferPointer(), m->adjacency[i]->GetBufferSize());
    }
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        const ZTX::SubsetStruct_TYP& x = m->subsets[i];
        for (uint32_t w : {x.bucket, x.firstFace, x.faceCount, x.modelFaceOffset, x.materialSlot})
            add(&w, 4);
        add(x.min, 12);
        add(x.max, 12);
    }
    return s;
}

// The models of a file whose parts need crease smoothing, read or taken from a decode prepared ahead, are
// the ones that building each container on the device and smoothing it there gives.
TEST(ReadDecoded, SmoothedModelsAreTheOnesSmoothingOnTheDeviceGives) {
    RequireEngine();
    Accepted accepted;
    const vi::y3d::Guid* list[] = {reinterpret_cast<const vi::y3d::Guid*>(&accepted.format), nullptr};
    ByteSink s;
    s.bytes(Header());
    const float angles[4] = {0.5f, 0.0f, 0.5f, 1.2f};
    for (int i = 0; i < 4; ++i) {
        Bytes geometry = FoldedContainer(angles[i], 20.0f * i, i + 1);
        if (i == 2)
            geometry.resize(geometry.size() - 9); // cut short: it gives no model
        s.bytes(Bzip2Block(Chunk(1, PartKind1(geometry, {Placed(uint32_t(i), 0, 0, 0)}))));
    }
    s.bytes(EndBlock());
    const Bytes file = s.take();

    vi::y3d::Y3DDecodedFile serial;
    vi::y3d::DecodeObjectFile(file, list, serial, 1);
    std::vector<std::string> expected;
    for (size_t i = 0; i < serial.geometry.size(); ++i) {
        const vi::geometry::GeometryContainer& c = serial.geometry[i].container;
        if (serial.geometry[i].result != vi::geometry::kGeomOk) {
            expected.emplace_back(); // no model
            continue;
        }
        HRESULT hr = E_FAIL;
        ZTX::Model_* m = new ZTX::Model_(1, c, nullptr, nullptr, &hr);
        ASSERT_EQ(hr, S_OK) << i;
        m->SmoothNormals(c.crease_angle, nullptr);
        expected.push_back(ModelBytes(m));
        m->Release();
    }
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_TRUE(expected[2].empty());

    CY3DReadCodec read(nullptr);
    ASSERT_TRUE(
        read.Read(file.data(), static_cast<unsigned long>(file.size()), nullptr, nullptr, accepted.list));
    vi::codec::Y3DPreparedFile prepared;
    vi::y3d::DecodeObjectFile(file, list, prepared.decoded);
    vi::codec::PrepareDecodedModels(prepared);
    CY3DReadCodec fromPrepared(nullptr);
    ASSERT_TRUE(fromPrepared.ReadPrepared(prepared, nullptr, nullptr));
    for (CY3DReadCodec* reader : {&read, &fromPrepared}) {
        std::vector<ZTX::Object_*> objects;
        reader->GetObjects(objects, false);
        ASSERT_EQ(objects.size(), expected.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            const bool model = objects[i] && objects[i]->model;
            EXPECT_EQ(model, !expected[i].empty()) << "part " << i;
            if (model)
                EXPECT_TRUE(ModelBytes(objects[i]->model) == expected[i]) << "part " << i;
            if (objects[i])
                ZTX::ReleaseObject(&objects[i]);
        }
    }
}

} // namespace
