/*
 * Turns a 16-bit D3DX mesh into a finished bucket object and keeps the device buffers that belong
 * to it. FinishBucketMesh takes the mesh contents into arrays, gives the faces their attribute
 * ids, works out adjacency and normals, cleans and sorts, then stores the result and hands the
 * mesh to a ZMXMesh_. Stale flags carry from step to step which parts the mesh does not hold yet.
 * The bucket holds references to its mesh, device and buffers until its destructor runs. Line
 * vertices go to the first bucket of the model's primary data.
 */
#include "engine/scene/zmx_mesh.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "engine/scene/deformation.h"
#include "engine/scene/mesh_steps.h"
#include "engine/scene/model.h"
#include "engine/scene/model_device_data.h"

namespace ZTX {

namespace {

// Takes the pointer by reference so that it is null afterwards and a second call does nothing.
template <typename T> void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Bounds the attribute map when its length comes from the highest id in a table, so one stray
// large id cannot ask for a huge allocation.
constexpr uint32_t kMaxMapLength = 1u << 20;

// Reads a 16-bit mesh into arrays.
HRESULT ReadMesh(ID3DXMesh* mesh, MeshArrays& out) {
    if (mesh->GetOptions() & D3DXMESH_32BIT)
        return E_FAIL; // buckets are 16-bit
    const uint32_t nv = mesh->GetNumVertices(), nf = mesh->GetNumFaces();
    out.stride = mesh->GetNumBytesPerVertex();
    void* p = nullptr;
    HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
    if (FAILED(hr))
        return hr;
    // The copy has to be finished before the unlock, after which p is no longer valid. Widening to
    // size_t keeps the byte count from wrapping in 32 bits.
    out.vertices.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size_t(nv) * out.stride);
    mesh->UnlockVertexBuffer();
    hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &p);
    if (FAILED(hr))
        return hr;
    out.indices.assign(static_cast<uint16_t*>(p), static_cast<uint16_t*>(p) + size_t(nf) * 3);
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    if (FAILED(hr))
        return hr;
    out.attributes.assign(attributes, attributes + nf);
    mesh->UnlockAttributeBuffer();
    return S_OK;
}

// Copies the chosen parts into the mesh. The byte counts come from the arrays, so these must not
// be larger than the mesh's buffers. On a failed lock the parts before it have already been
// written.
HRESULT WriteMesh(ID3DXMesh* mesh, const MeshArrays& in, bool vertices, bool indices, bool attributes) {
    void* p = nullptr;
    HRESULT hr;
    if (vertices) {
        hr = mesh->LockVertexBuffer(0, &p);
        if (FAILED(hr))
            return hr;
        std::memcpy(p, in.vertices.data(), in.vertices.size());
        mesh->UnlockVertexBuffer();
    }
    if (indices) {
        hr = mesh->LockIndexBuffer(0, &p);
        if (FAILED(hr))
            return hr;
        std::memcpy(p, in.indices.data(), in.indices.size() * sizeof(uint16_t));
        mesh->UnlockIndexBuffer();
    }
    if (attributes) {
        DWORD* ids = nullptr;
        hr = mesh->LockAttributeBuffer(0, &ids);
        if (FAILED(hr))
            return hr;
        std::memcpy(ids, in.attributes.data(), in.attributes.size() * sizeof(uint32_t));
        mesh->UnlockAttributeBuffer();
    }
    return S_OK;
}

// Writes the finished arrays into the mesh: a new mesh of the same format when the vertex count changed,
// otherwise only the parts that differ from what the mesh holds.
HRESULT StoreArrays(ID3DXMesh*& mesh, const MeshArrays& arrays, bool vertices, bool indices,
                    bool attributes) {
    if (arrays.VertexCount() == mesh->GetNumVertices())
        return WriteMesh(mesh, arrays, vertices, indices, attributes);
    IDirect3DDevice9* device = nullptr;
    // GetDevice adds a reference, which is given back once the new mesh has been created.
    mesh->GetDevice(&device);
    ID3DXMesh* smaller = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(arrays.FaceCount(), arrays.VertexCount(), mesh->GetOptions(),
                                   mesh->GetFVF(), device, &smaller);
    SafeRelease(device);
    if (FAILED(hr))
        return hr;
    // The new mesh starts without contents, so all three parts are written whatever the flags say.
    hr = WriteMesh(smaller, arrays, true, true, true);
    if (FAILED(hr)) {
        smaller->Release();
        return hr;
    }
    // The old mesh goes only after the new one is filled; on each failure above the caller still
    // has its own mesh to release.
    mesh->Release();
    mesh = smaller;
    return S_OK;
}

// D3DXCleanMesh with the arrays' adjacency. On success the cleaned mesh replaces the mesh, its contents
// replace the arrays and its adjacency theirs; true then.
bool CleanMesh(ID3DXMesh*& mesh, MeshArrays& arrays) {
    const uint32_t nf = mesh->GetNumFaces();
    std::vector<uint32_t> cleanAdjacency(size_t(nf) * 3);
    ID3DXMesh* cleaned = nullptr;
    HRESULT hr = D3DXCleanMesh(D3DXCLEANTYPE(D3DXCLEAN_BACKFACING | D3DXCLEAN_BOWTIES), mesh,
                               reinterpret_cast<const DWORD*>(arrays.adjacency.data()), &cleaned,
                               reinterpret_cast<DWORD*>(cleanAdjacency.data()), nullptr);
    // A result with another face count is refused: the caller goes on using the old count, for
    // example when it copies nf * 12 bytes of adjacency back.
    if (FAILED(hr) || !cleaned || cleaned->GetNumFaces() != nf) {
        if (cleaned && cleaned != mesh)
            cleaned->Release();
        return false;
    }
    MeshArrays read;
    if (FAILED(ReadMesh(cleaned, read))) {
        if (cleaned != mesh)
            cleaned->Release();
        return false;
    }
    if (cleaned != mesh)
        mesh->Release();
    mesh = cleaned;
    arrays = std::move(read);
    // ReadMesh fills no adjacency, so it is put in after the move, which would otherwise overwrite
    // it.
    arrays.adjacency = std::move(cleanAdjacency);
    return true;
}

} // namespace

// Takes over the caller's reference to mesh without adding one. The attribute table comes from
// ranges or else from the mesh; the map built from it leads from an attribute id to an index in
// the table, so that RangeForAttribute needs no search.
ZMXMesh_::ZMXMesh_(Model_* owner, ID3DXMesh* mesh, uint32_t subsetCount, uint32_t attributeOffset,
                   const std::vector<AttributeRangeStruct_TYP>* ranges)
    : owner(owner), mesh(mesh), attributeOffset(attributeOffset) {
    if (ranges) {
        attributeTable.resize(ranges->size());
        std::memcpy(attributeTable.data(), ranges->data(), ranges->size() * sizeof(D3DXATTRIBUTERANGE));
    } else {
        DWORD count = 0;
        // The first call, without a destination, only asks for the number of entries.
        if (SUCCEEDED(mesh->GetAttributeTable(nullptr, &count)) && count) {
            attributeTable.resize(count);
            if (FAILED(mesh->GetAttributeTable(attributeTable.data(), &count)))
                attributeTable.clear();
            else
                attributeTable.resize(count);
        }
    }
    uint32_t length = subsetCount;
    // Without a subset count the highest id decides: ids 0, 2 and 5 give a length of 6.
    if (length == 0) {
        uint32_t highest = 0;
        for (const auto& r : attributeTable)
            highest = std::max<uint32_t>(highest, r.AttribId);
        length = attributeTable.empty() ? 0 : std::min(highest, kMaxMapLength - 1) + 1;
    }
    // Ids count from the offset, so the map must reach past it: 3 subsets with offset 4 give 7
    // entries, for ids 0 to 6.
    length = std::min(length + attributeOffset, kMaxMapLength + attributeOffset);
    attributeMap.assign(length, kNoAttributeRange);
    // Ids past the end of the map are skipped, and if two ranges share an id the later one stands.
    for (uint32_t i = 0; i < attributeTable.size(); ++i)
        if (attributeTable[i].AttribId < length)
            attributeMap[attributeTable[i].AttribId] = i;
    // Each of these three calls hands over a reference that the destructor releases.
    mesh->GetVertexBuffer(&vertexBuffer);
    mesh->GetIndexBuffer(&indexBuffer);
    mesh->GetDevice(&device);
    vertexSize = D3DXGetFVFVertexSize(mesh->GetFVF());
    // This pointer borrows the buffer without a reference of its own, so the destructor must not
    // release it as well.
    currentVertexBuffer = vertexBuffer;
    currentBackFaceSlot = &defaultBackFaceBuffer;
}

// Makes a holder without a mesh, used by CreateLineVertexBuffer when the first bucket is empty.
// The device is a borrowed pointer here, hence the AddRef to match the release in the destructor.
ZMXMesh_::ZMXMesh_(Model_* owner, IDirect3DDevice9* device) : owner(owner), device(device) {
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

// The result points into attributeTable and holds only while that table is not resized. Null means
// that no range has this id.
const D3DXATTRIBUTERANGE* ZMXMesh_::RangeForAttribute(uint32_t attribId) const {
    if (attribId >= attributeMap.size() || attributeMap[attribId] == kNoAttributeRange)
        return nullptr;
    return &attributeTable[attributeMap[attribId]];
}

// Replaces the line vertices kept in the first bucket of the primary data. A zero count or null
// vertices is a success that leaves the present buffer in place.
HRESULT ZMXMesh_::CreateLineVertexBuffer(Model_* model, uint32_t count,
                                         const DeviceVertexStruct_TYP* vertices) {
    if (!count || !vertices)
        return S_OK;
    DeviceSpecificModelData_* data = model->PrimaryModelData();
    if (!data || data->meshes.empty())
        return E_FAIL;
    // A reference to the slot itself, so that a new holder is stored in the model data and stays
    // there.
    ZMXMesh_*& holder = data->meshes[0];
    if (!holder) {
        holder = new (std::nothrow) ZMXMesh_(model, data->Device());
        if (!holder)
            return E_OUTOFMEMORY;
    }
    SafeRelease(holder->lineVertexBuffer);
    // Cleared together with the released buffer, so no pointer to it is left if the creation below
    // fails.
    holder->currentLineVertexBuffer = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    HRESULT hr = holder->device->CreateVertexBuffer(kModelVertexSize * count, 0, kModelFVF, D3DPOOL_MANAGED,
                                                    &vb, nullptr);
    if (FAILED(hr))
        return hr;
    holder->lineVertexBuffer = vb;
    holder->currentLineVertexBuffer = vb;
    void* p = nullptr;
    hr = vb->Lock(0, 0, &p, 0);
    if (FAILED(hr))
        return hr;
    std::memcpy(p, vertices, size_t(count) * kModelVertexSize);
    return vb->Unlock();
}

// Gives a new buffer with the deformed copy of the line or face vertices; the source is only read.
// The caller owns the reference. Null means nothing to deform or a failed device call.
IDirect3DVertexBuffer9* ZMXMesh_::CreateDeformedVertexBuffer(bool lines, const DeformationStruct_TYP* list,
                                                             uint32_t count) {
    IDirect3DVertexBuffer9* source = lines ? lineVertexBuffer : vertexBuffer;
    const uint32_t n = lines ? owner->lineVertexCount : VertexCount();
    // The contents are read as DeviceVertexStruct_TYP below, so any vertex size other than 40 is
    // turned away.
    if (!source || n == 0 || !list || count == 0 || vertexSize != kModelVertexSize || !device)
        return nullptr;
    IDirect3DVertexBuffer9* out = nullptr;
    if (FAILED(device->CreateVertexBuffer(n * vertexSize, 0, 0, D3DPOOL_MANAGED, &out, nullptr)))
        return nullptr;
    void *src = nullptr, *dst = nullptr;
    if (FAILED(source->Lock(0, 0, &src, D3DLOCK_READONLY))) {
        out->Release();
        return nullptr;
    }
    if (FAILED(out->Lock(0, 0, &dst, 0))) {
        source->Unlock();
        out->Release();
        return nullptr;
    }
    ApplyDeformationList(static_cast<const DeviceVertexStruct_TYP*>(src), n, list, count,
                         static_cast<DeviceVertexStruct_TYP*>(dst));
    out->Unlock();
    source->Unlock();
    return out;
}

// Exchanges the bytes of the current and the own vertex buffer while both pointers stay as they
// are. When they are the same buffer there is nothing to exchange.
void ZMXMesh_::SwapVertexBufferContents(LockedBufferPairStruct_TYP* pair) {
    if (!mesh || !pair || !currentVertexBuffer || currentVertexBuffer == vertexBuffer)
        return;
    // The pair's read-only lock is given up before the buffers are locked for writing, and taken
    // again at the end, which may yield a new address.
    if (pair->vertexBuffer)
        pair->vertexBuffer->Unlock();
    const size_t n = size_t(VertexCount()) * vertexSize;
    void *a = nullptr, *b = nullptr;
    if (SUCCEEDED(currentVertexBuffer->Lock(0, 0, &a, 0))) {
        if (SUCCEEDED(vertexBuffer->Lock(0, 0, &b, 0))) {
            // One side is saved whole first, because the copy into a destroys its old bytes before
            // b can receive them.
            std::vector<uint8_t> temp(static_cast<uint8_t*>(a), static_cast<uint8_t*>(a) + n);
            std::memcpy(a, b, n);
            std::memcpy(b, temp.data(), n);
            vertexBuffer->Unlock();
        }
        currentVertexBuffer->Unlock();
    }
    // A null address tells UnlockBufferPair that no lock is held.
    if (pair->vertexBuffer && FAILED(pair->vertexBuffer->Lock(0, 0, &pair->vertices, D3DLOCK_READONLY)))
        pair->vertices = nullptr;
}

// A non-null address is the sign of a held lock. Each is cleared after use, so a second call
// unlocks nothing twice.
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

// Takes over the mesh reference on every path: it is released on failure and passed to the new
// bucket on success, so the caller must not release it. On failure *out stays null. A buffer
// created for adjacencySlot stays with the caller in both cases.
HRESULT FinishBucketMesh(Model_* model, ID3DXMesh* mesh, ID3DXBuffer** adjacencySlot, bool computeNormals,
                         SubsetStruct_TYP* subsets, uint32_t subsetCount, uint32_t firstSubset,
                         ZMXMesh_** out, bool optimise, MeshArrays* contents) {
    *out = nullptr;
    const uint32_t nf = mesh->GetNumFaces();
    // The work is done on the mesh's contents as arrays, written into the mesh where a step reads the mesh
    // and once at the end.
    MeshArrays arrays;
    // What the arrays hold and the mesh does not.
    bool staleVertices = false, staleIndices = false, staleAttributes = false;
    if (contents) {
        // The caller's arrays are moved from and not usable afterwards. The mesh holds none of
        // this data yet, so all parts start as stale.
        arrays = std::move(*contents);
        arrays.attributes.assign(nf, 0);
        staleVertices = staleIndices = staleAttributes = true;
    } else {
        HRESULT hr = ReadMesh(mesh, arrays);
        if (FAILED(hr)) {
            mesh->Release();
            return hr;
        }
    }
    // 1. Attribute ids from the subsets.
    if (subsets) {
        arrays.attributes = BucketFaceAttributes(nf, subsets, subsetCount, firstSubset);
        staleAttributes = true;
    }
    // 2. Adjacency: the one the slot already holds, or faces meeting at opposite edges by position.
    if (adjacencySlot && *adjacencySlot) {
        // Three 4-byte neighbour indices per face: 100 faces need 1200 bytes. A shorter buffer is
        // not read.
        if ((*adjacencySlot)->GetBufferSize() >= size_t(nf) * 12) {
            const uint32_t* a = static_cast<const uint32_t*>((*adjacencySlot)->GetBufferPointer());
            arrays.adjacency.assign(a, a + size_t(nf) * 3);
        }
    } else if (adjacencySlot) {
        ID3DXBuffer* buffer = nullptr;
        // Without a buffer no adjacency is computed and the work goes on. The new buffer gets its
        // contents near the end, after sorting.
        if (SUCCEEDED(D3DXCreateBuffer(nf * 12, &buffer))) {
            arrays.adjacency = PositionAdjacency(arrays);
            *adjacencySlot = buffer;
        }
    }
    // Normals (step 4) are computed here already, so that the mesh is written once: cleaning that leaves
    // the mesh as it is does not change them, and a cleaned mesh gets them computed again.
    const bool ownNormals = computeNormals && mesh->GetFVF() == kModelFVF;
    // Vertices of another format are left for D3DXComputeNormals, which runs on the stored mesh.
    if (ownNormals) {
        ComputeAngleWeightedNormals(arrays);
        staleVertices = true;
    }
    // 3. Cleaning (back-facing and bow-tie vertices) of the mesh as the arrays hold it.
    if (!arrays.adjacency.empty() &&
        SUCCEEDED(WriteMesh(mesh, arrays, staleVertices, staleIndices, staleAttributes))) {
        // Mesh and arrays now agree, and they still do after a successful cleaning, which reads
        // the arrays back from the cleaned mesh.
        staleVertices = staleIndices = staleAttributes = false;
        if (CleanMesh(mesh, arrays) && ownNormals) {
            ComputeAngleWeightedNormals(arrays);
            staleVertices = true;
        }
    }
    // 5. The engine's own attribute sort and compaction.
    std::vector<AttributeRangeStruct_TYP> ranges;
    // This test must come before the sort, which leaves no trace of whether the faces were out of
    // order.
    if (!std::is_sorted(arrays.attributes.begin(), arrays.attributes.end()))
        staleIndices = staleAttributes = true;
    if (!SortMeshByAttribute(arrays, optimise, ranges)) {
        mesh->Release();
        return E_FAIL;
    }
    HRESULT hr = StoreArrays(mesh, arrays, staleVertices, staleIndices, staleAttributes);
    if (FAILED(hr)) {
        mesh->Release();
        return hr;
    }
    if (computeNormals && !ownNormals)
        D3DXComputeNormals(mesh, nullptr);
    // Cleaning may have changed the adjacency, so the caller's buffer gets the final one, provided
    // it is complete for nf faces.
    if (adjacencySlot && *adjacencySlot && arrays.adjacency.size() == size_t(nf) * 3)
        std::memcpy((*adjacencySlot)->GetBufferPointer(), arrays.adjacency.data(), size_t(nf) * 12);
    static_assert(sizeof(D3DXATTRIBUTERANGE) == sizeof(AttributeRangeStruct_TYP), "attribute range layout");
    // Set only now, because StoreArrays may have put a new mesh in place of the old one.
    mesh->SetAttributeTable(reinterpret_cast<const D3DXATTRIBUTERANGE*>(ranges.data()), DWORD(ranges.size()));
    // 6. The bucket object.
    *out = new (std::nothrow) ZMXMesh_(model, mesh, subsets ? subsetCount : 0, firstSubset, &ranges);
    if (!*out) {
        mesh->Release();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace ZTX
