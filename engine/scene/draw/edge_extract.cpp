/*
 * Builds the edge lists of a model's subsets from its locked bucket buffers. Extract locks the
 * buckets, moves the eye into each subset's space, has the facing of its faces computed and passes
 * the result to a callback, which replaces the subset's list with newly allocated arrays. The
 * object's placement and material overrides come from the model's current object, so that must be
 * set before an extraction. ObjectEdgeLists does this in its constructor and frees the arrays in
 * its destructor.
 */
#include "engine/scene/draw/edge_extract.h"

#include <d3dx9.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/d3d_locks.h"
#include "engine/render/material/material.h"
#include "engine/render/render_params.h"
#include "engine/render/view/view.h"
#include "engine/scene/draw/edge_lists.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/object/object.h"
#include "engine/scene/object/object_internal.h"

namespace ZTX {

using namespace smath;

namespace {

// One bucket's buffers, locked read-only for the time of a build.
struct LockedBucket {
    // The current vertex buffer takes precedence over the mesh's own one. Any early return below
    // leaves ok false, and the locks taken so far go with the members.
    LockedBucket(ZMXMesh_* mesh, ID3DXBuffer* adjacency)
        : vertices(mesh->currentVertexBuffer ? mesh->currentVertexBuffer : mesh->vertexBuffer,
                   D3DLOCK_READONLY),
          indices(mesh->indexBuffer, D3DLOCK_READONLY) {
        // The view reads indices as uint16_t, so a mesh with 32-bit indices is refused.
        if (!vertices.Ok() || !indices.Ok() || !adjacency || !mesh->mesh ||
            (mesh->mesh->GetOptions() & D3DXMESH_32BIT))
            return;
        D3DVERTEXBUFFER_DESC vd{};
        D3DINDEXBUFFER_DESC id{};
        IDirect3DVertexBuffer9* vb =
            mesh->currentVertexBuffer ? mesh->currentVertexBuffer : mesh->vertexBuffer;
        // A position is three floats at the start of a vertex, hence at least 12 bytes. This also
        // keeps the division by vertexSize below from dividing by zero.
        if (FAILED(vb->GetDesc(&vd)) || FAILED(mesh->indexBuffer->GetDesc(&id)) || mesh->vertexSize < 12)
            return;
        // Every count is bounded by the bytes its buffer holds.
        uint32_t faces = mesh->mesh->GetNumFaces();
        // A face takes three 16-bit indices (6 bytes) and three 32-bit neighbours (12 bytes). With
        // 120 faces, a 600-byte index buffer and 960 bytes of adjacency, the count falls to 100
        // and then to 80.
        faces = faces < id.Size / 6 ? faces : id.Size / 6;
        const uint32_t adjacent = uint32_t(adjacency->GetBufferSize() / 12);
        faces = faces < adjacent ? faces : adjacent;
        uint32_t count = mesh->VertexCount();
        count = count < vd.Size / mesh->vertexSize ? count : vd.Size / mesh->vertexSize;
        view.vertices = vertices.Data<uint8_t>();
        view.vertexStride = mesh->vertexSize;
        view.vertexCount = count;
        view.indices = indices.Data<uint16_t>();
        view.adjacency = static_cast<const uint32_t*>(adjacency->GetBufferPointer());
        view.faceCount = faces;
        ok = true;
    }
    VertexBufferLock vertices;
    IndexBufferLock indices;
    EdgeMeshView view;
    bool ok = false;
};

// An override counts only if the object has a non-null entry at this subset's index; otherwise the
// subset's own material decides. With neither, the subset is one-sided.
bool IsTwoSided(const Object_* o, const SubsetStruct_TYP& s, uint32_t i) {
    const Material_* m = o && i < o->overrides.size() && o->overrides[i] ? o->overrides[i] : s.material;
    return m && (m->flags & kMatFlagTwoSided);
}

// Pointer and count are reset together, so a second call finds null and does nothing.
void FreeLineList(SubsetStruct_TYP& s) {
    delete[] s.lineEdges;
    s.lineEdges = nullptr;
    s.lineEdgeCount = 0;
}

void FreeFaceList(SubsetStruct_TYP& s) {
    delete[] s.faceEdgeRecords;
    delete[] s.faceEdgeCounts;
    s.faceEdgeRecords = nullptr;
    s.faceEdgeCounts = nullptr;
    s.faceEdgeRecordCount = 0;
}

// The array form of new matches the delete[] in FreeLineList and FreeFaceList. The byte copy
// requires a trivially copyable T, and an empty vector gives null.
template <class T> T* CopyOut(const std::vector<T>& v) {
    if (v.empty())
        return nullptr;
    T* out = new T[v.size()];
    std::memcpy(out, v.data(), v.size() * sizeof(T));
    return out;
}

// Locks every bucket, then hands each subset with faces, its bucket view, its facing and its two-sided byte
// to build.
template <class Build> bool Extract(Model_* model, View_* view, Build build) {
    const std::vector<ZMXMesh_*>* meshes = model ? model->PrimaryMeshes() : nullptr;
    if (!meshes || meshes->empty() || !model->adjacency || !view || !model->subsets)
        return false;
    Object_* object = model->currentObject;
    float eye[3], target[3];
    view->GetEyeAtUp(eye, target, nullptr);
    const bool orthographic = view->Desc().orthographic != 0;

    // Slots keep the bucket numbering, with null for a bucket that has no mesh. The locks last
    // until Extract returns, because the views point straight into the locked memory.
    std::vector<std::unique_ptr<LockedBucket>> buckets(meshes->size());
    for (size_t b = 0; b < meshes->size(); ++b) {
        ZMXMesh_* mesh = (*meshes)[b];
        if (!mesh || !mesh->mesh)
            continue;
        ID3DXBuffer* adjacency = b < model->bucketCount ? model->adjacency[b] : nullptr;
        buckets[b] = std::make_unique<LockedBucket>(mesh, adjacency);
        // One unusable bucket ends the whole build. No callback has run yet, so the subsets still
        // have their earlier lists.
        if (!buckets[b]->ok)
            return false;
    }
    for (uint32_t i = 0; i < model->subsetCount; ++i) {
        SubsetStruct_TYP& s = model->subsets[i];
        if (s.faceCount == 0 || s.bucket >= buckets.size() || !buckets[s.bucket])
            continue;
        const D3DXATTRIBUTERANGE* range = (*meshes)[s.bucket]->RangeForAttribute(i);
        if (!range)
            continue;
        // Eye and target in the subset's own space.
        EdgeEye local{{eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]}, orthographic};
        // Moving two points into subset space avoids transforming every vertex. Without an object,
        // or if the matrix has no inverse, eye and target stay as the view gave them.
        if (object) {
            Mat4 inverse;
            float det = 0.0f;
            if (Inverse(SubsetWorldTransform(model, object, s), inverse, &det)) {
                Store3(TransformCoord(Load3(eye), inverse), local.eye);
                Store3(TransformCoord(Load3(target), inverse), local.target);
            }
        }
        const EdgeMeshView& mesh = buckets[s.bucket]->view;
        // The range start is a face number within the bucket, as are the neighbours in the
        // adjacency, so both can be compared directly.
        const std::vector<float> facing = ComputeFacing(mesh, range->FaceStart, range->FaceCount, local);
        build(s, mesh, range->FaceStart, facing, IsTwoSided(object, s, i));
    }
    return true;
}

} // namespace

bool ExtractSilhouetteEdges(Model_* model, View_* view, bool silhouettes) {
    // One scratch vector serves all subsets; the selection clears it on entry.
    std::vector<uint16_t> pairs;
    return Extract(model, view,
                   [&](SubsetStruct_TYP& s, const EdgeMeshView& mesh, uint32_t first,
                       const std::vector<float>& facing, bool twoSided) {
                       FreeLineList(s);
                       SelectSilhouetteEdges(mesh, first, facing, twoSided, silhouettes, &pairs);
                       s.lineEdges = CopyOut(pairs);
                       // Two indices make an edge, so 12 entries are stored as a count of 6.
                       s.lineEdgeCount = s.lineEdges ? uint32_t(pairs.size() / 2) : 0;
                   });
}

bool ExtractFaceEdges(Model_* model, View_* view, bool silhouettes) {
    std::vector<uint16_t> records;
    std::vector<uint8_t> counts;
    return Extract(model, view,
                   [&](SubsetStruct_TYP& s, const EdgeMeshView& mesh, uint32_t first,
                       const std::vector<float>& facing, bool twoSided) {
                       FreeFaceList(s);
                       SelectFaceEdges(mesh, first, facing, twoSided, silhouettes, &records, &counts);
                       // The old arrays are already freed, so a subset without selected edges ends
                       // with null pointers and a count of 0.
                       if (counts.empty())
                           return;
                       s.faceEdgeRecords = CopyOut(records);
                       s.faceEdgeCounts = CopyOut(counts);
                       // Each record has one count but four corner indices: 3 records mean 3
                       // counts and 12 indices.
                       s.faceEdgeRecordCount = uint32_t(counts.size());
                   });
}

void FreeSilhouetteEdges(Model_* model) {
    if (model && model->subsets)
        for (uint32_t i = 0; i < model->subsetCount; ++i)
            FreeLineList(model->subsets[i]);
}

void FreeFaceEdges(Model_* model) {
    if (model && model->subsets)
        for (uint32_t i = 0; i < model->subsetCount; ++i)
            FreeFaceList(model->subsets[i]);
}

ObjectEdgeLists::ObjectEdgeLists(Model_* model, Object_* object, View_* view, uint32_t mode) {
    const uint32_t m = ModeOf(mode);
    if (!model || !object || !IsLineMode(m))
        return;
    model_ = model;
    // Has to come before the extraction, which reads the current object for the world transform
    // and the overrides.
    MakeCurrentObject(model, object);
    try {
        if (m == kModeWireFrame || m == kModeLitWireFrame) {
            lines_ = ExtractSilhouetteEdges(model, view, true);
        } else {
            faces_ = true;
            ExtractFaceEdges(model, view, true);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so lists already
        // stored on earlier subsets are freed here.
        FreeSilhouetteEdges(model);
        FreeFaceEdges(model);
        throw;
    }
}

// The model is held by plain pointer without a reference, so it must outlive this object.
ObjectEdgeLists::~ObjectEdgeLists() {
    if (lines_)
        FreeSilhouetteEdges(model_);
    if (faces_)
        FreeFaceEdges(model_);
}

} // namespace ZTX
