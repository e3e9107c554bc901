// Models from geometry containers and .x files, and crease smoothing, on the engine's device.

#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/material/material.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/geometry/geometry_records.h"
#include "tests/engine/scene/scene_env.h"
#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"

using namespace ZTX;
using namespace scene_wine;
namespace gw = vi::geomw;

namespace {

// Corner i of the unit cube is (i & 1, i >> 1 & 1, i >> 2 & 1). Each side is one strip of four corners
// (two faces, wound outwards).
const uint32_t kCubeSides[6][4] = {{0, 2, 1, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                   {2, 6, 3, 7}, {0, 4, 2, 6}, {1, 3, 5, 7}};

// A mesh stream of the cube (XYZ | TEX1, no normals), its sides spread over `subsets` subsets (1, 2, 3 or 6).
// Subsets do not share vertices.
gw::Bytes CubeStream(int32_t firstNode, int subsets) {
    gw::MeshDesc m;
    for (uint32_t i = 0; i < 8; ++i)
        m.vertices.push_back(
            {float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1), float(i & 1), float(i >> 1 & 1)});
    for (int s = 0; s < subsets; ++s) {
        gw::SubsetDesc subset;
        for (int k = 0; k < 6 / subsets; ++k) {
            const uint32_t* c = kCubeSides[s * (6 / subsets) + k];
            subset.strips.push_back({{c[0], c[1], c[2], c[3]}});
        }
        subset.words[0] = firstNode + s;
        subset.words[1] = 10 + s;
        subset.words[2] = 20 + s;
        m.subsets.push_back(subset);
    }
    gw::StreamOptions o;
    o.fvf = 0x102;
    o.qn = 0;
    return gw::EncodeMeshStream(m, o).bytes;
}

gw::Bytes CubeContainer(float creaseAngle, int parts = 1, int subsets = 1) {
    gw::ContainerDesc desc;
    std::memcpy(desc.magic, "ZTGY", 5);
    for (int p = 0; p < parts; ++p)
        desc.parts.push_back(CubeStream(p * subsets, subsets));
    desc.flag_bytes[0] = 7;
    desc.flag_bytes[3] = 9;
    desc.model_value = 2.5f;
    desc.flag_byte = 4;
    desc.crease_angle = creaseAngle;
    desc.light_points.push_back({{1, 2, 3}, {0.5f, 0.25f, 1, 1}});
    return gw::WriteContainer(desc);
}

uint32_t TotalVertices(const Model_& m) {
    uint32_t n = 0;
    for (ZMXMesh_* z : *m.PrimaryMeshes())
        if (z && z->mesh)
            n += z->VertexCount();
    return n;
}

// Calls f(vertex) for every vertex of every bucket of the primary copy.
template <typename F> void ForEachVertex(const Model_& m, F f) {
    for (ZMXMesh_* z : *m.PrimaryMeshes()) {
        if (!z || !z->mesh)
            continue;
        void* p = nullptr;
        ASSERT_EQ(z->vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY), S_OK);
        for (uint32_t i = 0; i < z->VertexCount(); ++i)
            f(static_cast<const DeviceVertexStruct_TYP*>(p)[i]);
        z->vertexBuffer->Unlock();
    }
}

// Every normal lies along one axis (hard corners) or leans into all three (averaged corners).
void ExpectCubeNormals(const Model_& m, bool hard) {
    ForEachVertex(m, [&](const DeviceVertexStruct_TYP& v) {
        float big = 0, small = 1;
        for (float c : v.normal) {
            big = std::max(big, std::fabs(c));
            small = std::min(small, std::fabs(c));
        }
        if (hard)
            EXPECT_GT(big, 0.99f);
        else
            EXPECT_GT(small, 0.3f);
    });
}

Model_* FromContainer(const gw::Bytes& bytes, uint8_t skip, HRESULT expected = S_OK) {
    Model_* m = nullptr;
    EXPECT_EQ(CreateModelFromGeometry(bytes.data(), uint32_t(bytes.size()), skip, nullptr, &m), expected);
    return m;
}

} // namespace

TEST(SceneImport, ContainerModelTakesSubsetsRecordsAndHeaderValues) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    const gw::Bytes bytes = CubeContainer(0.0f, 2, 2);
    Model_* m = FromContainer(bytes, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->Built());
    EXPECT_EQ(m->bucketCount, 2u);
    ASSERT_EQ(m->subsetCount, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        const SubsetStruct_TYP& s = m->subsets[i];
        EXPECT_EQ(s.bucket, i / 2) << i;
        EXPECT_EQ(+s.faceCount, 6u) << i;
        EXPECT_EQ(s.animationNodeId, int32_t(i)) << i;
        EXPECT_EQ(s.containerWords[0], int32_t(10 + i % 2)) << i;
        EXPECT_EQ(s.containerWords[1], int32_t(20 + i % 2)) << i;
        EXPECT_EQ(+s.materialSlot, i);
        EXPECT_EQ(s.material, nullptr);
        const D3DXATTRIBUTERANGE* r = (*m->PrimaryMeshes())[s.bucket]->RangeForAttribute(i);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->FaceStart, +s.firstFace);
    }
    EXPECT_EQ(m->containerFlags[0], 7);
    EXPECT_EQ(m->containerFlags[3], 9);
    EXPECT_EQ(m->containerFloat, 2.5f);
    EXPECT_EQ(m->containerByte, 4);
    ASSERT_EQ(m->lightPointCount, 1u);
    EXPECT_EQ(m->lightPoints[0].position[2], 3.0f);
    EXPECT_EQ(m->lightPoints[0].color[1], 0.25f);
    EXPECT_NEAR(m->max[0], 1.0f, 1e-3);
    EXPECT_NEAR(m->min[2], 0.0f, 1e-3);
    // Crease angle 0: no smoothing; the decoder gave no normals, so they were computed.
    EXPECT_EQ(TotalVertices(*m), 32u); // 8 corners in each subset
    ForEachVertex(*m, [](const DeviceVertexStruct_TYP& v) {
        EXPECT_NEAR(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2], 1.0f,
                    1e-3);
    });
    m->Release();
}

TEST(SceneImport, CreateModelFromGeometryArgumentsAndBadContainers) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    const gw::Bytes good = CubeContainer(0.0f);
    Model_* m = reinterpret_cast<Model_*>(8);
    EXPECT_EQ(CreateModelFromGeometry(nullptr, 10, 0, nullptr, &m), E_INVALIDARG);
    EXPECT_EQ(CreateModelFromGeometry(good.data(), 0, 0, nullptr, &m), E_INVALIDARG);
    EXPECT_EQ(m, reinterpret_cast<Model_*>(8));
    EXPECT_EQ(CreateModelFromGeometry(good.data(), uint32_t(good.size()), 0, nullptr, nullptr), E_INVALIDARG);

    // A wrong magic and a size cut inside the header fail, and the failed model is still handed out.
    gw::Bytes wrongMagic = good;
    wrongMagic[0] = 'Q';
    for (const gw::Bytes& bad : {wrongMagic, gw::Bytes(good.begin(), good.begin() + 14)}) {
        Model_* f = FromContainer(bad, 0, HRESULT(0x80004005));
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->Built());
        EXPECT_EQ(f->subsetCount, 0u);
        EXPECT_EQ(f->PrimaryMeshes(), nullptr);
        f->Release();
    }
    // A container whose only part is cut to eight bytes keeps no part: an empty model, the reader being
    // tolerant.
    const size_t keep = 64 + 28 + 4 + 8; // header, light point, length word, eight stream bytes
    gw::Bytes cut(good.begin(), good.begin() + keep);
    const uint32_t total = uint32_t(keep);
    std::memcpy(&cut[8], &total, 4);
    Model_* e = FromContainer(cut, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->subsetCount, 0u);
    EXPECT_EQ(e->bucketCount, 0u);
    EXPECT_EQ(e->radius, 0.0f); // an empty box is a point at the origin
    EXPECT_EQ(e->max[0], 0.0f);
    e->Release();
}

TEST(SceneImport, CreaseSmoothingOfContainerCube) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    struct Case {
        float angle;
        uint8_t skip;
        uint32_t vertices;
        bool hard;
    } cases[] = {
        {0.5f, 0, 24, true},       // 3 vertices a corner: flat sides
        {-1.0f, 0, 24, true},      // out of range: 30 degrees
        {3.0f, 0, 24, true},       // out of range: 30 degrees
        {2.0943952f, 0, 8, false}, // 120 degrees is valid: one averaged vertex a corner
        {2.0f, 1, 8, false},       // not smoothed: the shared corners keep averaged computed normals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Model_* m = FromContainer(CubeContainer(c.angle), c.skip);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->Built());
        EXPECT_EQ(TotalVertices(*m), c.vertices);
        ExpectCubeNormals(*m, c.hard);
        // The rebuild keeps the subset, its records and the container's values.
        ASSERT_EQ(m->subsetCount, 1u);
        EXPECT_EQ(+m->subsets[0].faceCount, 12u);
        EXPECT_EQ(m->subsets[0].animationNodeId, 0);
        EXPECT_EQ(m->subsets[0].containerWords[1], 20);
        EXPECT_EQ(m->lightPointCount, 1u);
        EXPECT_EQ(m->containerFloat, 2.5f);
        EXPECT_NEAR(m->max[1], 1.0f, 1e-3);
        m->Release();
    }
}

TEST(SceneImport, SmoothingKeepsSplitSubsetsMaterialsLinesAndModelData) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    // A flat grid large enough for several buckets, two subsets with lines; one material on both.
    auto g = Grid(300, 250);
    const uint32_t faces = uint32_t(g.faces.size() / 3);
    std::vector<ModelVertexStruct_TYP> lines = {V(0, 0, 1), V(0, 0, 2), V(1, 0, 1), V(2, 0, 1)};
    SubsetStruct_TYP subsets[2] = {S(0, 100000, 0, 1), S(100000, faces - 100000, 2, 1)};
    Material_* mat = nullptr;
    ASSERT_EQ(CreateMaterialFromColor(1, 1, 0, 1, &mat), S_OK);
    subsets[0].material = subsets[1].material = mat;
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), faces,
                           lines.data(), 4, subsets, 2, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    ASSERT_EQ(hr, S_OK);
    const uint32_t pieces = m->subsetCount, buckets = m->bucketCount, vertices = TotalVertices(*m);
    ASSERT_GT(buckets, 2u);
    EXPECT_EQ(mat->RefCount(), int32_t(1 + pieces));
    char bytes[] = "chunk";
    ModelChunkStruct_TYP chunk{273, bytes, 6};
    ASSERT_EQ(m->SetChunk(&chunk), S_OK);
    ASSERT_EQ(m->SetName("grid"), S_OK);
    ASSERT_EQ(SetModelStringList(m, "a\0b\0"), S_OK);
    m->objectCount = 3;

    EXPECT_FALSE(m->SmoothNormals(0.5f, &m)); // only the in-place form
    EXPECT_TRUE(m->SmoothNormals(0.0f, nullptr));
    ASSERT_TRUE(m->SmoothNormals(0.5f, nullptr));
    ASSERT_TRUE(m->Built());
    // A flat grid has no crease: nothing is split, the subsets keep their pieces and faces.
    EXPECT_EQ(m->subsetCount, pieces);
    EXPECT_EQ(TotalVertices(*m), vertices);
    uint32_t total = 0, lineTotal = 0;
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        total += m->subsets[i].faceCount;
        lineTotal += m->subsets[i].lineCount;
        EXPECT_EQ(m->subsets[i].material, mat);
    }
    EXPECT_EQ(total, faces);
    EXPECT_EQ(lineTotal, 2u);
    EXPECT_EQ(m->lineVertexCount, 4u);
    EXPECT_EQ(m->max[2], 2.0f); // line vertices still count in the bounds
    EXPECT_EQ(mat->RefCount(), int32_t(1 + m->subsetCount));
    EXPECT_EQ(m->chunks.Count(), 1u);
    EXPECT_STREQ(m->name, "grid");
    EXPECT_EQ(m->strings.Count(), 2u);
    EXPECT_EQ(m->objectCount, 3u);
    ForEachVertex(*m,
                  [](const DeviceVertexStruct_TYP& v) { EXPECT_NEAR(std::fabs(v.normal[2]), 1.0f, 1e-4); });
    // Every piece keeps the slot of the subset it came from, so a material list by subset reaches all pieces.
    Material_* list[2] = {};
    ASSERT_EQ(CreateMaterialFromColor(1, 0, 0, 1, &list[0]), S_OK);
    ASSERT_EQ(CreateMaterialFromColor(0, 0, 1, 1, &list[1]), S_OK);
    ASSERT_EQ(SetModelSubsetMaterials(m, list, 2), S_OK);
    uint32_t perSlot[2] = {};
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        const uint32_t k = m->subsets[i].materialSlot;
        ASSERT_LT(k, 2u) << i;
        ++perSlot[k];
        EXPECT_EQ(m->subsets[i].material, list[k]) << i;
    }
    EXPECT_GE(perSlot[0], 2u);
    EXPECT_GE(perSlot[1], 1u);
    m->objectCount = 0;
    m->Release();
    EXPECT_EQ(mat->RefCount(), 1);
    LoadedPart_* p = mat;
    ReleaseLoadedPart(&p);
    for (Material_* material : list) {
        EXPECT_EQ(material->RefCount(), 1);
        p = material;
        ReleaseLoadedPart(&p);
    }
}

namespace {

// The cube as a text .x file with one material.
std::string CubeX() {
    std::string x = "xof 0303txt 0032\nMesh cube {\n 8;\n";
    for (uint32_t i = 0; i < 8; ++i) {
        const char corner[] = {
            ' ', char('0' + (i & 1)),      '.', '0', ';', char('0' + (i >> 1 & 1)), '.', '0',
            ';', char('0' + (i >> 2 & 1)), '.', '0', ';', i < 7 ? ',' : ';',        '\n'};
        x.append(corner, sizeof corner);
    }
    x += " 12;\n";
    for (int s = 0; s < 6; ++s) {
        const uint32_t* c = kCubeSides[s];
        x += " 3;" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ";,\n";
        x += " 3;" + std::to_string(c[2]) + "," + std::to_string(c[1]) + "," + std::to_string(c[3]) + ";" +
             (s < 5 ? "," : ";") + "\n";
    }
    x += " MeshMaterialList {\n  1;\n  12;\n  0,0,0,0,0,0,0,0,0,0,0,0;\n"
         "  Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n }\n}\n";
    return x;
}

} // namespace

TEST(SceneImport, XFileCubeSmoothsWithItsMaterial) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    const std::string x = CubeX();
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(x.data(), uint32_t(x.size()), nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(m->subsetCount, 1u);
    Material_* mat = m->subsets[0].material;
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->RefCount(), 1);
    EXPECT_EQ(TotalVertices(*m), 8u); // .x models are not smoothed on loading
    ASSERT_TRUE(m->SmoothNormals(0.5f, nullptr));
    EXPECT_EQ(TotalVertices(*m), 24u);
    ExpectCubeNormals(*m, true);
    ASSERT_EQ(m->subsetCount, 1u);
    EXPECT_EQ(m->subsets[0].material, mat);
    EXPECT_EQ(mat->RefCount(), 1);
    EXPECT_EQ(+m->subsets[0].faceCount, 12u);
    m->Release();
}

TEST(SceneImport, XFileNormalsAreKept) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    // A quad whose stored normals point along x, which no computation of its faces would give.
    const char x[] = "xof 0303txt 0032\n"
                     "Mesh quad {\n 4;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;1.0;0.0;,\n 0.0;1.0;0.0;;\n"
                     " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
                     " MeshNormals {\n  1;\n  1.0;0.0;0.0;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n}\n";
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(x, uint32_t(sizeof(x) - 1), nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ForEachVertex(*m, [](const DeviceVertexStruct_TYP& v) { EXPECT_NEAR(v.normal[0], 1.0f, 1e-5); });
    m->Release();
}

namespace {

// Writer of binary .x token streams.
struct BinaryX {
    std::string bytes = "xof 0303bin 0032";
    void Word(uint16_t w) { bytes.append(reinterpret_cast<const char*>(&w), 2); }
    void Dword(uint32_t d) { bytes.append(reinterpret_cast<const char*>(&d), 4); }
    void Name(const char* n) {
        Word(1);
        Dword(uint32_t(std::strlen(n)));
        bytes += n;
    }
    void String(const char* s) {
        Word(2);
        Dword(uint32_t(std::strlen(s)));
        bytes += s;
        Word(20); // ;
    }
    void Integers(std::initializer_list<uint32_t> v) {
        Word(6);
        Dword(uint32_t(v.size()));
        for (uint32_t d : v)
            Dword(d);
    }
    void Floats(std::initializer_list<float> v) {
        Word(7);
        Dword(uint32_t(v.size()));
        for (float f : v)
            bytes.append(reinterpret_cast<const char*>(&f), 4);
    }
    void Open(const char* templ) {
        Name(templ);
        Word(10);
    }
    void Close() { Word(11); }
};

// A quad in two faces with two materials (the second with a texture file name).
std::string BinaryQuad(uint32_t firstFaceMaterial, uint32_t secondFaceMaterial) {
    BinaryX b;
    b.Open("Mesh");
    b.Integers({4});
    b.Floats({0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0});
    b.Integers({2, 3, 0, 1, 2, 3, 0, 2, 3});
    b.Open("MeshMaterialList");
    b.Integers({2, 2, firstFaceMaterial, secondFaceMaterial});
    b.Open("Material");
    b.Floats({1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    b.Close();
    b.Open("Material");
    b.Floats({0, 0, 1, 0.5f, 8, 0, 0, 0, 0, 0, 0});
    b.Open("TextureFilename");
    b.String("missing.png");
    b.Close();
    b.Close();
    b.Close();
    b.Close();
    return b.bytes;
}

} // namespace

TEST(SceneImport, BinaryXFileLoadsWithMaterials) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    const std::string x = BinaryQuad(0, 1);
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(x.data(), uint32_t(x.size()), nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(m->subsetCount, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(+m->subsets[i].faceCount, 1u);
        EXPECT_EQ(+m->subsets[i].materialSlot, i);
        EXPECT_EQ(m->subsets[i].animationNodeId, int32_t(i));
        EXPECT_EQ(m->subsets[i].containerWords[0], -1);
        ASSERT_NE(m->subsets[i].material, nullptr);
    }
    EXPECT_EQ(m->subsets[0].material->colors.Diffuse.r, 1.0f);
    EXPECT_EQ(m->subsets[1].material->colors.Diffuse.b, 1.0f);
    EXPECT_EQ(m->subsets[1].material->colors.Diffuse.a, 0.5f);
    EXPECT_EQ(m->subsets[1].material->baseTexture, nullptr); // the named file does not exist
    EXPECT_EQ(m->max[0], 2.0f);
    m->Release();
}

TEST(SceneImport, XFileSubsetsFollowTheFacesMaterialIndex) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    // Two faces, two materials. Only a material with faces gives its subset a slot and a material.
    const std::string x = BinaryQuad(1, 1);
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(x.data(), uint32_t(x.size()), nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(m->subsetCount, 2u);
    EXPECT_EQ(+m->subsets[0].faceCount, 0u);
    EXPECT_EQ(+m->subsets[0].materialSlot, kNoMaterialSlot);
    EXPECT_EQ(m->subsets[0].material, nullptr);
    EXPECT_EQ(+m->subsets[1].faceCount, 2u);
    EXPECT_EQ(+m->subsets[1].materialSlot, 1u);
    ASSERT_NE(m->subsets[1].material, nullptr);
    EXPECT_EQ(m->subsets[1].material->colors.Diffuse.b, 1.0f);
    m->Release();
}

TEST(SceneImport, XFileFaceMaterialPastTheListIsRefusedByTheLoader) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    // D3DX refuses a face whose material index lies past the material list (in binary and text files
    // alike), so no stray subset is made: the model keeps the loader's error, no subsets and no meshes.
    const std::string x = BinaryQuad(0, 5);
    HRESULT hr = S_OK;
    Model_* m = new Model_(x.data(), uint32_t(x.size()), nullptr, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_FALSE(m->Built());
    EXPECT_EQ(m->subsetCount, 0u);
    EXPECT_EQ(m->PrimaryMeshes(), nullptr);
    m->Release();
}

namespace {

// One triangle in format XYZ | TEX1 (or 0x212), subset 0.
vi::geometry::GeometryContainer Triangle(uint32_t fvf = 0x102) {
    vi::geometry::DecodedMeshPart part;
    part.fvf = fvf;
    part.vertex_stride = D3DXGetFVFVertexSize(fvf);
    part.vertex_count = 3;
    part.vertices.assign(size_t(3) * part.vertex_stride, 0);
    const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(&part.vertices[size_t(i) * part.vertex_stride], corners[i], 12);
    part.indices = {0, 1, 2};
    part.attributes = {0};
    vi::geometry::GeometryContainer c;
    c.magic = 0x4547545Au;
    c.parts.push_back(part);
    c.subset_count = 1;
    return c;
}

} // namespace

TEST(SceneImport, DecodedArraysAreCheckedBeforeUse) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    struct Case {
        const char* name;
        void (*change)(vi::geometry::GeometryContainer&);
        HRESULT result;
        uint32_t faces; // of subset 0
    } cases[] = {
        {"plain", [](vi::geometry::GeometryContainer&) {}, S_OK, 1},
        {"already 0x212", [](vi::geometry::GeometryContainer& c) { c = Triangle(0x212); }, S_OK, 1},
        {"index past the vertices", [](vi::geometry::GeometryContainer& c) { c.parts[0].indices[2] = 3; },
         E_FAIL, 0},
        {"indices short", [](vi::geometry::GeometryContainer& c) { c.parts[0].indices.pop_back(); }, E_FAIL,
         0},
        {"stride of another format",
         [](vi::geometry::GeometryContainer& c) { c.parts[0].vertex_stride = 40; }, E_FAIL, 0},
        {"vertex bytes short", [](vi::geometry::GeometryContainer& c) { c.parts[0].vertices.resize(20); },
         E_FAIL, 0},
        {"subset id past the subsets",
         [](vi::geometry::GeometryContainer& c) { c.parts[0].attributes[0] = 0xFFFFFFFFu; }, S_OK, 0},
        {"too many subsets", [](vi::geometry::GeometryContainer& c) { c.subset_count = 0x7FFFFFFF; }, E_FAIL,
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        vi::geometry::GeometryContainer c = Triangle();
        k.change(c);
        HRESULT hr = S_OK;
        Model_* m = new Model_(1, c, nullptr, nullptr, &hr);
        EXPECT_EQ(hr, k.result);
        EXPECT_EQ(m->Built(), k.result == S_OK);
        if (k.result == S_OK) {
            ASSERT_EQ(m->subsetCount, 1u);
            EXPECT_EQ(+m->subsets[0].faceCount, k.faces);
            // The attribute map stays as small as the subsets.
            EXPECT_LE((*m->PrimaryMeshes())[0]->attributeMap.size(), 2u);
        } else {
            EXPECT_EQ(m->subsetCount, 0u);
            EXPECT_EQ(m->PrimaryMeshes(), nullptr);
        }
        m->Release();
    }
}

TEST(SceneImport, BlendWeightPartAndThePartAfterItBothBecomeBuckets) {
    ASSERT_EQ(EngineEnvironment::startResult, 0);
    // The cube with two blend weights per corner (XYZB3 | NORMAL | TEX1, no coded normals), then the plain
    // cube.
    gw::MeshDesc m;
    for (uint32_t i = 0; i < 8; ++i)
        m.vertices.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1), 0.25f, 0.75f, float(i & 1),
                              float(i >> 1 & 1)});
    gw::SubsetDesc subset;
    for (const auto& c : kCubeSides)
        subset.strips.push_back({{c[0], c[1], c[2], c[3]}});
    m.subsets.push_back(subset);
    gw::StreamOptions o;
    o.fvf = 0x11A;
    o.qn = 0;
    gw::ContainerDesc desc;
    desc.parts = {gw::EncodeMeshStream(m, o).bytes, CubeStream(1, 1)};
    Model_* model = FromContainer(gw::WriteContainer(desc), 1);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->Built());
    EXPECT_EQ(model->bucketCount, 2u);
    ASSERT_EQ(model->subsetCount, 2u);
    for (uint32_t s = 0; s < 2; ++s) {
        EXPECT_EQ(model->subsets[s].bucket, s);
        EXPECT_EQ(+model->subsets[s].faceCount, 12u);
    }
    // Positions came through the clone to the model's format: every vertex is a cube corner.
    ForEachVertex(*model, [](const DeviceVertexStruct_TYP& v) {
        for (float c : v.position)
            EXPECT_TRUE(std::fabs(c) < 1e-3f || std::fabs(c - 1.0f) < 1e-3f) << c;
        EXPECT_NEAR(v.u0, v.position[0], 1e-3f); // both cubes map u to x
        EXPECT_NEAR(v.v0, v.position[1], 1e-3f);
    });
    model->Release();
}
