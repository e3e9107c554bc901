// Models from meshes made elsewhere: a decoded geometry container and a DirectX .x file in memory.

#include <d3dx9.h>

#include <cstring>

#include "engine/core/resource_manager.h"
#include "engine/render/texture.h"
#include "engine/scene/model.h"
#include "engine/scene/model_device.h"
#include "engine/scene/model_device_data.h"
#include "engine/scene/subset_materials.h"
#include "engine/scene/zmx_mesh.h"
#include "formats/geometry/geometry_records.h"

namespace ZTX {

namespace {

constexpr uint32_t kMaxImportedSubsets = 1u << 20;

// One device mesh from a decoded part; null when the part's arrays do not agree.
ID3DXMesh* MeshFromPart(const vi::geom::DecodedMeshPart& part, IDirect3DDevice9* device) {
    const size_t faces = part.face_count();
    if (faces == 0 || part.vertex_count == 0 || part.indices.size() != faces * 3 ||
        part.vertex_stride != D3DXGetFVFVertexSize(part.fvf) ||
        part.vertices.size() != size_t(part.vertex_count) * part.vertex_stride)
        return nullptr;
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXCreateMeshFVF(DWORD(faces), part.vertex_count, D3DXMESH_MANAGED, part.fvf, device, &mesh)))
        return nullptr;
    void* p = nullptr;
    DWORD* a = nullptr;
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
        std::memcpy(a, part.attributes.data(), faces * sizeof(uint32_t));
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
    ID3DXMesh* clone = nullptr;
    HRESULT hr = mesh->CloneMeshFVF(D3DXMESH_MANAGED, kModelFVF, device, &clone);
    mesh->Release();
    return SUCCEEDED(hr) ? clone : nullptr;
}

} // namespace

Model_::Model_(uint8_t skipSmoothing, const vi::geom::GeometryContainer& c, Animation_* anim,
               LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    if (result)
        *result = E_FAIL;
    IDirect3DDevice9* device = PrimaryModelDevice();
    if (item)
        AttachPartToItem(item, this);
    if (!device || c.parts.empty() || c.subset_count > kMaxImportedSubsets)
        return;
    vertexSize = kModelVertexSize;
    vertexFormat = kModelFVF;
    std::memcpy(containerFlags, c.flag_bytes, sizeof(containerFlags));
    containerFloat = c.model_value;
    containerByte = c.flag_byte;
    subsetCount = c.subset_count;
    subsets = new SubsetStruct_TYP[subsetCount ? subsetCount : 1];
    for (uint32_t i = 0; i < subsetCount; ++i) {
        subsets[i] = MakeEmptySubset();
        subsets[i].materialSlot = i;
    }
    bucketCount = uint32_t(c.parts.size());
    adjacency = new ID3DXBuffer*[bucketCount]();
    std::vector<ZMXMesh_*> meshes(bucketCount, nullptr);
    uint32_t first = 0;
    for (uint32_t b = 0; b < bucketCount; ++b) {
        const auto& part = c.parts[b];
        ID3DXMesh* mesh = MeshFromPart(part, device);
        if (mesh)
            mesh = To212(mesh, device);
        if (!mesh || FAILED(FinishBucketMesh(this, mesh, &adjacency[b], !part.carries_normals, nullptr, 0,
                                             first, &meshes[b], true))) {
            for (ZMXMesh_*& m : meshes)
                delete m;
            ReleaseBuild();
            return;
        }
        for (const auto& r : meshes[b]->attributeTable) {
            if (r.AttribId >= subsetCount)
                continue;
            SubsetStruct_TYP& s = subsets[r.AttribId];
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
        if (lightPoints)
            std::memcpy(lightPoints, c.light_points.data(), lightPointCount * sizeof(LightPointStruct_TYP));
        else
            lightPointCount = 0;
    }
    SetAnimation(anim);
    SetPrimaryData(new DeviceSpecificModelData_(device, this, std::move(meshes)));
    ComputeBounds();
    built = true;
    if (result)
        *result = S_OK;
    if (item)
        CallLoadHook(item, this);
    if (!skipSmoothing)
        SmoothNormals(c.crease_angle, nullptr);
}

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
    adjacency = new ID3DXBuffer*[1]();
    HRESULT hr = device && bytes
                     ? D3DXLoadMeshFromXInMemory(bytes, size, D3DXMESH_MANAGED, device, &adjacency[0],
                                                 &materials, nullptr, &materialCount, &mesh)
                     : E_FAIL;
    if (item)
        AttachPartToItem(item, this);
    auto fail = [&](HRESULT error) {
        if (materials)
            materials->Release();
        ReleaseBuild();
        if (result)
            *result = error;
    };
    if (FAILED(hr)) {
        fail(hr);
        return;
    }
    vertexSize = kModelVertexSize;
    vertexFormat = kModelFVF;
    const bool hadNormals = (mesh->GetFVF() & D3DFVF_NORMAL) != 0;
    mesh = To212(mesh, device);
    if (!mesh) {
        fail(E_FAIL);
        return;
    }
    if (!hadNormals)
        D3DXComputeNormals(mesh, nullptr);
    std::vector<ZMXMesh_*> meshes(1, nullptr);
    hr = FinishBucketMesh(this, mesh, &adjacency[0], false, nullptr, 0, 0, &meshes[0], true);
    if (FAILED(hr)) {
        fail(hr);
        return;
    }
    const D3DXMATERIAL* records =
        materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
    if (materialCount && records) {
        subsetCount = materialCount;
        subsets = new SubsetStruct_TYP[subsetCount];
        for (uint32_t i = 0; i < subsetCount; ++i) {
            subsets[i] = MakeEmptySubset();
            subsets[i].materialSlot = i;
            subsets[i].animationNodeId = int32_t(i);
        }
        for (const auto& r : meshes[0]->attributeTable) {
            if (r.AttribId >= materialCount)
                continue; // a face whose material index has no record
            SubsetStruct_TYP& s = subsets[r.AttribId];
            s.firstFace = r.FaceStart;
            s.faceCount = r.FaceCount;
        }
        for (uint32_t i = 0; i < subsetCount; ++i) {
            Texture_* texture = nullptr;
            if (records[i].pTextureFilename && records[i].pTextureFilename[0])
                LoadTexture(records[i].pTextureFilename, nullptr, &texture);
            subsets[i].material = CreateXFileMaterial(records[i].MatD3D, texture);
            if (texture)
                ReleaseTexture(&texture);
        }
    }
    materials->Release();
    SetPrimaryData(new DeviceSpecificModelData_(device, this, std::move(meshes)));
    ComputeBounds();
    built = true;
    if (result)
        *result = S_OK;
    if (item)
        CallLoadHook(item, this);
}

bool Model_::SmoothNormals(float angle, Model_** out) {
    // Only the in-place form exists, and the rebuild is not done yet: the model stays as it is.
    (void)out;
    return angle == 0.0f;
}

} // namespace ZTX
