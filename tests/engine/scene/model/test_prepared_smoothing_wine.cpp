// A container model that is crease-smoothed from its parts prepared ahead is the model that building the
// container's meshes on the device and smoothing them there gives: meshes, adjacency, attribute tables,
// subsets, bounds and result, also where a part is odd or fails. Bounds are the ones the buffers give.
#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/d3d_locks.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/model/prepared_smoothing.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/geometry/geometry_records.h"
#include "tests/engine/scene/scene_env.h"

using namespace ZTX;
using namespace scene_wine;

namespace {

// Holds copies of one mesh's buffers, so two models can be compared after both are released. A
// default Bucket stands for a bucket without a mesh.
struct Bucket {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<DWORD> attributes, adjacency;
    std::vector<D3DXATTRIBUTERANGE> ranges;
    std::vector<uint32_t> attributeMap;
    uint32_t attributeOffset = 0;
    // The sizes of ranges are compared before the memcmp, which would otherwise read past the
    // shorter table. D3DXATTRIBUTERANGE is five DWORDs without padding, so its bytes can be
    // compared.
    bool operator==(const Bucket& o) const {
        return vertices == o.vertices && indices == o.indices && attributes == o.attributes &&
               adjacency == o.adjacency && attributeMap == o.attributeMap &&
               attributeOffset == o.attributeOffset && ranges.size() == o.ranges.size() &&
               std::memcmp(ranges.data(), o.ranges.data(), ranges.size() * sizeof(ranges[0])) == 0;
    }
};

// The model's bounds are the ones its buffers give: all vertices of every bucket, each subset's faces.
void ExpectBoundsOfItsBuffers(Model_* m) {
    const std::vector<ZMXMesh_*>* meshes = m->PrimaryMeshes();
    if (!meshes)
        return;
    float lo[3], hi[3], centre[3], radius = 0.0f;
    // One box is widened by every bucket in turn; centre and radius are worked out once, after the
    // last bucket.
    EmptyBox(lo, hi);
    for (ZMXMesh_* z : *meshes)
        if (z && z->mesh) {
            MeshLock lock(z->mesh, MeshBuffer::vertices, D3DLOCK_READONLY);
            WidenBox(lock.Data(), z->VertexCount(), z->vertexSize, lo, hi);
        }
    FinishBox(lo, hi, centre, &radius);
    // Compares bits, so a bound that is off by rounding or by the sign of a zero fails.
    EXPECT_EQ(std::memcmp(lo, m->min, sizeof lo), 0);
    EXPECT_EQ(std::memcmp(hi, m->max, sizeof hi), 0);
    EXPECT_EQ(std::memcmp(centre, m->centre, sizeof centre), 0);
    EXPECT_EQ(radius, m->radius);
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        const SubsetStruct_TYP& s = m->subsets[i];
        float slo[3], shi[3];
        EmptyBox(slo, shi);
        // A bucket number past the meshes gives null, and the subset's box then stays as EmptyBox
        // left it, which is also what a subset without faces must hold.
        ZMXMesh_* z = s.bucket < meshes->size() ? (*meshes)[s.bucket] : nullptr;
        if (s.faceCount && z && z->mesh) {
            MeshLock v(z->mesh, MeshBuffer::vertices, D3DLOCK_READONLY),
                x(z->mesh, MeshBuffer::indices, D3DLOCK_READONLY);
            // Limits first to the face count so that faces - first cannot wrap. With 10 faces and
            // a firstFace of 12, first becomes 10 and the count passed on is 0.
            const uint32_t faces = z->mesh->GetNumFaces(), first = std::min<uint32_t>(s.firstFace, faces);
            WidenBoxByFaces(v.Data(), z->VertexCount(), z->vertexSize, x.Data<uint16_t>(), s.firstFace,
                            std::min<uint32_t>(s.faceCount, faces - first), slo, shi);
        }
        EXPECT_EQ(std::memcmp(slo, s.min, sizeof slo), 0) << "subset " << i;
        EXPECT_EQ(std::memcmp(shi, s.max, sizeof shi), 0) << "subset " << i;
    }
}

// What drawing, picking and bounds see of a model, as text where it is not mesh contents.
struct Snapshot {
    // Starts as a failure; SnapshotOf sets it to the result its caller got from the build.
    HRESULT result = E_FAIL;
    std::string records;
    std::vector<Bucket> buckets;
    bool operator==(const Snapshot& o) const {
        return result == o.result && records == o.records && buckets == o.buckets;
    }
};

// Writes each float as its bit pattern, 1.0f as 1065353216. As text of the value, close numbers
// could look equal; as bits, a NaN matches the same NaN and the two zeros differ.
void Add(std::string& s, const float* f, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &f[i], 4);
        s += std::to_string(bits) + ",";
    }
}

// Also runs on models whose build failed, so meshes, adjacency and attribute tables may each be
// absent. It has to be called before the model is released, as it reads the model's members and
// locks its buffers.
Snapshot SnapshotOf(Model_* m, HRESULT result) {
    ExpectBoundsOfItsBuffers(m);
    Snapshot s;
    s.result = result;
    std::string& r = s.records;
    r += "built " + std::to_string(m->Built()) + " buckets " + std::to_string(m->bucketCount) + " size " +
         std::to_string(m->vertexSize) + " fvf " + std::to_string(m->vertexFormat) + " half " +
         std::to_string(m->halfTurn) + " byte " + std::to_string(m->containerByte) + " flags ";
    for (uint8_t f : m->containerFlags)
        r += std::to_string(f) + ",";
    Add(r, &m->containerFloat, 1);
    r += " box ";
    Add(r, m->min, 3);
    Add(r, m->max, 3);
    Add(r, m->centre, 3);
    Add(r, &m->radius, 1);
    r += " lights ";
    for (uint32_t i = 0; i < m->lightPointCount; ++i) {
        Add(r, m->lightPoints[i].position, 3);
        Add(r, m->lightPoints[i].color, 4);
    }
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        const SubsetStruct_TYP& x = m->subsets[i];
        // Only whether a material is present goes into the text, since its address would differ
        // between two equal models.
        r += "\nsubset " + std::to_string(x.bucket) + " " + std::to_string(x.firstFace) + " " +
             std::to_string(x.faceCount) + " " + std::to_string(x.modelFaceOffset) + " " +
             std::to_string(x.materialSlot) + " " + std::to_string(x.animationNodeId) + " " +
             std::to_string(x.containerWords[0]) + " " + std::to_string(x.containerWords[1]) + " " +
             std::to_string(x.lineCount) + " " + std::to_string(x.material != nullptr) + " ";
        Add(r, x.min, 3);
        Add(r, x.max, 3);
        Add(r, x.currentMin, 3);
        Add(r, x.currentMax, 3);
    }
    const std::vector<ZMXMesh_*>* meshes = m->PrimaryMeshes();
    for (size_t b = 0; meshes && b < meshes->size(); ++b) {
        Bucket k;
        ZMXMesh_* z = (*meshes)[b];
        if (!z || !z->mesh) {
            // Keeps a place for the missing mesh, so that later buckets still line up with their
            // numbers.
            s.buckets.push_back(k);
            continue;
        }
        ID3DXMesh* mesh = z->mesh;
        {
            // Each buffer is locked in a block of its own, so one lock's scope ends before the
            // next buffer is locked.
            MeshLock lock(mesh, MeshBuffer::vertices, D3DLOCK_READONLY);
            k.vertices.assign(lock.Data<uint8_t>(), lock.Data<uint8_t>() + size_t(mesh->GetNumVertices()) *
                                                                               mesh->GetNumBytesPerVertex());
        }
        {
            MeshLock lock(mesh, MeshBuffer::indices, D3DLOCK_READONLY);
            k.indices.assign(lock.Data<uint16_t>(), lock.Data<uint16_t>() + size_t(mesh->GetNumFaces()) * 3);
        }
        {
            MeshLock lock(mesh, MeshBuffer::attributes, D3DLOCK_READONLY);
            k.attributes.assign(lock.Data<DWORD>(), lock.Data<DWORD>() + mesh->GetNumFaces());
        }
        // Both the array and the single entry may be null; adjacency then stays empty, which
        // differs from a buffer with contents.
        if (m->adjacency && m->adjacency[b]) {
            const DWORD* a = static_cast<const DWORD*>(m->adjacency[b]->GetBufferPointer());
            k.adjacency.assign(a, a + m->adjacency[b]->GetBufferSize() / sizeof(DWORD));
        }
        DWORD n = 0;
        // The first call, without a table, only asks for the number of ranges; the second fills
        // the table once it has that size.
        mesh->GetAttributeTable(nullptr, &n);
        k.ranges.resize(n);
        if (n)
            mesh->GetAttributeTable(k.ranges.data(), &n);
        k.attributeMap = z->attributeMap;
        k.attributeOffset = z->attributeOffset;
        s.buckets.push_back(k);
    }
    return s;
}

// Part k of a folded, wavy sheet of w x h quads: its two halves meet at a sharp crease. Its faces have the
// subset ids 2k and 2k + 1, and in part 0 also the id past the subsets, which no subset draws.
vi::geometry::DecodedMeshPart FoldedPart(uint32_t fvf, bool normals, uint32_t w, uint32_t h, uint32_t k,
                                         uint32_t subsetCount) {
    vi::geometry::DecodedMeshPart part;
    part.fvf = fvf;
    part.vertex_stride = D3DXGetFVFVertexSize(fvf);
    part.carries_normals = normals;
    // 130 x 110 quads, the size used below, give 131 * 111 = 14541 vertices, so every index fits
    // 16 bits.
    part.vertex_count = (w + 1) * (h + 1);
    part.vertices.assign(size_t(part.vertex_count) * part.vertex_stride, 0);
    for (uint32_t v = 0; v < part.vertex_count; ++v) {
        const float x = float(v % (w + 1)), y = float(v / (w + 1));
        // The height falls with slope 0.8 up to the middle column and rises with the same slope
        // after it, which makes the crease. The wave depends on k, so no two parts have the same
        // surface.
        const float z = 0.8f * std::fabs(x - w * 0.5f) + 0.3f * std::sin(x * 0.4f) * std::cos(y * 0.3f + k);
        // Parts lie 200 apart, more than their width of 130, so they do not overlap. The values
        // are added in the order a flexible vertex format lays them out: position, normal, diffuse
        // colour, texture coordinates.
        std::vector<float> f = {x + 200.0f * k, y, z};
        if (fvf & D3DFVF_NORMAL)
            f.insert(f.end(), {0.0f, 0.0f, 1.0f});
        if (fvf & D3DFVF_DIFFUSE) {
            float colour;
            const uint32_t argb = 0xFF336699u;
            // Carries the colour through the float list as bits. The pattern is a finite float,
            // not a NaN, so copying it does not alter it.
            std::memcpy(&colour, &argb, 4);
            f.push_back(colour);
        }
        f.insert(f.end(), {x / w, y / h});
        if ((fvf & D3DFVF_TEXCOUNT_MASK) == D3DFVF_TEX2)
            f.insert(f.end(), {0.5f, 0.25f});
        // Copies exactly one stride, so f must hold that many bytes: position, normal and one
        // texture pair are 8 floats, or 32 bytes. A format with a field that is not added above
        // would read past the list.
        std::memcpy(&part.vertices[size_t(v) * part.vertex_stride], f.data(), part.vertex_stride);
    }
    for (uint32_t q = 0; q < w * h; ++q) {
        // a is the quad's first corner, b the next in its row and d the one a row further. For w =
        // 130, quad 131 is column 1 of row 1: a = 132, b = 133, d = 263. Both triangles share the
        // edge from b to d and wind the same way.
        const uint16_t a = uint16_t(q % w + q / w * (w + 1)), b = uint16_t(a + 1), d = uint16_t(a + w + 1);
        part.indices.insert(part.indices.end(), {a, b, d, b, uint16_t(d + 1), d});
        // Cycles through 0, 1, 2 from quad to quad, so the subset ids are mixed instead of lying
        // in sorted runs. Both triangles of a quad get the same id.
        const uint32_t pick = q * 7 % 3;
        part.attributes.insert(part.attributes.end(), 2,
                               pick < 2 ? 2 * k + pick
                               : k == 0 ? subsetCount
                                        : 2 * k);
    }
    return part;
}

// Parts of the formats an object file stores, with and without their own normals; more vertices in all
// than one 16-bit bucket holds, so that the smoothed rebuild splits.
vi::geometry::GeometryContainer FoldedContainer(const std::vector<uint32_t>& formats, float angle) {
    vi::geometry::GeometryContainer c;
    c.magic = 0x5947545Au;
    c.crease_angle = angle;
    // Values other than zero, so that a build that loses one of these fields shows up in the
    // snapshot.
    c.flag_bytes[1] = 7;
    c.model_value = 2.5f;
    c.flag_byte = 3;
    c.subset_count = uint32_t(2 * formats.size());
    // There are three records whatever the number of subsets: five parts make 10 subsets, one part
    // only 2.
    c.subset_records = {{5, -1, 2}, {-1, 8, -1}, {1, 2, 3}};
    c.light_points.push_back({{1, 2, 3}, {0.5f, 0.25f, 1, 1}});
    // Five parts hold 5 * 14541 = 72705 vertices, more than 16-bit indices reach; the cases with
    // fewer parts stay below that.
    for (uint32_t k = 0; k < formats.size(); ++k)
        c.parts.push_back(
            FoldedPart(formats[k], formats[k] == 0x212 && k % 2 == 0, 130, 110, k, c.subset_count));
    return c;
}

// As the build went before it smoothed ahead: the container's meshes made on the device, then smoothed
// there.
Snapshot DeviceSmoothed(const vi::geometry::GeometryContainer& c) {
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(1, c, nullptr, nullptr, &hr);
    // Smoothing runs only on a model that was built. If it fails but leaves the model built, the
    // result stays S_OK; only a model that is no longer built counts as failed.
    if (hr == S_OK && !m->SmoothNormals(c.crease_angle, nullptr) && !m->Built())
        hr = E_FAIL;
    Snapshot s = SnapshotOf(m, hr);
    m->Release();
    return s;
}

// Without prepared parts the constructor prepares them itself. The pointer is not const because
// the build takes data out of the structure, so one structure serves one build.
Snapshot Built(const vi::geometry::GeometryContainer& c, PreparedGeometryStruct_TYP* prepared) {
    HRESULT hr = E_FAIL;
    Model_* m = new Model_(0, c, nullptr, nullptr, &hr, prepared);
    Snapshot s = SnapshotOf(m, hr);
    m->Release();
    return s;
}

TEST(PreparedSmoothing, GivesTheModelThatSmoothingOnTheDeviceGives) {
    ASSERT_EQ(EngineEnvironment::startResult, 0) << "engine did not start";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<uint32_t> formats;
        float angle;
        bool ahead; // the smoothing is worked out with the parts
        // Number of the part that gets a bad index; -1 leaves all parts intact.
        int breakPart = -1;
    } cases[] = {
        {"parts of every stored format", {0x102, 0x112, 0x212, 0x102, 0x212}, 0.5235988f, true},
        {"one part", {0x102}, 0.3f, true},
        {"angle past the limit", {0x102, 0x112}, 3.0f, true},
        {"angle not a number", {0x102, 0x112}, nan, true},
        {"no smoothing", {0x102, 0x112}, 0.0f, false},
        {"a part with colours", {0x102, 0x142, 0x112}, 0.5235988f, false},
        {"a part whose index lies outside", {0x102, 0x112}, 0.5235988f, false, 1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        vi::geometry::GeometryContainer c = FoldedContainer(t.formats, t.angle);
        // Sets one index to the vertex count, the first value that names no vertex.
        if (t.breakPart >= 0)
            c.parts[size_t(t.breakPart)].indices[7] = uint16_t(c.parts[size_t(t.breakPart)].vertex_count);
        PreparedGeometryStruct_TYP prepared = PrepareGeometryParts(c, 0, 1);
        // No smoothing is prepared for a zero angle, a part with colours or a part with a bad
        // index. The builds below must match the device's model in those cases too.
        ASSERT_EQ(prepared.smoothing != nullptr, t.ahead);
        const Snapshot expected = DeviceSmoothed(c);
        // Shows that smoothing changes these meshes, or the comparisons below would hold even if
        // neither way smoothed anything. Bytes are summed over all buckets, because the smoothed
        // model may be divided into other buckets than the unsmoothed one.
        if (t.ahead) { // the crease splits vertices
            HRESULT hr = E_FAIL;
            Model_* unsmoothed = new Model_(1, c, nullptr, nullptr, &hr);
            size_t before = 0, after = 0;
            // The loop refers to a member of the returned Snapshot, which keeps that whole
            // temporary alive until the loop ends.
            for (const Bucket& b : SnapshotOf(unsmoothed, hr).buckets)
                before += b.vertices.size();
            for (const Bucket& b : expected.buckets)
                after += b.vertices.size();
            EXPECT_GT(after, before);
            unsmoothed->Release();
        }
        // A bad index has to fail the build; an angle that is not a number or lies past the limit
        // does not.
        EXPECT_EQ(expected.result, t.breakPart >= 0 ? E_FAIL : S_OK);
        EXPECT_TRUE(Built(c, &prepared) == expected);
        EXPECT_TRUE(Built(c, nullptr) == expected); // prepared by the build itself
        Model_* m = nullptr;
        PreparedGeometryStruct_TYP again = PrepareGeometryParts(c, 0, 0); // a build takes what it uses
        const HRESULT hr = CreateModelFromPreparedGeometry(c, again, 0, nullptr, &m);
        // A model is expected back even when hr is a failure, since the failed one is compared as
        // well and then released.
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(SnapshotOf(m, hr) == expected);
        m->Release();
    }
}

} // namespace
