/*
 * Builds models on the real device from plain arrays, a decoded container and .x text, then checks
 * the bucket meshes, subsets, bounds and reference counts that come out. Two tests rebuild each
 * bucket separately with FinishBucketMesh and compare the result with the model's own bucket byte
 * for byte through ContentsOf. Another sets the engine's adjacency and normals against those of
 * D3DX. The tests depend on the engine environment having started, because meshes are created on
 * the primary device. A model is given back through Release even after a failed build, and
 * materials made by a test keep the test's own reference until it drops it.
 */
#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <set>

#include "engine/render/d3d_locks.h"
#include "engine/render/material/material.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/crease_smoothing.h"
#include "engine/scene/model/mesh_steps.h"
#include "engine/scene/model/model_device.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/geometry/geometry_records.h"
#include "tests/engine/scene/scene_env.h"

using namespace ZTX;
using namespace scene_wine;

// Registration happens during static initialisation, ahead of the test run; GoogleTest owns and
// later deletes the object.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

namespace {

// An animation that counts its destruction.
struct CountedAnimation : Animation_ {
    // The counter belongs to the test and is written from the destructor, so it must outlive the
    // animation.
    explicit CountedAnimation(int* destroyed) : destroyed(destroyed) {}
    ~CountedAnimation() override { ++*destroyed; }
    int* destroyed;
};

void RequireEngine() {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
}

// Every bucket's attribute table covers its subsets exactly, one range per subset with faces.
void ExpectSubsetsMatchRanges(const Model_& m) {
    const auto* meshes = m.PrimaryMeshes();
    ASSERT_NE(meshes, nullptr);
    ASSERT_EQ(meshes->size(), m.bucketCount);
    for (uint32_t i = 0; i < m.subsetCount; ++i) {
        const SubsetStruct_TYP& s = m.subsets[i];
        // A subset without faces has no entry in the attribute table, so looking up its range
        // would give nothing to compare.
        if (s.faceCount == 0)
            continue;
        ZMXMesh_* z = (*meshes)[s.bucket];
        ASSERT_NE(z, nullptr);
        // The attribute id in a bucket's table is the subset's index in the whole model, not its
        // position within the bucket.
        const D3DXATTRIBUTERANGE* r = z->RangeForAttribute(i);
        ASSERT_NE(r, nullptr) << i;
        // The unary plus yields a temporary value, so the macro binds its reference to that and
        // not to the struct's field.
        EXPECT_EQ(r->FaceStart, +s.firstFace) << i;
        EXPECT_EQ(r->FaceCount, +s.faceCount) << i;
        DWORD n = 0;
        // With a null table D3DX reports just the number of entries. This ties the stored copy of
        // the table to the one inside the mesh.
        EXPECT_EQ(z->mesh->GetAttributeTable(nullptr, &n), S_OK);
        EXPECT_EQ(n, z->attributeTable.size());
    }
}

// A bucket mesh's buffers, its attribute table and its adjacency, to compare two builds.
struct MeshContents {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<DWORD> attributes, adjacency;
    std::vector<D3DXATTRIBUTERANGE> ranges;
    // Equality is exact to the byte, so even 0.0 and -0.0 in a vertex would differ. The range
    // counts are compared before memcmp, which keeps it from reading past the shorter table; the
    // range struct is all DWORDs and has no padding to disturb the result.
    bool operator==(const MeshContents& o) const {
        return vertices == o.vertices && indices == o.indices && attributes == o.attributes &&
               adjacency == o.adjacency && ranges.size() == o.ranges.size() &&
               std::memcmp(ranges.data(), o.ranges.data(), ranges.size() * sizeof(D3DXATTRIBUTERANGE)) == 0;
    }
};

// Copies everything out, so the result stays valid after the mesh is gone. A null adjacency buffer
// leaves that list empty. Each lock object lives in its own block and ends before the next buffer
// is locked.
MeshContents ContentsOf(ID3DXMesh* mesh, ID3DXBuffer* adjacency) {
    MeshContents c;
    {
        MeshLock lock(mesh, MeshBuffer::vertices, D3DLOCK_READONLY);
        c.vertices.assign(lock.Data<uint8_t>(), lock.Data<uint8_t>() + size_t(mesh->GetNumVertices()) *
                                                                           mesh->GetNumBytesPerVertex());
    }
    {
        MeshLock lock(mesh, MeshBuffer::indices, D3DLOCK_READONLY);
        c.indices.assign(lock.Data<uint16_t>(), lock.Data<uint16_t>() + size_t(mesh->GetNumFaces()) * 3);
    }
    {
        MeshLock lock(mesh, MeshBuffer::attributes, D3DLOCK_READONLY);
        c.attributes.assign(lock.Data<DWORD>(), lock.Data<DWORD>() + mesh->GetNumFaces());
    }
    if (adjacency) {
        const DWORD* a = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        // The buffer size is in bytes: two faces have 6 neighbour entries, or 24 bytes.
        c.adjacency.assign(a, a + adjacency->GetBufferSize() / sizeof(DWORD));
    }
    DWORD n = 0;
    // The first call asks for the count, the second fills the resized table; an empty table skips
    // the second.
    mesh->GetAttributeTable(nullptr, &n);
    c.ranges.resize(n);
    if (n)
        mesh->GetAttributeTable(c.ranges.data(), &n);
    return c;
}

} // namespace

TEST(SceneModel, ArraysGiveBucketRangesAndBounds) {
    RequireEngine();
    // Three subsets over a 4 x 2 grid (16 faces), the middle one without faces; the faces of the last subset
    // come first in the face array, so the attribute sort has to move them.
    auto g = Grid(4, 2);
    g.vertices.push_back(V(100, 100, 100)); // unused: compaction drops it from the bounds
    // Subset 0 has faces 6 to 15 and subset 2 faces 0 to 5. After the sort subset 0 holds faces 0
    // to 9 and subset 2 starts at 10.
    SubsetStruct_TYP subsets[3] = {S(6, 10), S(16, 0), S(0, 6)};
    Material_* mat = nullptr;
    ASSERT_EQ(CreateMaterialFromColor(1, 0, 0, 1, &mat), S_OK);
    subsets[0].material = mat;
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), 16, nullptr, 0,
                           subsets, 3, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(m->bucketCount, 1u);
    // One reference is the test's, the other belongs to subset 0 of the model.
    EXPECT_EQ(mat->RefCount(), 2);
    ExpectSubsetsMatchRanges(*m);
    EXPECT_EQ(+m->subsets[2].firstFace, 10u); // sorted by subset: subset 0 comes first
    EXPECT_EQ(+m->subsets[0].firstFace, 0u);
    EXPECT_EQ((*m->PrimaryMeshes())[0]->attributeMap[1], kNoAttributeRange);
    // A 4 x 2 grid has 5 * 3 = 15 vertices; the sixteenth, the unused one, is gone.
    EXPECT_EQ((*m->PrimaryMeshes())[0]->VertexCount(), 15u);
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m->min[i], lo[i]);
        EXPECT_EQ(m->max[i], hi[i]);
    }
    // The radius is half the diagonal of the box: the sides 4 and 2 give sqrt(16 + 4) / 2, about
    // 2.236.
    EXPECT_NEAR(m->radius, std::sqrt(20.0f) / 2, 1e-5);
    // Subset 2 is the first row (faces 0..5): y from 0 to 1, x from 0 to 3 (faces 0-5 cover 3 quads).
    EXPECT_EQ(m->subsets[2].max[1], 1.0f);
    EXPECT_EQ(m->subsets[2].max[0], 3.0f);
    // A box that no vertex has widened keeps its large starting minimum, so it must not be read as
    // a real extent.
    EXPECT_EQ(m->subsets[1].min[0], 1e10f); // no faces, no lines
    m->Release();
    EXPECT_EQ(mat->RefCount(), 1);
    LoadedPart_* p = mat;
    ReleaseLoadedPart(&p);
}

TEST(SceneModel, LargeModelIsSplitAndKeepsSubsetsAndLines) {
    RequireEngine();
    auto g = Grid(300, 250); // 150000 faces, 75551 vertices
    const uint32_t faces = uint32_t(g.faces.size() / 3);
    std::vector<ModelVertexStruct_TYP> lines = {V(0, 0, 1), V(0, 0, 2), V(1, 0, 1),
                                                V(2, 0, 1), V(5, 5, 5), V(6, 6, 6)};
    // The last two numbers are the first line vertex and the line count, two vertices to a line.
    // The middle subset has no faces but does have a line, which must survive the split.
    SubsetStruct_TYP subsets[3] = {S(0, 100000, 0, 1), S(100000, 0, 2, 1), S(100000, faces - 100000, 4, 1)};
    Material_* mat = nullptr;
    ASSERT_EQ(CreateMaterialFromColor(0, 1, 0, 1, &mat), S_OK);
    subsets[0].material = mat;
    HRESULT hr = E_FAIL;
    Model_* m =
        new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), faces, lines.data(),
                   uint32_t(lines.size()), subsets, 3, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    ASSERT_EQ(hr, S_OK);
    EXPECT_GT(m->bucketCount, 2u);
    ExpectSubsetsMatchRanges(*m);
    uint32_t total = 0, linesTotal = 0, pieces0 = 0;
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        // Splitting can cut one subset into several, so the loop runs over the model's own subset
        // count and not the three passed in. The material tells which pieces came from subset 0.
        total += m->subsets[i].faceCount;
        linesTotal += m->subsets[i].lineCount;
        EXPECT_LE(+m->subsets[i].faceCount, kBucketFaceLimit);
        if (m->subsets[i].material == mat)
            ++pieces0;
    }
    EXPECT_EQ(total, faces);
    // The pieces of a split subset must not repeat its line, or this sum would exceed the three
    // lines given.
    EXPECT_EQ(linesTotal, 3u);
    EXPECT_EQ(m->lineVertexCount, 6u);
    EXPECT_GE(pieces0, 2u);
    // Every piece holds its own reference beside the test's: two pieces would give a count of 3.
    EXPECT_EQ(mat->RefCount(), int32_t(1 + pieces0));
    for (ZMXMesh_* z : *m->PrimaryMeshes())
        if (z && z->mesh) {
            EXPECT_LE(z->VertexCount(), kBucketVertexLimit);
        }
    EXPECT_EQ(m->max[0], 300.0f);
    // The grid lies at z = 0, so a maximum of 6 can come only from the line vertex (6, 6, 6).
    EXPECT_EQ(m->max[2], 6.0f); // the line vertices count
    m->Release();
    EXPECT_EQ(mat->RefCount(), 1);
    LoadedPart_* p = mat;
    ReleaseLoadedPart(&p);
}

// A model of several buckets, its subsets out of face order and its normals computed, has in every bucket
// what finishing that bucket alone on the device gives: the same vertices, indices, attributes, adjacency
// and ranges, and the same subsets.
TEST(SceneModel, BucketsPreparedAheadMatchBucketsFinishedOneByOne) {
    RequireEngine();
    auto g = Grid(300, 250);
    for (auto& v : g.vertices)
        v.position[2] = std::sin(v.position[0] * 0.3f) * std::cos(v.position[1] * 0.2f);
    const uint32_t faces = uint32_t(g.faces.size() / 3);
    // The subsets cover each face once, in mixed order: 60000 + 40000 + 0 + 50000 = 150000. Subset
    // 0 takes the last faces, so sorting has real work to do.
    const SubsetStruct_TYP subsets[4] = {S(90000, faces - 90000), S(0, 40000), S(40000, 0), S(40000, 50000)};
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), faces, nullptr, 0,
                           subsets, 4, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 0);
    ASSERT_EQ(hr, S_OK);
    ASSERT_GT(m->bucketCount, 2u);

    // The plan is made from the same arrays as the model. Its bucket and subset counts must agree
    // with the model's before anything is compared by index.
    ModelBuildInput in;
    in.vertices = g.vertices.data();
    in.vertexCount = uint32_t(g.vertices.size());
    in.faces = g.faces.data();
    in.faceCount = faces;
    in.subsets = subsets;
    in.subsetCount = 4;
    ModelBuildPlan plan;
    ASSERT_EQ(PlanModelBuild(in, plan), 0);
    ASSERT_EQ(plan.buckets.size(), m->bucketCount);
    ASSERT_EQ(plan.subsets.size(), m->subsetCount);
    // This copy starts with the planned face ranges. The loop updates it bucket by bucket, and it
    // is compared with the model's subsets after the last bucket.
    std::vector<SubsetStruct_TYP> expected = plan.subsets;
    for (uint32_t i = 0; i < m->bucketCount; ++i) {
        const ModelBucketStruct_TYP& b = plan.buckets[i];
        MeshArrays arrays = BucketMeshArrays(b, false);
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(b.faceCount, b.vertexCount, D3DXMESH_MANAGED, kModelFVF,
                                    PrimaryModelDevice(), &mesh),
                  S_OK);
        ID3DXBuffer* adjacency = nullptr;
        ZMXMesh_* alone = nullptr;
        ASSERT_EQ(FinishBucketMesh(m, mesh, &adjacency, true, expected.data() + b.firstSubset, b.subsetCount,
                                   b.firstSubset, &alone, true, &arrays),
                  S_OK);
        // The cast relies on both range structs having the same layout. SubsetsFromRanges then
        // writes the sorted face ranges into this bucket's stretch of the expected subsets,
        // starting at firstSubset.
        const auto* ranges = reinterpret_cast<const AttributeRangeStruct_TYP*>(alone->attributeTable.data());
        SubsetsFromRanges({ranges, ranges + alone->attributeTable.size()}, expected.data() + b.firstSubset,
                          b.subsetCount, b.firstSubset);
        EXPECT_TRUE(ContentsOf(alone->mesh, adjacency) ==
                    ContentsOf((*m->PrimaryMeshes())[i]->mesh, m->adjacency[i]))
            << "bucket " << i;
        // The mesh was handed to the finishing call and is reached through the wrapper, so only
        // the wrapper and the separate adjacency buffer are freed here.
        delete alone;
        adjacency->Release();
    }
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        EXPECT_EQ(+m->subsets[i].firstFace, +expected[i].firstFace) << i;
        EXPECT_EQ(+m->subsets[i].faceCount, +expected[i].faceCount) << i;
        EXPECT_EQ(+m->subsets[i].bucket, +expected[i].bucket) << i;
    }
    m->Release();
}

// A decoded container's parts in the model's format, with one texture pair or without normals, with and
// without their own normals, become the buckets that filling a mesh of the part's format, cloning it into
// the model's format and finishing it give.
TEST(SceneModel, PreparedContainerPartsMatchMeshesFilledOnTheDevice) {
    RequireEngine();
    vi::geometry::GeometryContainer c;
    c.magic = 0x4547545Au;
    c.subset_count = 3;
    // Parts 0 and 2 share a format but differ in whether their normals count as their own. Only
    // the last format lacks the D3DFVF_NORMAL bit and takes the shorter vertex layout below.
    const uint32_t formats[4] = {0x112, 0x212, 0x112, 0x102};
    for (uint32_t k = 0; k < 4; ++k) {
        vi::geometry::DecodedMeshPart part;
        part.fvf = formats[k];
        part.vertex_stride = D3DXGetFVFVertexSize(part.fvf);
        part.carries_normals = k == 2;
        const uint32_t w = 120, h = 100; // quads
        part.vertex_count = (w + 1) * (h + 1);
        part.vertices.assign(size_t(part.vertex_count) * part.vertex_stride, 0);
        for (uint32_t v = 0; v < part.vertex_count; ++v) {
            const float x = float(v % (w + 1)), y = float(v / (w + 1));
            const float z = std::sin(x * 0.4f) * std::cos(y * 0.3f + k);
            // Ten floats cover the longest vertex, 40 bytes. The stride sets how much is copied,
            // so a 32-byte vertex leaves out the last two floats.
            const float withNormal[10] = {x, y, z, 0, 0, 1, x / w, y / h, 0.5f, 0.25f};
            const float withoutNormal[5] = {x, y, z, x / w, y / h};
            const float* f = part.fvf & D3DFVF_NORMAL ? withNormal : withoutNormal;
            std::memcpy(&part.vertices[size_t(v) * part.vertex_stride], f, part.vertex_stride);
        }
        for (uint32_t q = 0; q < w * h; ++q) {
            // The vertex rows are one longer than the quad rows. For q = 121, column 1 of row 1, a
            // = 1 + 121 = 122, b = 123 and d = 243; the fourth corner is 244.
            const uint16_t a = uint16_t(q % w + q / w * (w + 1)), b = uint16_t(a + 1),
                           d = uint16_t(a + w + 1);
            part.indices.insert(part.indices.end(), {a, b, d, b, uint16_t(d + 1), d});
            // Subsets out of face order, one id past the subsets.
            part.attributes.insert(part.attributes.end(), 2, (q * 7 + k) % 4);
        }
        c.parts.push_back(part);
    }
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(1, c, nullptr, nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(m->bucketCount, 4u);
    // The subset index at which the current part begins. It grows by the number of ranges found in
    // each part, so ids stay unique across the model.
    uint32_t first = 0;
    for (uint32_t b = 0; b < 4; ++b) {
        const vi::geometry::DecodedMeshPart& part = c.parts[b];
        ID3DXMesh* filled = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(DWORD(part.face_count()), part.vertex_count, D3DXMESH_MANAGED, part.fvf,
                                    PrimaryModelDevice(), &filled),
                  S_OK);
        {
            MeshLock v(filled, MeshBuffer::vertices, 0), i(filled, MeshBuffer::indices, 0),
                a(filled, MeshBuffer::attributes, 0);
            std::memcpy(v.Data(), part.vertices.data(), part.vertices.size());
            std::memcpy(i.Data(), part.indices.data(), part.indices.size() * 2);
            // Ids past the subsets are clamped to subset_count itself, one beyond the last valid
            // index, which keeps their faces apart from the real subsets. With three subsets, id 3
            // stays 3.
            for (size_t f = 0; f < part.face_count(); ++f)
                a.Data<DWORD>()[f] = std::min(part.attributes[f], c.subset_count);
        }
        // After this step mesh is the one reference to carry on with: the filled mesh itself if
        // its format already fits, otherwise the clone, with the filled mesh released.
        ID3DXMesh* mesh = filled;
        if (part.fvf != kModelFVF) {
            ASSERT_EQ(filled->CloneMeshFVF(D3DXMESH_MANAGED, kModelFVF, PrimaryModelDevice(), &mesh), S_OK);
            filled->Release();
        }
        ID3DXBuffer* adjacency = nullptr;
        ZMXMesh_* alone = nullptr;
        // No subsets and no prepared arrays are passed here, and normals are computed unless the
        // part brings its own.
        ASSERT_EQ(
            FinishBucketMesh(m, mesh, &adjacency, !part.carries_normals, nullptr, 0, first, &alone, true),
            S_OK);
        EXPECT_TRUE(ContentsOf(alone->mesh, adjacency) ==
                    ContentsOf((*m->PrimaryMeshes())[b]->mesh, m->adjacency[b]))
            << "part " << b;
        first += uint32_t(alone->attributeTable.size());
        delete alone;
        adjacency->Release();
    }
    m->Release();
}

TEST(SceneModel, FailedBuildHasNoSubsetsAndReleasesMaterials) {
    RequireEngine();
    auto g = Grid(1, 1);
    g.faces[2] = 99; // outside the vertices
    SubsetStruct_TYP s = S(0, 2);
    Material_* mat = nullptr;
    ASSERT_EQ(CreateMaterialFromColor(0, 0, 1, 1, &mat), S_OK);
    s.material = mat;
    // Starting from S_OK shows that the constructor itself reported the failure.
    HRESULT hr = S_OK;
    Model_* m = new Model_(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(), 2, nullptr, 0, &s,
                           1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(m->subsetCount, 0u);
    EXPECT_EQ(m->PrimaryMeshes(), nullptr);
    // The failed build has given back any reference it took, though the model object still exists
    // and needs its Release.
    EXPECT_EQ(mat->RefCount(), 1);
    m->Release();
    LoadedPart_* p = mat;
    ReleaseLoadedPart(&p);
}

TEST(SceneModel, ChunksStringsReflectionAndAnimation) {
    RequireEngine();
    auto g = Grid(1, 1);
    SubsetStruct_TYP s = S(0, 2);
    s.animationNodeId = 1;
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(g.vertices.data(), 4, g.faces.data(), 2, nullptr, 0, &s, 1, nullptr, nullptr, &hr,
                           0, 0, nullptr, 0, 1);
    ASSERT_EQ(hr, S_OK);
    // The list and count start with dummy values, so the checks below prove that a model without
    // chunks overwrites both.
    ModelChunkStruct_TYP* list = reinterpret_cast<ModelChunkStruct_TYP*>(1);
    uint32_t count = 9;
    EXPECT_EQ(GetModelChunks(m, &list, &count), S_OK);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetModelChunks(nullptr, &list, &count), E_INVALIDARG);
    char bytes[] = "abc";
    ModelChunkStruct_TYP c{274, bytes, 4};
    EXPECT_EQ(m->SetChunk(&c), S_OK);
    EXPECT_EQ(GetModelChunks(m, &list, &count), S_OK);
    EXPECT_EQ(count, 1u);
    // The literal holds "a" and "bc", each with its terminator, and the compiler's own closing
    // zero forms the empty string that ends the list.
    EXPECT_EQ(SetModelStringList(m, "a\0bc\0"), S_OK);
    EXPECT_EQ(m->strings.Count(), 2u);
    SubsetReflectionStruct_TYP r{{1, 0, 0, 2}, {0, 0, 1, 0}, 1, 1};
    // The model has a single subset, so index 1 is out of range and must be refused.
    EXPECT_EQ(SetModelSubsetReflection(m, 1, 5, &r), E_FAIL);
    EXPECT_EQ(SetModelSubsetReflection(m, 0, 5, &r), S_OK);
    // The tangent matches a cross product of the two vectors given: (0, 0, 1) x (1, 0, 0) = (0, 1,
    // 0).
    EXPECT_EQ(m->subsets[0].tangent[1], 1.0f);

    // Binding the animation the model already holds alone keeps it alive: the animation counts its own
    // destruction, so a release before the new reference shows here without reading freed memory.
    int destroyed = 0;
    Animation_* a = new CountedAnimation(&destroyed);
    // The table maps a node id to an index in nodes. The subset's id 1 leads to entry 0, while id
    // 0 has no node. The nodes are sized before the address is taken, since a later resize could
    // move them.
    a->nodeIdTable = {-1, 0};
    a->nodes.resize(1);
    void* node = &a->nodes[0];
    m->SetAnimation(a);
    a->Release(); // the model holds the only reference now
    ASSERT_EQ(destroyed, 0);
    ASSERT_EQ(m->animation, a);
    m->SetAnimation(m->animation);
    ASSERT_EQ(destroyed, 0);
    EXPECT_EQ(m->animation, a);
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(m->subsets[0].animationNode, node);
    // Unbinding drops the last reference and must also clear the subset's node pointer, which
    // pointed into the destroyed animation.
    m->SetAnimation(nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(m->subsets[0].animationNode, nullptr);
    EXPECT_EQ(m->animation, nullptr);
    m->Release();
}

TEST(SceneModel, TextXFileLoadsWithMaterials) {
    RequireEngine();
    // A quad in two triangles with two materials, the second face naming material 1; no normals.
    const char x[] = "xof 0303txt 0032\n"
                     "Mesh quad {\n 4;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;1.0;0.0;,\n 0.0;1.0;0.0;;\n"
                     " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
                     " MeshMaterialList {\n  2;\n  2;\n  0,\n  1;\n"
                     "  Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
                     "  Material { 0.0;0.0;1.0;0.5;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
                     " }\n}\n";
    HRESULT hr = E_FAIL;
    // The length leaves out the literal's terminating zero, so the loader gets just the text.
    Model_* m = new Model_(x, uint32_t(sizeof(x) - 1), nullptr, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(m->subsetCount, 2u);
    ExpectSubsetsMatchRanges(*m);
    ASSERT_NE(m->subsets[1].material, nullptr);
    EXPECT_EQ(m->subsets[1].material->colors.Diffuse.b, 1.0f);
    EXPECT_EQ(m->subsets[1].material->colors.Diffuse.a, 0.5f);
    EXPECT_EQ(m->subsets[1].material->baseTexture, nullptr);
    EXPECT_EQ(m->max[1], 1.0f);
    // Computed normals point along z.
    ZMXMesh_* z = (*m->PrimaryMeshes())[0];
    void* p = nullptr;
    ASSERT_EQ(z->vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY), S_OK);
    // The sign of z depends on the winding of the triangle, so only its size is checked.
    EXPECT_NEAR(std::fabs(static_cast<DeviceVertexStruct_TYP*>(p)[0].normal[2]), 1.0f, 1e-4);
    z->vertexBuffer->Unlock();
    m->Release();

    Model_* bad = new Model_("xof 0303txt 0032\nMesh {", 22, nullptr, &hr);
    // The first load left S_OK in hr, so a failure code here must come from the second
    // constructor.
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(bad->subsetCount, 0u);
    bad->Release();
}

TEST(SceneModel, OwnAdjacencyAndNormalsAgreeWithD3DX) {
    RequireEngine();
    // A ridged height field, once with shared corners and once split along its creases (the split corners
    // meet only by position).
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "shared");
        auto g = Grid(12, 10);
        // Heights form a checkerboard of cells three units wide: at (4, 1) the sum 1 + 0 is odd
        // and gives 1, at (3, 3) the sum 2 gives 0.
        for (auto& v : g.vertices)
            v.position[2] = ((int(v.position[0]) / 3 + int(v.position[1]) / 3) % 2) ? 1.0f : 0.0f;
        if (split)
            SplitVerticesByCrease(g.vertices, g.faces, kDefaultCreaseAngle);
        MeshArrays arrays;
        arrays.vertices.resize(g.vertices.size() * kModelVertexSize);
        // Just the 12 bytes of position are filled in; resize has set the rest of each vertex to
        // zero, so no normals are carried over.
        for (size_t v = 0; v < g.vertices.size(); ++v)
            std::memcpy(&arrays.vertices[v * kModelVertexSize], g.vertices[v].position, 12);
        // The indices are narrowed to 16 bits, which fits: 240 faces have 720 corners at most,
        // even if every one is split.
        arrays.indices.assign(g.faces.begin(), g.faces.end());
        arrays.attributes.assign(g.faces.size() / 3, 0);

        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateMeshFVF(arrays.FaceCount(), arrays.VertexCount(), D3DXMESH_MANAGED, kModelFVF,
                                    PrimaryModelDevice(), &mesh),
                  S_OK);
        void* p = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &p), S_OK);
        std::memcpy(p, arrays.vertices.data(), arrays.vertices.size());
        mesh->UnlockVertexBuffer();
        ASSERT_EQ(mesh->LockIndexBuffer(0, &p), S_OK);
        std::memcpy(p, arrays.indices.data(), arrays.indices.size() * 2);
        mesh->UnlockIndexBuffer();

        std::vector<DWORD> theirs(arrays.indices.size());
        // An epsilon of 0 joins corners at exactly equal positions, so faces on both sides of a
        // split crease still count as neighbours.
        ASSERT_EQ(mesh->GenerateAdjacency(0.0f, theirs.data()), S_OK);
        const std::vector<uint32_t> ours = PositionAdjacency(arrays);
        // DWORD and uint32_t are different types of the same width, so the D3DX list is converted
        // before the two are compared entry by entry.
        EXPECT_EQ(ours, std::vector<uint32_t>(theirs.begin(), theirs.end()));

        // Without adjacency D3DX does not smooth across vertices that merely share a position, so
        // split corners keep separate normals. The engine's normals must do the same.
        ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), S_OK);
        ComputeAngleWeightedNormals(arrays);
        ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p), S_OK);
        const auto* d3dx = static_cast<const DeviceVertexStruct_TYP*>(p);
        for (uint32_t v = 0; v < arrays.VertexCount(); ++v) {
            DeviceVertexStruct_TYP own;
            std::memcpy(&own, &arrays.vertices[size_t(v) * kModelVertexSize], sizeof(own));
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(own.normal[i], d3dx[v].normal[i], 1e-5) << v << " " << i;
        }
        mesh->UnlockVertexBuffer();
        mesh->Release();
    }
}
