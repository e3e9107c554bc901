// Crease smoothing of a built model: gather every bucket into model-wide arrays, split the vertices by crease
// angle and rebuild the model in place from the split arrays, with normals computed again.

#include <d3dx9.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/d3d_locks.h"
#include "engine/scene/model/crease_smoothing.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/prepared_smoothing.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/subset_materials.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

namespace {

// The model's buckets read back from the device, then its line vertices. False when a buffer cannot be
// read or an index lies outside its bucket's vertices.
bool Gather(const Model_& model, const std::vector<ZMXMesh_*>& meshes, GatheredModelStruct_TYP& g) {
    std::vector<BucketContentsView> views(meshes.size());
    std::vector<std::unique_ptr<VertexBufferLock>> vertexLocks;
    std::vector<std::unique_ptr<IndexBufferLock>> indexLocks;
    for (size_t b = 0; b < meshes.size(); ++b) {
        ZMXMesh_* m = meshes[b];
        if (!m || !m->mesh)
            continue;
        if (m->vertexSize != kModelVertexSize || (m->mesh->GetOptions() & D3DXMESH_32BIT) ||
            !m->vertexBuffer || !m->indexBuffer)
            return false;
        vertexLocks.push_back(std::make_unique<VertexBufferLock>(m->vertexBuffer, D3DLOCK_READONLY));
        if (!vertexLocks.back()->Ok())
            return false;
        indexLocks.push_back(std::make_unique<IndexBufferLock>(m->indexBuffer, D3DLOCK_READONLY));
        if (!indexLocks.back()->Ok())
            return false;
        views[b].vertices = vertexLocks.back()->Data<const uint8_t>();
        views[b].vertexCount = m->VertexCount();
        views[b].indices = indexLocks.back()->Data<const uint16_t>();
        views[b].faceCount = m->mesh->GetNumFaces();
        views[b].present = true;
    }
    if (!GatherBuckets(views, model.subsets, model.subsetCount, g))
        return false;
    ZMXMesh_* lineHolder = meshes.empty() ? nullptr : meshes[0];
    if (model.lineVertexCount && lineHolder && lineHolder->lineVertexBuffer) {
        VertexBufferLock lock(lineHolder->lineVertexBuffer, D3DLOCK_READONLY);
        if (!lock.Ok())
            return false;
        const auto* lines = lock.Data<const uint8_t>();
        for (uint32_t i = 0; i < model.lineVertexCount; ++i)
            g.lines.push_back(ModelVertexFromDevice(lines + size_t(i) * sizeof(DeviceVertexStruct_TYP)));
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

    GatheredModelStruct_TYP g;
    if (!Gather(*this, *meshes, g))
        return false;
    std::vector<ModelVertexStruct_TYP> vertices = g.vertices;
    std::vector<uint32_t> faces = g.faces;
    SplitVerticesByCrease(vertices, faces, angle);

    // Drop the old build. The subset copies keep its material references until the rebuild took its own.
    DropBuildKeepingMaterials();

    // The rebuild keeps the animation (bound again to itself), light points, chunks, strings, name, the
    // container values, the detail fraction and the object count; lines go through it unchanged.
    HRESULT hr = E_FAIL;
    BuildFromArrays(vertices.data(), uint32_t(vertices.size()), faces.data(), uint32_t(faces.size() / 3),
                    g.lines.empty() ? nullptr : g.lines.data(), uint32_t(g.lines.size()),
                    g.subsets.empty() ? nullptr : g.subsets.data(), uint32_t(g.subsets.size()), animation,
                    &hr, halfTurn, 0, nullptr, 1, 0);
    const bool smoothed = SUCCEEDED(hr);
    EndSmoothingRebuild(g, smoothed);
    return smoothed;
}

void Model_::EndSmoothingRebuild(const GatheredModelStruct_TYP& g, bool smoothed) {
    // A failed rebuild has released what it took; the unsplit arrays with their normals bring the model back.
    if (!smoothed) {
        HRESULT hr = E_FAIL;
        BuildFromArrays(g.vertices.data(), uint32_t(g.vertices.size()), g.faces.data(),
                        uint32_t(g.faces.size() / 3), g.lines.empty() ? nullptr : g.lines.data(),
                        uint32_t(g.lines.size()), g.subsets.empty() ? nullptr : g.subsets.data(),
                        uint32_t(g.subsets.size()), animation, &hr, halfTurn, 0, nullptr, 1, 1);
    }
    // The rebuild numbers slots by its input subsets; the pieces keep the slots those subsets had.
    for (uint32_t i = 0; i < subsetCount; ++i)
        if (subsets[i].materialSlot < g.subsets.size())
            subsets[i].materialSlot = g.subsets[subsets[i].materialSlot].materialSlot;
    for (const SubsetStruct_TYP& s : g.subsets)
        ReleaseMaterial(s.material);
}

} // namespace ZTX
