// Crease smoothing of a built model: gather every bucket into model-wide arrays, split the vertices by crease
// angle and rebuild the model in place from the split arrays, with normals computed again.

#include <d3dx9.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/d3d_locks.h"
#include "engine/scene/model/crease_smoothing.h"
#include "engine/scene/model/model.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/subset_materials.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

namespace {

ModelVertexStruct_TYP FromDevice(const DeviceVertexStruct_TYP& d) {
    ModelVertexStruct_TYP v{};
    std::memcpy(v.position, d.position, sizeof(v.position));
    std::memcpy(v.normal, d.normal, sizeof(v.normal));
    v.u = d.u0;
    v.v = d.v0;
    return v;
}

struct GatheredModel {
    std::vector<ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces; // three model-wide indices a face
    std::vector<SubsetStruct_TYP> subsets;
    std::vector<ModelVertexStruct_TYP> lines;
};

// Appends one bucket's vertices and faces. False when its buffers cannot be read or an index lies outside
// its vertices.
bool GatherBucket(ZMXMesh_* m, GatheredModel& g) {
    const uint32_t nv = m->VertexCount(), nf = m->mesh->GetNumFaces();
    if (m->vertexSize != kModelVertexSize || (m->mesh->GetOptions() & D3DXMESH_32BIT) || !m->vertexBuffer ||
        !m->indexBuffer)
        return false;
    VertexBufferLock vertexLock(m->vertexBuffer, D3DLOCK_READONLY);
    if (!vertexLock.Ok())
        return false;
    IndexBufferLock indexLock(m->indexBuffer, D3DLOCK_READONLY);
    if (!indexLock.Ok())
        return false;
    const uint32_t base = uint32_t(g.vertices.size());
    const auto* vertices = vertexLock.Data<const DeviceVertexStruct_TYP>();
    g.vertices.resize(size_t(base) + nv);
    for (uint32_t v = 0; v < nv; ++v)
        g.vertices[size_t(base) + v] = FromDevice(vertices[v]);
    const auto* indices = indexLock.Data<const uint16_t>();
    const size_t firstCorner = g.faces.size();
    g.faces.resize(firstCorner + size_t(nf) * 3);
    uint32_t* faces = g.faces.data() + firstCorner;
    bool ok = true;
    for (size_t c = 0; c < size_t(nf) * 3; ++c) {
        ok = ok && indices[c] < nv;
        faces[c] = base + indices[c];
    }
    return ok;
}

// The model's vertices, faces, subsets (first faces counted over all buckets) and line vertices.
bool Gather(const Model_& model, const std::vector<ZMXMesh_*>& meshes, GatheredModel& g) {
    std::vector<uint32_t> bucketFirstFace(meshes.size(), 0), bucketFaces(meshes.size(), 0);
    size_t vertexTotal = 0, cornerTotal = 0;
    for (ZMXMesh_* m : meshes)
        if (m && m->mesh) {
            vertexTotal += m->VertexCount();
            cornerTotal += size_t(m->mesh->GetNumFaces()) * 3;
        }
    g.vertices.reserve(vertexTotal);
    g.faces.reserve(cornerTotal);
    for (size_t b = 0; b < meshes.size(); ++b) {
        bucketFirstFace[b] = uint32_t(g.faces.size() / 3);
        ZMXMesh_* m = meshes[b];
        if (!m || !m->mesh)
            continue;
        if (!GatherBucket(m, g))
            return false;
        bucketFaces[b] = uint32_t(g.faces.size() / 3) - bucketFirstFace[b];
    }
    g.subsets.assign(model.subsets, model.subsets + model.subsetCount);
    for (SubsetStruct_TYP& s : g.subsets) {
        if (s.bucket >= meshes.size() || s.firstFace >= bucketFaces[s.bucket]) {
            s.firstFace = 0;
            s.faceCount = 0;
            continue;
        }
        s.faceCount = std::min<uint32_t>(s.faceCount, bucketFaces[s.bucket] - s.firstFace);
        s.firstFace += bucketFirstFace[s.bucket];
    }
    ZMXMesh_* lineHolder = meshes.empty() ? nullptr : meshes[0];
    if (model.lineVertexCount && lineHolder && lineHolder->lineVertexBuffer) {
        VertexBufferLock lock(lineHolder->lineVertexBuffer, D3DLOCK_READONLY);
        if (!lock.Ok())
            return false;
        const auto* lines = lock.Data<const DeviceVertexStruct_TYP>();
        for (uint32_t i = 0; i < model.lineVertexCount; ++i)
            g.lines.push_back(FromDevice(lines[i]));
    }
    return true;
}

} // namespace

bool Model_::SmoothNormals(float angle, Model_** out) {
    if (out)
        return false; // only the in-place form exists
    if (angle == 0.0f)
        return true;
    const std::vector<ZMXMesh_*>* meshes = PrimaryMeshes();
    if (!meshes || !adjacency)
        return false;
    angle = ClampCreaseAngle(angle);

    GatheredModel g;
    if (!Gather(*this, *meshes, g))
        return false;
    std::vector<ModelVertexStruct_TYP> vertices = g.vertices;
    std::vector<uint32_t> faces = g.faces;
    SplitVerticesByCrease(vertices, faces, angle);

    // Drop the old build. The subset copies keep its material references until the rebuild took its own.
    DropBuildKeepingMaterials();

    // The rebuild keeps the animation (bound again to itself), light points, chunks, strings, name, the
    // container values, the detail fraction and the object count; lines go through it unchanged.
    auto rebuild = [&](const std::vector<ModelVertexStruct_TYP>& v, const std::vector<uint32_t>& f,
                       uint8_t normalsPresent) {
        HRESULT hr = E_FAIL;
        BuildFromArrays(v.data(), uint32_t(v.size()), f.data(), uint32_t(f.size() / 3),
                        g.lines.empty() ? nullptr : g.lines.data(), uint32_t(g.lines.size()),
                        g.subsets.empty() ? nullptr : g.subsets.data(), uint32_t(g.subsets.size()), animation,
                        &hr, halfTurn, 0, nullptr, 1, normalsPresent);
        return SUCCEEDED(hr);
    };
    bool smoothed = rebuild(vertices, faces, 0);
    // A failed rebuild has released what it took; the unsplit arrays with their normals bring the model back.
    if (!smoothed)
        rebuild(g.vertices, g.faces, 1);
    // The rebuild numbers slots by its input subsets; the pieces keep the slots those subsets had.
    for (uint32_t i = 0; i < subsetCount; ++i)
        if (subsets[i].materialSlot < g.subsets.size())
            subsets[i].materialSlot = g.subsets[subsets[i].materialSlot].materialSlot;
    for (const SubsetStruct_TYP& s : g.subsets)
        ReleaseMaterial(s.material);
    return smoothed;
}

} // namespace ZTX
