/*
 * Keeps a mesh at a requested vertex count by applying splits to a working copy of the base and
 * building a Direct3D mesh from it. The constructor checks and links the arrays without touching
 * the device; SetLevel does the refining and calls Rebuild. DrawSubset then passes draws to the
 * mesh that stands, or draws nothing when there is none.
 */
#include "engine/scene/model/progressive_mesh.h"

#include <d3dx9mesh.h>

#include <cstring>

#include "engine/core/com_ref.h"
#include "engine/scene/model/model_device.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/scene_records.h"

namespace ZTX {

namespace {

// 16-bit indices address at most this many vertices.
constexpr uint32_t kMaxIndexedVertices = 0xFFFF;

} // namespace

ProgressiveMesh_::ProgressiveMesh_(Model_* owner, PMeshLevel baseLevel, PMeshSplits splitRecords)
    : owner(owner), base(std::move(baseLevel)), splits(std::move(splitRecords)) {
    vertexCapacity = FullVertexCount(base, splits);
    // Judging the fully refined count here means that no later level can outgrow 16-bit indices.
    // The base is copied afterwards so that the working copy starts with linked neighbours.
    valid = vertexCapacity <= kMaxIndexedVertices && ComputeNeighbours(base);
    current = base;
}

ProgressiveMesh_::~ProgressiveMesh_() {
    delete currentMesh;
}

void ProgressiveMesh_::SetLevel(uint32_t target) {
    if (!valid)
        return;
    // A level stands once its mesh is built; without splits there is only the base to build.
    if (currentMesh && (target == currentTarget || splits.records.empty()))
        return;
    // Splits cannot be undone, so a coarser level starts again from the base and replays the
    // splits it needs.
    if (target < currentTarget) {
        current = base;
        nextSplit = 0;
    }
    currentTarget = kNoLevel; // set again once this level is built, so a failure is retried
    // The target counts vertices, as the full vertex count the draw scales does.
    while (nextSplit < splits.records.size() && current.vertices.size() < target) {
        // A refused split leaves the previous mesh in place, still drawable.
        if (!ApplyVertexSplit(current, splits, nextSplit, vertexCapacity))
            return;
        ++nextSplit;
    }
    // The old mesh goes before the new one is built, so a failed Rebuild leaves nothing to draw
    // until a later call succeeds.
    delete currentMesh;
    currentMesh = nullptr;
    if (Rebuild())
        currentTarget = target;
}

bool ProgressiveMesh_::Rebuild() {
    IDirect3DDevice9* device = PrimaryModelDevice();
    const uint32_t nt = uint32_t(current.triangles.size()), nv = uint32_t(current.vertices.size());
    if (!device || nt == 0 || nv == 0 || nv > kMaxIndexedVertices)
        return false;
    ComRef<ID3DXMesh> mesh;
    if (FAILED(D3DXCreateMeshFVF(nt, nv, D3DXMESH_MANAGED, kModelFVF, device, mesh.Out())) || !mesh)
        return false;
    {
        void* data = nullptr;
        if (FAILED(mesh->LockVertexBuffer(0, &data)))
            return false;
        auto* out = static_cast<DeviceVertexStruct_TYP*>(data);
        for (uint32_t i = 0; i < nv; ++i) {
            const PMeshVertexStruct_TYP& v = current.vertices[i];
            // Zeroed first, so device fields that the progressive vertex does not supply hold
            // zero.
            DeviceVertexStruct_TYP d{};
            const PMeshPosition& p = current.positions[v.position];
            std::memcpy(d.position, p.data(), sizeof d.position);
            std::memcpy(d.normal, v.normal, sizeof d.normal);
            d.u0 = v.u;
            d.v0 = v.v;
            out[i] = d;
        }
        mesh->UnlockVertexBuffer();
    }
    {
        void* data = nullptr;
        if (FAILED(mesh->LockIndexBuffer(0, &data)))
            return false;
        auto* out = static_cast<uint16_t*>(data);
        for (uint32_t t = 0; t < nt; ++t)
            for (int k = 0; k < 3; ++k)
                out[3 * t + k] = uint16_t(current.triangles[t].corner[k]);
        mesh->UnlockIndexBuffer();
    }
    {
        DWORD* attributes = nullptr;
        if (FAILED(mesh->LockAttributeBuffer(0, &attributes)))
            return false;
        for (uint32_t t = 0; t < nt; ++t)
            attributes[t] = current.triangles[t].attribute;
        mesh->UnlockAttributeBuffer();
    }
    ComRef<ID3DXBuffer> adjacency;
    if (FAILED(D3DXCreateBuffer(nt * 3 * sizeof(uint32_t), adjacency.Out())) || !adjacency)
        return false;
    auto* links = static_cast<uint32_t*>(adjacency->GetBufferPointer());
    // The neighbour layout is already what D3DX expects of adjacency: three entries a face, one an
    // edge, with 0xFFFFFFFF for none.
    for (uint32_t t = 0; t < nt; ++t)
        std::memcpy(links + 3 * t, current.triangles[t].neighbour, 3 * sizeof(uint32_t));
    ID3DXBuffer* slot = adjacency.Get();
    return SUCCEEDED(FinishBucketMesh(owner, mesh.Detach(), &slot, false, nullptr, 0, 0, &currentMesh, true));
}

void ProgressiveMesh_::DrawSubset(MaterialSetupStruct_TYP* setup, uint32_t subset,
                                  const std::vector<Object_*>* instances, const D3DXMATRIX* mirror,
                                  bool maskWrite, bool stencilTest, int32_t reference) {
    if (currentMesh)
        currentMesh->DrawSubset(setup, subset, instances, mirror, maskWrite, stencilTest, reference);
}

// Copying to another device is refused: the result is cleared and the call fails whatever the
// device.
HRESULT ProgressiveMesh_::CopyForDevice(IDirect3DDevice9*, ProgressiveMesh_** out) const {
    if (out)
        *out = nullptr;
    return E_FAIL;
}

} // namespace ZTX
