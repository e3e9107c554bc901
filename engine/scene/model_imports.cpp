// Models from meshes made elsewhere: a decoded geometry container and a DirectX .x file in memory.

#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "engine/core/resource_manager.h"
#include "engine/render/texture.h"
#include "engine/scene/model.h"
#include "engine/scene/model_device.h"
#include "engine/scene/model_device_data.h"
#include "engine/scene/subset_materials.h"
#include "engine/scene/zmx_mesh.h"
#include "formats/geometry/geometry_container.h"
#include "formats/geometry/geometry_records.h"

namespace ZTX {

namespace {

// Bounds subset and part counts before they size arrays: 1u << 20 is 1,048,576. The container
// build refuses a larger count, while the .x constructor clamps its material count to it.
constexpr uint32_t kMaxImportedSubsets = 1u << 20;
constexpr size_t kMaxPartFaces = vi::geom::kMaxMeshPartFaces; // the decoder stops there

// One device mesh from a decoded part; null when the part's arrays do not agree or an index lies outside its
// vertices. Attribute ids at or above the subset count all become the subset count (faces no subset draws).
ID3DXMesh* MeshFromPart(const vi::geom::DecodedMeshPart& part, uint32_t subsetCount,
                        IDirect3DDevice9* device) {
    const size_t faces = part.face_count();
    // These checks make the raw copies below fit their buffers exactly. Two faces need 6 indices,
    // and 4 vertices with a 32-byte stride need 128 bytes of vertex data, with that stride also
    // being what the FVF code implies.
    if (faces == 0 || faces > kMaxPartFaces || part.vertex_count == 0 || part.vertex_count > 0xFFFFu ||
        part.indices.size() != faces * 3 || part.vertex_stride == 0 ||
        part.vertex_stride != D3DXGetFVFVertexSize(part.fvf) ||
        part.vertices.size() != size_t(part.vertex_count) * part.vertex_stride)
        return nullptr;
    // With 4 vertices the valid indices are 0 to 3, so an index equal to the count is already
    // refused.
    for (uint16_t index : part.indices)
        if (index >= part.vertex_count)
            return nullptr;
    ID3DXMesh* mesh = nullptr;
    // Without the 32-bit option the mesh has 16-bit indices, which is what the uint16_t copy into
    // the index buffer relies on.
    if (FAILED(D3DXCreateMeshFVF(DWORD(faces), part.vertex_count, D3DXMESH_MANAGED, part.fvf, device, &mesh)))
        return nullptr;
    void* p = nullptr;
    DWORD* a = nullptr;
    // ok chains the three locks: each is tried only after the previous buffer was filled and
    // unlocked. A failure therefore leaves nothing locked, and releasing the mesh is the whole
    // cleanup.
    bool ok = SUCCEEDED(mesh->LockVertexBuffer(0, &p));
    if (ok) {
        std::memcpy(p, part.vertices.data(), part.vertices.size());
        mesh->UnlockVertexBuffer();
        ok = SUCCEEDED(mesh->LockIndexBuffer(0, &p));
    }
    if (ok) {
        std::memcpy(p, part.indices.data(), part.indices.size() * sizeof(uint16_t));
        mesh->UnlockIndexBuffer();
        ok = SUCCEEDED(mesh->LockAttributeBuffer(0, &a));
    }
    if (ok) {
        // With three subsets, attribute 2 stays 2 and attribute 7 becomes 3, an id that the range
        // loop in BuildFromContainer skips.
        for (size_t f = 0; f < faces; ++f)
            a[f] = std::min(part.attributes[f], subsetCount);
        mesh->UnlockAttributeBuffer();
        return mesh;
    }
    mesh->Release();
    return nullptr;
}

// The mesh in format 0x212 (the same mesh when it has it already); null on failure (the mesh is released).
ID3DXMesh* To212(ID3DXMesh* mesh, IDirect3DDevice9* device) {
    if (mesh->GetFVF() == kModelFVF)
        return mesh;
    // The source reference is dropped whether or not cloning worked, so callers must replace their
    // pointer with the result and not touch the old mesh again.
    ID3DXMesh* clone = nullptr;
    HRESULT hr = mesh->CloneMeshFVF(D3DXMESH_MANAGED, kModelFVF, device, &clone);
    mesh->Release();
    return SUCCEEDED(hr) ? clone : nullptr;
}

} // namespace

Model_::Model_(uint8_t skipSmoothing, uint32_t maxVersion, const void* bytes, uint32_t size, Animation_* anim,
               LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    vi::geom::GeometryContainer c;
    const int32_t read =
        bytes ? vi::geom::ReadGeometryContainer(maxVersion, static_cast<const uint8_t*>(bytes), size, c)
              : vi::geom::kGeomInvalidArg;
    // A null buffer or failed read never reaches BuildFromContainer, but the model is still
    // attached to its item. The reader's code is passed on as the result.
    if (read != vi::geom::kGeomOk) {
        if (item)
            AttachPartToItem(item, this);
        if (result)
            *result = HRESULT(read);
        return;
    }
    BuildFromContainer(skipSmoothing, c, anim, item, result);
}

// Takes a container that is already decoded and goes through the same build as the constructor
// above, without the reading step.
Model_::Model_(uint8_t skipSmoothing, const vi::geom::GeometryContainer& c, Animation_* anim,
               LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    BuildFromContainer(skipSmoothing, c, anim, item, result);
}

void Model_::BuildFromContainer(uint8_t skipSmoothing, const vi::geom::GeometryContainer& c, Animation_* anim,
                                LoadedItemStruct_TYP* item, HRESULT* result) {
    // Failure is the preset answer, so the early returns below need not set it. It changes to S_OK
    // only once the model is built.
    if (result)
        *result = E_FAIL;
    IDirect3DDevice9* device = PrimaryModelDevice();
    // Attaching comes before the first possible return, so a model whose build fails still belongs
    // to its item.
    if (item)
        AttachPartToItem(item, this);
    if (!device || c.subset_count > kMaxImportedSubsets || c.parts.size() > kMaxImportedSubsets)
        return;
    vertexSize = kModelVertexSize;
    vertexFormat = kModelFVF;
    std::memcpy(containerFlags, c.flag_bytes, sizeof(containerFlags));
    containerFloat = c.model_value;
    containerByte = c.flag_byte;
    subsetCount = c.subset_count;
    subsets = new (std::nothrow) SubsetStruct_TYP[subsetCount ? subsetCount : 1];
    bucketCount = uint32_t(c.parts.size());
    // The trailing () nulls every entry, so after a failure partway through, the buckets not
    // reached hold null and not garbage.
    adjacency = new (std::nothrow) ID3DXBuffer*[bucketCount ? bucketCount : 1]();
    if (!subsets || !adjacency) {
        ReleaseBuild();
        return;
    }
    // Each subset starts empty with its own index as material slot. A subset that no attribute
    // range names keeps this state.
    for (uint32_t i = 0; i < subsetCount; ++i) {
        subsets[i] = MakeEmptySubset();
        subsets[i].materialSlot = i;
    }
    // Runs parallel to adjacency, one entry a bucket. This function owns the meshes until
    // DeviceSpecificModelData_ has been created with them.
    std::vector<ZMXMesh_*> meshes(bucketCount, nullptr);
    // Counts the attribute ranges of the buckets already done. If the first two buckets have 2 and
    // 3 ranges, the buckets are finished with 0, 2 and then 5.
    uint32_t first = 0;
    for (uint32_t b = 0; b < bucketCount; ++b) {
        const auto& part = c.parts[b];
        ID3DXMesh* mesh = MeshFromPart(part, subsetCount, device);
        if (mesh)
            mesh = To212(mesh, device);
        if (!mesh || FAILED(FinishBucketMesh(this, mesh, &adjacency[b], !part.carries_normals, nullptr, 0,
                                             first, &meshes[b], true))) {
            // Entries from this bucket on may still be null, which delete accepts.
            for (ZMXMesh_*& m : meshes)
                delete m;
            ReleaseBuild();
            return;
        }
        // The finished mesh's attribute table, not the part's own face order, gives each subset
        // its bucket and face range, so this must follow FinishBucketMesh.
        for (const auto& r : meshes[b]->attributeTable) {
            if (r.AttribId >= subsetCount)
                continue;
            SubsetStruct_TYP& s = subsets[r.AttribId];
            // The container may carry fewer records than subsets; the remaining subsets keep the
            // values from MakeEmptySubset.
            if (r.AttribId < c.subset_records.size()) {
                s.animationNodeId = c.subset_records[r.AttribId].a;
                s.containerWords[0] = c.subset_records[r.AttribId].b;
                s.containerWords[1] = c.subset_records[r.AttribId].c;
            }
            s.bucket = b;
            s.firstFace = r.FaceStart;
            s.faceCount = r.FaceCount;
        }
        first += uint32_t(meshes[b]->attributeTable.size());
    }
    if (!c.light_points.empty()) {
        lightPointCount = uint32_t(c.light_points.size());
        lightPoints =
            static_cast<LightPointStruct_TYP*>(std::malloc(lightPointCount * sizeof(LightPointStruct_TYP)));
        // When the allocation fails the count goes back to 0, so it never promises light points
        // that are not there. The build carries on without them.
        if (lightPoints)
            std::memcpy(lightPoints, c.light_points.data(), lightPointCount * sizeof(LightPointStruct_TYP));
        else
            lightPointCount = 0;
    }
    SetAnimation(anim);
    auto* data = new (std::nothrow) DeviceSpecificModelData_(device, this, meshes);
    // Only when this allocation fails are the bucket meshes still this function's to delete.
    if (!data) {
        for (ZMXMesh_*& m : meshes)
            delete m;
        ReleaseBuild();
        return;
    }
    SetPrimaryData(data);
    ComputeBounds();
    built = true;
    if (result)
        *result = S_OK;
    // The hook runs once the model is marked built and before any smoothing, so it sees the
    // normals as imported. Smoothing that fails but leaves built set still reports S_OK.
    if (item)
        CallLoadHook(item, this);
    // A rebuild that failed twice leaves no meshes: then the model is reported as failed.
    if (!skipSmoothing && !SmoothNormals(c.crease_angle, nullptr) && !built && result)
        *result = E_FAIL;
}

// Builds a single-bucket model from .x data: load, convert to the model format, finish the mesh,
// then make one subset for each material record.
Model_::Model_(const void* bytes, uint32_t size, LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    if (result)
        *result = E_FAIL;
    IDirect3DDevice9* device = PrimaryModelDevice();
    ID3DXBuffer* materials = nullptr;
    ID3DXMesh* mesh = nullptr;
    DWORD materialCount = 0;
    bucketCount = 1;
    adjacency = new (std::nothrow) ID3DXBuffer*[1]();
    if (!adjacency) {
        // Keeps the bucket count in step with the adjacency array, which does not exist here.
        bucketCount = 0;
        if (item)
            AttachPartToItem(item, this);
        return;
    }
    HRESULT hr = device && bytes
                     ? D3DXLoadMeshFromXInMemory(bytes, size, D3DXMESH_MANAGED, device, &adjacency[0],
                                                 &materials, nullptr, &materialCount, &mesh)
                     : E_FAIL;
    if (item)
        AttachPartToItem(item, this);
    // Shared exit for failures after loading. It does not touch the mesh, so callers deal with
    // that themselves before calling it.
    auto fail = [&](HRESULT error) {
        if (materials)
            materials->Release();
        ReleaseBuild();
        if (result)
            *result = error;
    };
    if (FAILED(hr) || !mesh) {
        fail(FAILED(hr) ? hr : E_FAIL);
        return;
    }
    vertexSize = kModelVertexSize;
    vertexFormat = kModelFVF;
    // Must be asked before the conversion: format 0x212 includes a normal, so afterwards the flag
    // would be set for every mesh.
    const bool hadNormals = (mesh->GetFVF() & D3DFVF_NORMAL) != 0;
    mesh = To212(mesh, device);
    if (!mesh) {
        fail(E_FAIL);
        return;
    }
    if (!hadNormals)
        D3DXComputeNormals(mesh, nullptr);
    std::vector<ZMXMesh_*> meshes(1, nullptr);
    // The container build passes its missing-normals flag where false stands here; by now this
    // mesh has its normals, loaded or computed above.
    hr = FinishBucketMesh(this, mesh, &adjacency[0], false, nullptr, 0, 0, &meshes[0], true);
    if (FAILED(hr)) {
        fail(hr);
        return;
    }
    // The records and the texture names they point to live inside the materials buffer, so it may
    // be released only after the subset loop.
    const D3DXMATERIAL* records =
        materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
    // Only as many subsets as the material buffer holds records.
    if (!records)
        materialCount = 0;
    else
        materialCount = std::min<DWORD>(
            {materialCount, DWORD(materials->GetBufferSize() / sizeof(D3DXMATERIAL)), kMaxImportedSubsets});
    // Without material records the model keeps its mesh but has no subsets.
    if (materialCount) {
        subsets = new (std::nothrow) SubsetStruct_TYP[materialCount];
        subsetCount = subsets ? materialCount : 0;
        if (!subsets) {
            delete meshes[0];
            fail(E_OUTOFMEMORY);
            return;
        }
        // A subset of a material without faces has neither slot nor material.
        for (uint32_t i = 0; i < subsetCount; ++i) {
            subsets[i] = MakeEmptySubset();
            subsets[i].materialSlot = kNoMaterialSlot;
        }
        // Attribute ids are material indices here. With three materials and faces only for 0 and
        // 2, subset 1 keeps kNoMaterialSlot and a null material.
        for (const auto& r : meshes[0]->attributeTable) {
            if (r.AttribId >= materialCount || r.FaceCount == 0)
                continue; // a face whose material index has no record
            const uint32_t i = r.AttribId;
            SubsetStruct_TYP& s = subsets[i];
            s.firstFace = r.FaceStart;
            s.faceCount = r.FaceCount;
            s.materialSlot = i;
            s.animationNodeId = int32_t(i);
            // Stays null when the record names no file, and the material is then made without a
            // texture. The local reference is dropped afterwards, so a material that keeps the
            // texture needs a reference of its own.
            Texture_* texture = nullptr;
            if (records[i].pTextureFilename && records[i].pTextureFilename[0])
                LoadTexture(records[i].pTextureFilename, nullptr, &texture);
            s.material = CreateXFileMaterial(records[i].MatD3D, texture);
            if (texture)
                ReleaseTexture(&texture);
        }
    }
    if (materials)
        materials->Release();
    // Cleared because the fail call below would otherwise release the buffer a second time.
    materials = nullptr;
    auto* data = new (std::nothrow) DeviceSpecificModelData_(device, this, meshes);
    if (!data) {
        delete meshes[0];
        fail(E_OUTOFMEMORY);
        return;
    }
    SetPrimaryData(data);
    ComputeBounds();
    built = true;
    if (result)
        *result = S_OK;
    if (item)
        CallLoadHook(item, this);
}

} // namespace ZTX
