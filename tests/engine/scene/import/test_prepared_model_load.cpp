// A model load prepared ahead without the engine gives the model the plain load gives (subsets, materials,
// animation binding, bounds, light points, every bucket's vertices, indices, attribute table and adjacency),
// and is taken only for the bytes it was prepared from; anything else loads as without it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/material/material.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/import/prepared_model_load.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/model/zmx_mesh.h"
#include "tests/support/engine_env/engine_env.h"
#include "tests/support/studio_writer/studio_writer.h"
#include "tests/support/xfile_writer/xfile_writer.h"

using namespace ZTX;
namespace sw = studio_writer;

namespace {

// Builds scenes in memory, writes them to temporary files and loads each file twice, through
// LoadModel and through LoadModelPrepared. The bytes given to Prepare are those on disk, except in
// the cases that pair different ones on purpose. ExpectSameModel then compares the two results
// field by field and buffer by buffer, while ExpectBoxesOfBuffers recomputes the boxes from the
// buffers, so an error common to both loads shows as well. GoogleTest owns the environment
// registered here and sets it up before the first test; the fixture checks that the engine did
// start.
const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new engine_env::EngineEnvironment);

// A height field of columns x rows vertices in two material groups (the upper rows in "blue"), moved by y.
sw::Mesh Field(const std::string& name, uint32_t columns, uint32_t rows, float y) {
    sw::Mesh m;
    m.name = name;
    // Vertices go in row by row, so the vertex at column c of row r has index r * columns + c,
    // which the face loop below relies on.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            // The height runs through 0 to 4 in an uneven pattern: column 1 of row 0 gives 7 % 5 =
            // 2, column 1 of row 1 gives 10 % 5 = 0. Neighbouring faces therefore differ in slope,
            // and mixed-up vertices or indices show in the comparison.
            m.vertices.insert(m.vertices.end(), {float(c), float(r) + y, float((c * 7 + r * 3) % 5)});
            m.uv.insert(m.uv.end(), {c / float(columns), r / float(rows)});
        }
    sw::Group red{"red", {}}, blue{"blue", {}};
    for (uint32_t r = 0; r + 1 < rows; ++r)
        for (uint32_t c = 0; c + 1 < columns; ++c) {
            // The corners of one quad: a and b on this row, d and e above them. With 250 columns,
            // column 2 of row 1 gives 252, 253, 502 and 503. Indices are 16 bits wide, so columns
            // * rows must not pass 65,536; the largest field here has 30,000 vertices.
            const uint16_t a = uint16_t(r * columns + c), b = uint16_t(a + 1), d = uint16_t(a + columns),
                           e = uint16_t(d + 1);
            // With 120 rows, quad rows 0 to 59 are red and 60 to 118 blue. With three rows, row 0
            // is red and row 1 blue, so even the small fields fill both groups.
            sw::Group& g = r < rows / 2 ? red : blue;
            // A face takes four words in m.faces, so size() / 4 is the number of the next face.
            // Both numbers must be taken before the insert below adds the two faces.
            g.faces.push_back(uint16_t(m.faces.size() / 4));
            g.faces.push_back(uint16_t(m.faces.size() / 4 + 1));
            m.faces.insert(m.faces.end(), {a, b, e, 0, a, e, d, 0});
        }
    // The groups are copied into the mesh only now, since g filled the local ones in the loop.
    m.groups = {red, blue};
    return m;
}

sw::Material Colour(const std::string& name, float r, float g, float b) {
    sw::Material m;
    m.name = name;
    // Only the diffuse colour is set. The name has to equal that of a group in Field for the
    // group's faces to find this material.
    m.diffuse = std::vector<float>{r, g, b};
    return m;
}

// Two fields of 30,000 vertices each (more than one bucket holds), placed by key-frame nodes, with a spot.
sw::Bytes LargeScene() {
    sw::Node first, second;
    first.name = "a";
    second.name = "b";
    second.parent = 0;
    // One key at frame 0 puts the second node at (0, 0, 3), so its subsets are bound to a node
    // whose placement differs from the first one's.
    second.position = sw::Track{0, {sw::Key{0, 0, {}, {0, 0, 3}}}};
    sw::Light spot;
    spot.name = "spot";
    spot.position[2] = 50;
    spot.colour = std::vector<float>{1, 0.5f, 0.25f};
    spot.spot_target = std::vector<float>{0, 0, 0};
    // The second field starts at y = 200 while the first ends at y = 119, so the two never overlap
    // and the bounds depend on both.
    return sw::File({sw::MaterialChunk(Colour("red", 1, 0, 0)), sw::MaterialChunk(Colour("blue", 0, 0, 1)),
                     sw::MeshObject(Field("a", 250, 120, 0)), sw::MeshObject(Field("b", 250, 120, 200)),
                     sw::LightObject(spot)},
                    {sw::NodeChunk(first), sw::NodeChunk(second)});
}

// A binary .x height field of 300 x 250 vertices over three materials, the second used by no face.
sw::Bytes LargeX() {
    vi::test::XwMesh m;
    m.name = "field";
    constexpr uint32_t kColumns = 300, kRows = 250;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            m.positions.push_back({float(c), float(r), float((c * 7 + r * 3) % 5)});
            m.uvs.push_back({c / float(kColumns), r / float(kRows)});
        }
    for (uint32_t r = 0; r + 1 < kRows; ++r)
        for (uint32_t c = 0; c + 1 < kColumns; ++c) {
            // These indices need 32 bits: 300 x 250 makes 75,000 vertices, more than a 16-bit
            // index can reach.
            const uint32_t a = r * kColumns + c, b = a + 1, d = a + kColumns, e = d + 1;
            m.faces.push_back({a, b, e});
            m.faces.push_back({a, e, d});
            // One entry for each of the two faces just added, as the list must run parallel to
            // m.faces. Quad columns 0 to 149 take material 0 and 150 to 298 take material 2, which
            // leaves material 1 without faces.
            m.face_materials.insert(m.face_materials.end(), 2, c < kColumns / 2 ? 0u : 2u);
        }
    m.material_list = true;
    m.materials.resize(3);
    m.materials[0].face = {1, 0, 0, 1};
    m.materials[2].face = {0, 0, 1, 1};
    // No file of this name is written here, so both loads have to cope with a texture they cannot
    // find in the same way.
    m.materials[2].texture = "missing.bmp";
    vi::test::XwScene scene;
    scene.extras = false;
    scene.top_meshes.push_back(std::move(m));
    return vi::test::WriteXFile(scene, vi::test::XwEncoding::kBinary);
}

std::string WriteTemp(const std::string& name, const sw::Bytes& bytes) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA ends its path with a backslash, so the name follows directly. The process id
    // keeps test processes that run at the same time from writing over each other's files.
    const std::string path =
        std::string(dir) + "vi_prep_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    // If the file cannot be opened the path is returned all the same, and the failure shows in the
    // load that follows.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

template <class Buffer> std::vector<uint8_t> BufferBytes(Buffer* buffer) {
    std::vector<uint8_t> out;
    void* p = nullptr;
    // Offset 0 with size 0 locks the whole buffer. A null buffer or a failed lock gives an empty
    // vector.
    if (!buffer || FAILED(buffer->Lock(0, 0, &p, D3DLOCK_READONLY)))
        return out;
    // Vertex and index buffers fill different description structures in GetDesc. Both have a Size
    // in bytes, which is all that is used here, so one template serves both.
    typename std::conditional<std::is_same<Buffer, IDirect3DVertexBuffer9>::value, D3DVERTEXBUFFER_DESC,
                              D3DINDEXBUFFER_DESC>::type desc;
    buffer->GetDesc(&desc);
    // The copy has to be made before Unlock, after which the pointer is no longer valid.
    out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + desc.Size);
    buffer->Unlock();
    return out;
}

// Everything of a built model that the two loads must agree on, pointers replaced by what they point at.
void ExpectSameModel(Model_& want, Model_& got) {
    // A failed ASSERT leaves only this function, not the test that called it. The ones below guard
    // what follows them: counts are asserted before they serve as loop limits or memcmp lengths,
    // pointers before they are followed.
    ASSERT_TRUE(want.Built());
    ASSERT_TRUE(got.Built());
    // Bounds are compared bit for bit, without a tolerance, because the two loads must give
    // identical floats and not just close ones.
    EXPECT_EQ(std::memcmp(want.min, got.min, sizeof want.min), 0);
    EXPECT_EQ(std::memcmp(want.max, got.max, sizeof want.max), 0);
    EXPECT_EQ(std::memcmp(want.centre, got.centre, sizeof want.centre), 0);
    EXPECT_EQ(want.radius, got.radius);
    ASSERT_EQ(want.lightPointCount, got.lightPointCount);
    EXPECT_EQ(
        std::memcmp(want.lightPoints, got.lightPoints, want.lightPointCount * sizeof(*want.lightPoints)), 0);
    ASSERT_EQ(want.animation != nullptr, got.animation != nullptr);
    ASSERT_EQ(want.SlotCount(), got.SlotCount());
    ASSERT_EQ(want.subsetCount, got.subsetCount);
    for (uint32_t i = 0; i < want.subsetCount; ++i) {
        SCOPED_TRACE(i);
        // Copies, so that the pointers can be cleared below without touching the models.
        SubsetStruct_TYP a = want.subsets[i], b = got.subsets[i];
        ASSERT_EQ(a.material != nullptr, b.material != nullptr);
        if (a.material)
            EXPECT_EQ(std::memcmp(&a.material->colors, &b.material->colors, sizeof a.material->colors), 0);
        if (want.animation) {
            const auto* nodesA = want.animation->nodes.data();
            const auto* nodesB = got.animation->nodes.data();
            EXPECT_EQ(static_cast<const void*>(nodesA) == nullptr,
                      static_cast<const void*>(nodesB) == nullptr);
            // Each model has its own node array, so addresses cannot be compared. The byte
            // distance from the start of the array can: subsets bound to the same node give the
            // same distance, and a subset without a node gives -1.
            EXPECT_EQ(a.animationNode ? static_cast<const uint8_t*>(a.animationNode) -
                                            reinterpret_cast<const uint8_t*>(nodesA)
                                      : -1,
                      b.animationNode ? static_cast<const uint8_t*>(b.animationNode) -
                                            reinterpret_cast<const uint8_t*>(nodesB)
                                      : -1);
        }
        // The pointers were compared by meaning above and differ by address, so they are cleared
        // before the memcmp of the rest. A new pointer member in the struct would need the same
        // treatment.
        a.material = b.material = nullptr;
        a.animationNode = b.animationNode = nullptr;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
    ASSERT_EQ(want.bucketCount, got.bucketCount);
    // Built() was asserted for both models at the top, before the mesh lists are followed.
    const std::vector<ZMXMesh_*>& meshesA = *want.PrimaryMeshes();
    const std::vector<ZMXMesh_*>& meshesB = *got.PrimaryMeshes();
    ASSERT_EQ(meshesA.size(), meshesB.size());
    for (size_t i = 0; i < meshesA.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(meshesA[i] != nullptr, meshesB[i] != nullptr);
        if (!meshesA[i])
            continue;
        EXPECT_EQ(BufferBytes(meshesA[i]->vertexBuffer), BufferBytes(meshesB[i]->vertexBuffer));
        EXPECT_EQ(BufferBytes(meshesA[i]->indexBuffer), BufferBytes(meshesB[i]->indexBuffer));
        ASSERT_EQ(meshesA[i]->attributeTable.size(), meshesB[i]->attributeTable.size());
        EXPECT_EQ(std::memcmp(meshesA[i]->attributeTable.data(), meshesB[i]->attributeTable.data(),
                              meshesA[i]->attributeTable.size() * sizeof(D3DXATTRIBUTERANGE)),
                  0);
        // The adjacency list runs parallel to the bucket list, so i picks the entry that belongs
        // to the mesh just compared. An entry may be null, but then in both models.
        ID3DXBuffer* adjacencyA = want.adjacency[i];
        ID3DXBuffer* adjacencyB = got.adjacency[i];
        ASSERT_EQ(adjacencyA != nullptr, adjacencyB != nullptr);
        if (adjacencyA) {
            ASSERT_EQ(adjacencyA->GetBufferSize(), adjacencyB->GetBufferSize());
            EXPECT_EQ(std::memcmp(adjacencyA->GetBufferPointer(), adjacencyB->GetBufferPointer(),
                                  adjacencyA->GetBufferSize()),
                      0);
        }
    }
}

// The model's and its subsets' boxes are those of what its buffers hold: every vertex of every bucket, and
// the faces each subset draws.
void ExpectBoxesOfBuffers(Model_& m) {
    float lo[3], hi[3];
    EmptyBox(lo, hi);
    std::vector<std::vector<uint8_t>> vertices, indices;
    for (ZMXMesh_* z : *m.PrimaryMeshes()) {
        // A null bucket still adds an empty entry, so that a subset's bucket number remains a
        // valid index into both lists.
        vertices.push_back(z ? BufferBytes(z->vertexBuffer) : std::vector<uint8_t>{});
        indices.push_back(z ? BufferBytes(z->indexBuffer) : std::vector<uint8_t>{});
        WidenBox(vertices.back().data(), uint32_t(vertices.back().size() / kModelVertexSize),
                 kModelVertexSize, lo, hi);
    }
    // The third argument is a scratch array that lives until the end of this statement, as its
    // values are not checked here. The subset boxes below are compared without this step.
    FinishBox(lo, hi, std::vector<float>(3).data(), nullptr);
    EXPECT_EQ(std::memcmp(m.min, lo, sizeof lo), 0);
    EXPECT_EQ(std::memcmp(m.max, hi, sizeof hi), 0);
    for (uint32_t i = 0; i < m.subsetCount; ++i) {
        SCOPED_TRACE(i);
        const SubsetStruct_TYP& s = m.subsets[i];
        float slo[3], shi[3];
        EmptyBox(slo, shi);
        const std::vector<uint8_t>& v = vertices[s.bucket];
        // firstFace counts within the bucket's own index buffer, so vertices and indices must come
        // from the same bucket, s.bucket.
        WidenBoxByFaces(v.data(), uint32_t(v.size() / kModelVertexSize), kModelVertexSize,
                        reinterpret_cast<const uint16_t*>(indices[s.bucket].data()), s.firstFace, s.faceCount,
                        slo, shi);
        EXPECT_EQ(std::memcmp(s.min, slo, sizeof slo), 0);
        EXPECT_EQ(std::memcmp(s.max, shi, sizeof shi), 0);
        // Right after loading, currentMax has to equal max.
        EXPECT_EQ(std::memcmp(s.currentMax, shi, sizeof shi), 0);
    }
}

class PreparedModelLoadTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(engine_env::EngineEnvironment::Started()); }
    // GoogleTest calls this after a failed ASSERT as well, so the temporary files are deleted in
    // that case too.
    void TearDown() override {
        for (Model_* m : held)
            m->Release();
        for (const std::string& f : files)
            DeleteFileA(f.c_str());
    }
    std::string Write(const std::string& name, const sw::Bytes& bytes) {
        files.push_back(WriteTemp(name, bytes));
        return files.back();
    }
    HRESULT Hold(HRESULT hr, Model_* m) {
        if (m)
            held.push_back(m);
        return hr;
    }
    std::vector<Model_*> held;
    std::vector<std::string> files;
};

// A 3D Studio scene (materials, nodes, a spot) and a .x mesh (a material without faces), both split into
// buckets.
TEST_F(PreparedModelLoadTest, PreparedFilesBuildTheModelsThePlainLoadBuilds) {
    // Each case carries its bytes, so the file on disk and the buffer given to Prepare come from
    // one source. The scene has 60,000 vertices in two meshes, the .x file 75,000 in one.
    const struct {
        const char* name;
        sw::Bytes file;
    } cases[] = {{"scene.3ds", LargeScene()}, {"field.x", LargeX()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.file);
        Model_* plain = nullptr;
        ASSERT_EQ(Hold(LoadModel(path.c_str(), 0, 1, &plain), plain), S_OK);
        ASSERT_GT(plain->bucketCount, 1u) << "the file must need the bucket split";

        // A new object for each case, since a load that takes the prepared data uses it up.
        PreparedModelLoad prepared;
        ASSERT_TRUE(prepared.Prepare(c.file.data(), uint32_t(c.file.size())));
        Model_* ahead = nullptr;
        ASSERT_EQ(Hold(LoadModelPrepared(path.c_str(), 0, 1, &prepared, &ahead), ahead), S_OK);
        EXPECT_FALSE(prepared.Ready()) << "a prepared load serves once";
        ExpectSameModel(*plain, *ahead);
        ExpectBoxesOfBuffers(*ahead);
    }
}

// A prepared load not taken: bytes that changed since (the file was written again, also as another format),
// bytes nothing was prepared for (another format, a damaged file), a 3D Studio file refused; each load gives
// the plain load's result.
TEST_F(PreparedModelLoadTest, AnythingButThePreparedBytesLoadsAsWithoutIt) {
    // Two valid files that differ in size, 12 vertices against 20, so a model wrongly built from
    // the prepared bytes could not match the plain one.
    const sw::Bytes small = sw::File({sw::MeshObject(Field("a", 4, 3, 0))});
    const sw::Bytes other = sw::File({sw::MeshObject(Field("a", 5, 4, 0))});
    const sw::Bytes noFaces = sw::File({sw::MaterialChunk(Colour("red", 1, 0, 0))});
    const sw::Bytes notAModel(64, 'x');
    const sw::Bytes xfile = LargeX();
    // The byte members are references to the vectors above, which have to outlive this table.
    const struct {
        const char* name;
        const sw::Bytes& prepared;
        const sw::Bytes& loaded;
        uint8_t allow3DS;
    } cases[] = {
        {"changed.3ds", small, other, 1},       {"no_faces.3ds", noFaces, noFaces, 1},
        {"other.bin", notAModel, notAModel, 1}, {"refused.3ds", small, small, 0},
        {"x_then_3ds.3ds", xfile, small, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.loaded);
        Model_* plain = nullptr;
        const HRESULT want = Hold(LoadModel(path.c_str(), 0, c.allow3DS, &plain), plain);
        PreparedModelLoad prepared;
        // The result is not checked, because some of these bytes cannot be prepared. The load
        // below has to work whether or not anything is ready.
        prepared.Prepare(c.prepared.data(), uint32_t(c.prepared.size()));
        Model_* got = nullptr;
        // The result codes have to be equal even where both loads fail, so a refused or damaged
        // file must report the same error on both paths.
        EXPECT_EQ(Hold(LoadModelPrepared(path.c_str(), 0, c.allow3DS, &prepared, &got), got), want);
        ASSERT_EQ(plain != nullptr, got != nullptr);
        if (plain)
            ExpectSameModel(*plain, *got);
    }
}

} // namespace
