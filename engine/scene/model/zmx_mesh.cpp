/*
 * Turns a D3DX mesh into a drawable bucket and looks after the buffers that bucket draws from.
 * FinishBucketMesh gathers the mesh's contents as arrays, PrepareBucket works on those arrays
 * alone, and FinishPreparedBucketMesh writes them back and creates the ZMXMesh_. The stale flags
 * in the prepared bucket carry from one step to the next which parts the mesh still lacks. A
 * ComRef holds the mesh reference along the way, so an early return releases it. The remaining
 * methods make line and deformed vertex buffers and exchange buffer contents for picking.
 */
#include "engine/scene/model/zmx_mesh.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "engine/core/com_ref.h"
#include "engine/render/d3d_locks.h"
#include "engine/scene/model/deformation.h"
#include "engine/scene/model/mesh_cleaning.h"
#include "engine/scene/model/mesh_steps.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/vertex_cache.h"
#include "engine/scene/draw/model_device_data.h"

namespace ZTX {

namespace {

template <typename T> void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Bounds the attribute map when its length comes from the ids found in a mesh: one huge id would
// otherwise ask for a huge array. The limit is 1048576 entries, 4 MB of map.
constexpr uint32_t kMaxMapLength = 1u << 20;

// Reads a 16-bit mesh into arrays.
HRESULT ReadMesh(ID3DXMesh* mesh, MeshArrays& out) {
    if (mesh->GetOptions() & D3DXMESH_32BIT)
        return E_FAIL; // buckets are 16-bit
    const uint32_t nv = mesh->GetNumVertices(), nf = mesh->GetNumFaces();
    out.stride = mesh->GetNumBytesPerVertex();
    {
        MeshLock lock(mesh, MeshBuffer::vertices, D3DLOCK_READONLY);
        if (!lock.Ok())
            return lock.Result();
        out.vertices.assign(lock.Data<uint8_t>(), lock.Data<uint8_t>() + size_t(nv) * out.stride);
    }
    {
        MeshLock lock(mesh, MeshBuffer::indices, D3DLOCK_READONLY);
        if (!lock.Ok())
            return lock.Result();
        out.indices.assign(lock.Data<uint16_t>(), lock.Data<uint16_t>() + size_t(nf) * 3);
    }
    MeshLock lock(mesh, MeshBuffer::attributes, D3DLOCK_READONLY);
    if (!lock.Ok())
        return lock.Result();
    out.attributes.assign(lock.Data<DWORD>(), lock.Data<DWORD>() + nf);
    return S_OK;
}

HRESULT WriteMesh(ID3DXMesh* mesh, const MeshArrays& in, bool vertices, bool indices, bool attributes) {
    if (vertices) {
        MeshLock lock(mesh, MeshBuffer::vertices, 0);
        if (!lock.Ok())
            return lock.Result();
        std::memcpy(lock.Data(), in.vertices.data(), in.vertices.size());
    }
    if (indices) {
        MeshLock lock(mesh, MeshBuffer::indices, 0);
        if (!lock.Ok())
            return lock.Result();
        std::memcpy(lock.Data(), in.indices.data(), in.indices.size() * sizeof(uint16_t));
    }
    if (attributes) {
        MeshLock lock(mesh, MeshBuffer::attributes, 0);
        if (!lock.Ok())
            return lock.Result();
        std::memcpy(lock.Data(), in.attributes.data(), in.attributes.size() * sizeof(uint32_t));
    }
    return S_OK;
}

// Writes the finished arrays into the mesh: a new mesh of the same format when the vertex count changed,
// otherwise only the parts that differ from what the mesh holds.
HRESULT StoreArrays(ComRef<ID3DXMesh>& mesh, const MeshArrays& arrays, bool vertices, bool indices,
                    bool attributes) {
    // With an unchanged vertex count the existing mesh is written in place. The face count needs
    // no test, as the steps before this reorder faces but keep their number.
    if (arrays.VertexCount() == mesh->GetNumVertices())
        return WriteMesh(mesh.Get(), arrays, vertices, indices, attributes);
    ComRef<IDirect3DDevice9> device;
    mesh->GetDevice(device.Out());
    ComRef<ID3DXMesh> resized;
    HRESULT hr = D3DXCreateMeshFVF(arrays.FaceCount(), arrays.VertexCount(), mesh->GetOptions(),
                                   mesh->GetFVF(), device.Get(), resized.Out());
    if (FAILED(hr))
        return hr;
    // The new mesh starts without contents, so all three parts are written whatever the flags say.
    // The caller's mesh is replaced only after this succeeds.
    hr = WriteMesh(resized.Get(), arrays, true, true, true);
    if (FAILED(hr))
        return hr;
    mesh = std::move(resized);
    return S_OK;
}

// Splits the back-facing and bow-tie vertices of the arrays, the copies appended to the vertices. False
// (arrays unchanged) when nothing is split or the cleaning fails, as it does when the copies would not fit
// 16-bit indices.
bool CleanArrays(MeshArrays& arrays) {
    const uint32_t nf = arrays.FaceCount(), nv = arrays.VertexCount();
    // Cleaning needs three neighbour entries for each face. A bucket prepared without adjacency
    // therefore stops here and keeps its vertices as they are.
    if (arrays.adjacency.size() != size_t(nf) * 3 || arrays.indices.size() != size_t(nf) * 3)
        return false;
    const std::vector<uint32_t> indices(arrays.indices.begin(), arrays.indices.end());
    CleanedMeshStruct_TYP cleaned;
    if (!SplitBackFacingAndBowties(indices.data(), nf, nv, arrays.adjacency.data(), kMaxVertices16,
                                   cleaned) ||
        cleaned.copies.empty())
        return false;
    const size_t stride = arrays.stride;
    // Entry i of copies names the old vertex that new vertex nv + i duplicates: with nv = 100 and
    // copies {7, 9}, vertex 100 repeats 7 and 101 repeats 9. The array grows before the loop
    // because source and target addresses both point into it, and growing may move it.
    arrays.vertices.resize((size_t(nv) + cleaned.copies.size()) * stride);
    for (size_t i = 0; i < cleaned.copies.size(); ++i)
        std::memcpy(&arrays.vertices[(nv + i) * stride], &arrays.vertices[cleaned.copies[i] * stride],
                    stride);
    arrays.indices.assign(cleaned.indices.begin(), cleaned.indices.end());
    arrays.adjacency = std::move(cleaned.adjacency);
    return true;
}

} // namespace

// Takes the mesh reference without adding one, so the caller must give up its own once
// construction has succeeded. The buffers and the device fetched below come with references of
// their own, which the destructor releases.
ZMXMesh_::ZMXMesh_(Model_* owner, ID3DXMesh* mesh, uint32_t subsetCount, uint32_t attributeOffset,
                   const std::vector<AttributeRangeStruct_TYP>* ranges)
    : owner(owner), mesh(mesh), attributeOffset(attributeOffset) {
    if (ranges) {
        attributeTable.resize(ranges->size());
        std::memcpy(attributeTable.data(), ranges->data(), ranges->size() * sizeof(D3DXATTRIBUTERANGE));
    } else {
        DWORD count = 0;
        if (SUCCEEDED(mesh->GetAttributeTable(nullptr, &count)) && count) {
            attributeTable.resize(count);
            if (FAILED(mesh->GetAttributeTable(attributeTable.data(), &count)))
                attributeTable.clear();
            else
                attributeTable.resize(count);
        }
    }
    // The map is indexed by model-wide ids, so it must also span the ids before this bucket's
    // first one. With subsetCount 3 and attributeOffset 5 it has 8 entries: 5 to 7 can name a
    // range, 0 to 4 stay kNoAttributeRange. With subsetCount 0 and a highest id of 4, the length
    // before the offset is 5.
    uint32_t length = subsetCount;
    if (length == 0) {
        uint32_t highest = 0;
        for (const auto& r : attributeTable)
            highest = std::max<uint32_t>(highest, r.AttribId);
        length = attributeTable.empty() ? 0 : std::min(highest, kMaxMapLength - 1) + 1;
    }
    length = std::min(length + attributeOffset, kMaxMapLength + attributeOffset);
    attributeMap.assign(length, kNoAttributeRange);
    // Stores the position in the table, not the id. A subset without faces has no range in the
    // table and keeps kNoAttributeRange, which RangeForAttribute turns into null.
    for (uint32_t i = 0; i < attributeTable.size(); ++i)
        if (attributeTable[i].AttribId < length)
            attributeMap[attributeTable[i].AttribId] = i;
    mesh->GetVertexBuffer(&vertexBuffer);
    mesh->GetIndexBuffer(&indexBuffer);
    mesh->GetDevice(&device);
    vertexSize = D3DXGetFVFVertexSize(mesh->GetFVF());
    // Borrowed: currentVertexBuffer has no reference of its own and the destructor leaves it
    // alone. The same goes for currentBackFaceSlot, which points into this object, so the object
    // must stay at its address.
    currentVertexBuffer = vertexBuffer;
    currentBackFaceSlot = &defaultBackFaceBuffer;
}

ZMXMesh_::ZMXMesh_(Model_* owner, IDirect3DDevice9* device) : owner(owner), device(device) {
    // Balances the release in the destructor, which does not distinguish a holder from a full
    // bucket.
    if (device)
        device->AddRef();
    currentBackFaceSlot = &defaultBackFaceBuffer;
}

ZMXMesh_::~ZMXMesh_() {
    SafeRelease(indexBuffer);
    SafeRelease(vertexBuffer);
    SafeRelease(lineVertexBuffer);
    for (auto*& b : variantLineBuffers)
        SafeRelease(b);
    for (auto& v : variantBuffers) {
        SafeRelease(v.deformed);
        SafeRelease(v.backFace);
    }
    SafeRelease(defaultBackFaceBuffer);
    SafeRelease(mesh);
    SafeRelease(device);
}

const D3DXATTRIBUTERANGE* ZMXMesh_::RangeForAttribute(uint32_t attribId) const {
    if (attribId >= attributeMap.size() || attributeMap[attribId] == kNoAttributeRange)
        return nullptr;
    return &attributeTable[attributeMap[attribId]];
}

HRESULT ZMXMesh_::CreateLineVertexBuffer(Model_* model, uint32_t count,
                                         const DeviceVertexStruct_TYP* vertices) {
    // Nothing to store counts as success and leaves an existing line buffer in place.
    if (!count || !vertices)
        return S_OK;
    DeviceSpecificModelData_* data = model->PrimaryModelData();
    if (!data || data->meshes.empty())
        return E_FAIL;
    // A reference to the list entry, so that a holder made below lands in the device data, which
    // then has it even if a later step fails.
    ZMXMesh_*& holder = data->meshes[0];
    if (!holder) {
        holder = new (std::nothrow) ZMXMesh_(model, data->Device());
        if (!holder)
            return E_OUTOFMEMORY;
    }
    // Both pointers are cleared before the new buffer is requested. If creation fails, the holder
    // has no line buffer rather than a current pointer to a released one.
    SafeRelease(holder->lineVertexBuffer);
    holder->currentLineVertexBuffer = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    HRESULT hr = holder->device->CreateVertexBuffer(kModelVertexSize * count, 0, kModelFVF, D3DPOOL_MANAGED,
                                                    &vb, nullptr);
    if (FAILED(hr))
        return hr;
    holder->lineVertexBuffer = vb;
    holder->currentLineVertexBuffer = vb;
    VertexBufferLock lock(vb, 0);
    if (!lock.Ok())
        return lock.Result();
    std::memcpy(lock.Data(), vertices, size_t(count) * kModelVertexSize);
    return lock.Unlock();
}

IDirect3DVertexBuffer9* ZMXMesh_::CreateDeformedVertexBuffer(bool lines, const DeformationStruct_TYP* list,
                                                             uint32_t count) {
    IDirect3DVertexBuffer9* source = lines ? lineVertexBuffer : vertexBuffer;
    const uint32_t n = lines ? owner->lineVertexCount : VertexCount();
    // The deformation reads and writes whole DeviceVertexStruct_TYP records, so a bucket with
    // another vertex size is turned away here.
    if (!source || n == 0 || !list || count == 0 || vertexSize != kModelVertexSize || !device)
        return nullptr;
    ComRef<IDirect3DVertexBuffer9> out;
    if (FAILED(device->CreateVertexBuffer(n * vertexSize, 0, 0, D3DPOOL_MANAGED, out.Out(), nullptr)))
        return nullptr;
    {
        VertexBufferLock from(source, D3DLOCK_READONLY);
        // The target is locked only once the source lock has succeeded. The block ends both locks
        // before the buffer is handed to the caller.
        VertexBufferLock to(from.Ok() ? out.Get() : nullptr, 0);
        if (!from.Ok() || !to.Ok())
            return nullptr;
        ApplyDeformationList(from.Data<const DeviceVertexStruct_TYP>(), n, list, count,
                             to.Data<DeviceVertexStruct_TYP>());
    }
    return out.Detach();
}

// Does nothing while the current buffer is the own one. Since it is a plain exchange, a second
// call with the same current buffer puts the contents back.
void ZMXMesh_::SwapVertexBufferContents(LockedBufferPairStruct_TYP* pair) {
    if (!mesh || !pair || !currentVertexBuffer || currentVertexBuffer == vertexBuffer)
        return;
    // The pair's vertex lock is given up during the exchange and taken again afterwards, so
    // pair->vertices may change. Callers must read it again and expect null if the new lock fails.
    if (pair->vertexBuffer)
        pair->vertexBuffer->Unlock();
    const size_t n = size_t(VertexCount()) * vertexSize;
    {
        VertexBufferLock a(currentVertexBuffer, 0);
        VertexBufferLock b(a.Ok() ? vertexBuffer : nullptr, 0);
        if (a.Ok() && b.Ok()) {
            std::vector<uint8_t> temp(a.Data<uint8_t>(), a.Data<uint8_t>() + n);
            std::memcpy(a.Data(), b.Data(), n);
            std::memcpy(b.Data(), temp.data(), n);
        }
    }
    if (pair->vertexBuffer && FAILED(pair->vertexBuffer->Lock(0, 0, &pair->vertices, D3DLOCK_READONLY)))
        pair->vertices = nullptr;
}

// A non-null data pointer marks a buffer as locked. Clearing it after the unlock makes a second
// call harmless, and a buffer whose lock failed is skipped.
void UnlockBufferPair(LockedBufferPairStruct_TYP* pair) {
    if (!pair)
        return;
    if (pair->indexBuffer && pair->indices)
        pair->indexBuffer->Unlock();
    pair->indices = nullptr;
    if (pair->vertexBuffer && pair->vertices)
        pair->vertexBuffer->Unlock();
    pair->vertices = nullptr;
}

void PrepareBucket(PreparedBucketStruct_TYP& p, bool adjacency, bool normals, bool optimise) {
    MeshArrays& arrays = p.arrays;
    // Without the flag, adjacency already in the arrays is used as it is. It has to be there
    // before CleanArrays, which depends on it, and the later steps carry it along with the faces.
    if (adjacency)
        arrays.adjacency = PositionAdjacency(arrays);
    // Normals (step 4) are computed before the cleaning, so that the mesh is written once: cleaning that
    // leaves the mesh as it is does not change them, and a cleaned mesh gets them computed again.
    if (normals) {
        ComputeAngleWeightedNormals(arrays);
        p.staleVertices = true;
    }
    // 3. Cleaning: back-facing and bow-tie vertices get copies of their own.
    if (CleanArrays(arrays)) {
        // Copies add vertices and corners are redirected to them, so both parts are stale. Faces
        // keep their number and order, so the attributes are not.
        p.staleVertices = p.staleIndices = true;
        if (normals)
            ComputeAngleWeightedNormals(arrays);
    }
    // 5. The engine's own attribute sort and compaction.
    if (!std::is_sorted(arrays.attributes.begin(), arrays.attributes.end()))
        p.staleIndices = p.staleAttributes = true;
    // The order of the ids is tested before this call because afterwards they would be sorted in
    // any case. If compaction changes the vertex count, StoreArrays writes everything without
    // looking at the flags.
    p.sorted = SortMeshByAttribute(arrays, optimise, p.ranges);
    // With the optimise flag also the vertex-cache order: faces within each range, vertices by first use.
    if (optimise && p.sorted && OrderForVertexCache(arrays, p.ranges))
        p.staleVertices = p.staleIndices = true;
}

HRESULT FinishBucketMesh(Model_* model, ID3DXMesh* given, ID3DXBuffer** adjacencySlot, bool computeNormals,
                         SubsetStruct_TYP* subsets, uint32_t subsetCount, uint32_t firstSubset,
                         ZMXMesh_** out, bool optimise, MeshArrays* contents) {
    *out = nullptr;
    ComRef<ID3DXMesh> mesh(given);
    const uint32_t nf = mesh->GetNumFaces();
    // The work is done on the mesh's contents as arrays, written into the mesh once at the end.
    PreparedBucketStruct_TYP p;
    MeshArrays& arrays = p.arrays;
    if (contents) {
        arrays = std::move(*contents);
        // Without subsets every face stays in attribute 0. The mesh holds none of the given
        // contents yet, hence all three flags.
        arrays.attributes.assign(nf, 0);
        p.staleVertices = p.staleIndices = p.staleAttributes = true;
    } else {
        HRESULT hr = ReadMesh(mesh.Get(), arrays);
        if (FAILED(hr))
            return hr;
    }
    // 1. Attribute ids from the subsets.
    if (subsets) {
        arrays.attributes = BucketFaceAttributes(nf, subsets, subsetCount, firstSubset);
        p.staleAttributes = true;
    }
    // 2. Adjacency: the one the slot already holds, or faces meeting at opposite edges by position.
    bool ownAdjacency = false;
    if (adjacencySlot && *adjacencySlot) {
        // Three 32-bit neighbours a face make 12 bytes, so 10 faces need 120. A smaller buffer is
        // not read, and no adjacency is worked out in its place.
        if ((*adjacencySlot)->GetBufferSize() >= size_t(nf) * 12) {
            const uint32_t* a = static_cast<const uint32_t*>((*adjacencySlot)->GetBufferPointer());
            arrays.adjacency.assign(a, a + size_t(nf) * 3);
        }
    } else if (adjacencySlot) {
        ComRef<ID3DXBuffer> buffer;
        // Adjacency is computed only when there is a buffer to receive it. If the allocation fails
        // the build goes on without it.
        if (SUCCEEDED(D3DXCreateBuffer(nf * 12, buffer.Out()))) {
            ownAdjacency = true;
            *adjacencySlot = buffer.Detach();
        }
    }
    // The engine's own normals apply to the model's vertex format only. Other formats get theirs
    // from D3DXComputeNormals after the arrays are stored.
    const bool ownNormals = computeNormals && mesh->GetFVF() == kModelFVF;
    PrepareBucket(p, ownAdjacency, ownNormals, optimise);
    return FinishPreparedBucketMesh(model, mesh.Detach(), adjacencySlot, computeNormals, p,
                                    subsets ? subsetCount : 0, firstSubset, out);
}

HRESULT FinishPreparedBucketMesh(Model_* model, ID3DXMesh* given, ID3DXBuffer** adjacencySlot,
                                 bool computeNormals, const PreparedBucketStruct_TYP& p, uint32_t subsetCount,
                                 uint32_t firstSubset, ZMXMesh_** out) {
    *out = nullptr;
    ComRef<ID3DXMesh> mesh(given);
    const uint32_t nf = mesh->GetNumFaces();
    // Tested before anything is written: the ranges are of no use without a sort, and returning
    // here releases the mesh.
    if (!p.sorted)
        return E_FAIL;
    // A slot without a buffer yet gets one for the adjacency worked out ahead.
    if (adjacencySlot && !*adjacencySlot && !p.arrays.adjacency.empty()) {
        ComRef<ID3DXBuffer> buffer;
        if (SUCCEEDED(D3DXCreateBuffer(nf * 12, buffer.Out())))
            *adjacencySlot = buffer.Detach();
    }
    const MeshArrays& arrays = p.arrays;
    // May put a new mesh into the ComRef, so the steps below must go through it and not through
    // the given pointer.
    HRESULT hr = StoreArrays(mesh, arrays, p.staleVertices, p.staleIndices, p.staleAttributes);
    if (FAILED(hr))
        return hr;
    if (computeNormals && mesh->GetFVF() != kModelFVF)
        D3DXComputeNormals(mesh.Get(), nullptr);
    // Copied last, so that the slot describes the faces in their final order, after cleaning and
    // sorting have changed them.
    if (adjacencySlot && *adjacencySlot && arrays.adjacency.size() == size_t(nf) * 3)
        std::memcpy((*adjacencySlot)->GetBufferPointer(), arrays.adjacency.data(), size_t(nf) * 12);
    static_assert(sizeof(D3DXATTRIBUTERANGE) == sizeof(AttributeRangeStruct_TYP), "attribute range layout");
    mesh->SetAttributeTable(reinterpret_cast<const D3DXATTRIBUTERANGE*>(p.ranges.data()),
                            DWORD(p.ranges.size()));
    // 6. The bucket object.
    *out = new (std::nothrow) ZMXMesh_(model, mesh.Get(), subsetCount, firstSubset, &p.ranges);
    // Until the bucket exists the ComRef still owns the mesh and releases it on this return.
    // Detaching earlier would leak it here, and not detaching at all would release it twice.
    if (!*out)
        return E_OUTOFMEMORY;
    mesh.Detach(); // the bucket holds it now
    return S_OK;
}

} // namespace ZTX
