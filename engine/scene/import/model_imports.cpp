// Models from meshes made elsewhere: a decoded geometry container, and a DirectX .x file in memory read by
// the engine's own reader and built like the array constructor's models.

#include <d3dx9.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/core/com_ref.h"
#include "engine/core/resource_manager.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_device.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/subset_materials.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/geometry/geometry_container.h"
#include "formats/geometry/geometry_records.h"
#include "formats/xfile/xfile_reader.h"

namespace ZTX {

namespace {

// Turns decoded geometry containers and parsed .x files into models. Containers go through
// BuildFromContainer, which makes one device mesh per part, fills the subset table from the
// meshes' attribute tables and hands the meshes to the device data. An .x file goes through
// BuildFromXMesh, which groups the faces by material and leaves the mesh building to
// BuildFromArrays. Each constructor calls Reset before anything else and turns running out of
// memory into a failed result, so callers learn the outcome from result and the built flag.
constexpr uint32_t kMaxImportedSubsets = 1u << 20;
constexpr size_t kMaxPartFaces = vi::geometry::kMaxMeshPartFaces; // the decoder stops there

// One device mesh from a decoded part; null when the part's arrays do not agree or an index lies outside its
// vertices. Attribute ids at or above the subset count all become the subset count (faces no subset draws).
ID3DXMesh* MeshFromPart(const vi::geometry::DecodedMeshPart& part, uint32_t subsetCount,
                        IDirect3DDevice9* device) {
    const size_t faces = part.face_count();
    // The vertex limit goes with the 16-bit indices copied below. The vertex bytes are copied in
    // one block, so the stride must be the size D3DX computes for the format and the total must
    // match: 100 vertices of stride 32 are exactly 3200 bytes.
    if (faces == 0 || faces > kMaxPartFaces || part.vertex_count == 0 || part.vertex_count > 0xFFFFu ||
        part.indices.size() != faces * 3 || part.vertex_stride == 0 ||
        part.vertex_stride != D3DXGetFVFVertexSize(part.fvf) ||
        part.vertices.size() != size_t(part.vertex_count) * part.vertex_stride)
        return nullptr;
    // An index equal to the vertex count is already one past the end: 100 vertices allow 0 to 99.
    for (uint16_t index : part.indices)
        if (index >= part.vertex_count)
            return nullptr;
    ComRef<ID3DXMesh> mesh;
    if (FAILED(D3DXCreateMeshFVF(DWORD(faces), part.vertex_count, D3DXMESH_MANAGED, part.fvf, device,
                                 mesh.Out())))
        return nullptr;
    {
        MeshLock lock(mesh.Get(), MeshBuffer::vertices, 0);
        if (!lock.Ok())
            return nullptr;
        std::memcpy(lock.Data(), part.vertices.data(), part.vertices.size());
    }
    {
        MeshLock lock(mesh.Get(), MeshBuffer::indices, 0);
        if (!lock.Ok())
            return nullptr;
        std::memcpy(lock.Data(), part.indices.data(), part.indices.size() * sizeof(uint16_t));
    }
    MeshLock lock(mesh.Get(), MeshBuffer::attributes, 0);
    if (!lock.Ok())
        return nullptr;
    DWORD* a = lock.Data<DWORD>();
    // With 3 subsets an attribute of 7 becomes 3, an id that BuildFromContainer skips when it
    // fills the subset table.
    for (size_t f = 0; f < faces; ++f)
        a[f] = std::min(part.attributes[f], subsetCount);
    // This lock lives to the end of the function, unlike the two in blocks above, so it is undone
    // by hand before the mesh is given to the caller.
    lock.Unlock();
    return mesh.Detach();
}

// The mesh in format 0x212 (the same mesh when it has it already); null on failure (the mesh is released).
ID3DXMesh* To212(ID3DXMesh* mesh, IDirect3DDevice9* device) {
    if (mesh->GetFVF() == kModelFVF)
        return mesh;
    ID3DXMesh* clone = nullptr;
    HRESULT hr = mesh->CloneMeshFVF(D3DXMESH_MANAGED, kModelFVF, device, &clone);
    // Released on success too, since the clone takes its place. The caller must go on with the
    // returned pointer alone.
    mesh->Release();
    return SUCCEEDED(hr) ? clone : nullptr;
}

} // namespace

Model_::Model_(uint8_t skipSmoothing, uint32_t maxVersion, const void* bytes, uint32_t size, Animation_* anim,
               LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    try {
        vi::geometry::GeometryContainer c;
        const int32_t read =
            bytes
                ? vi::geometry::ReadGeometryContainer(maxVersion, static_cast<const uint8_t*>(bytes), size, c)
                : vi::geometry::kGeomInvalidArg;
        // BuildFromContainer is not reached on this path, so the model is attached to its item
        // here, and the decoder's own status goes out as the result. Null bytes end here as well,
        // as an invalid argument.
        if (read != vi::geometry::kGeomOk) {
            if (item)
                AttachPartToItem(item, this);
            if (result)
                *result = HRESULT(read);
            return;
        }
        BuildFromContainer(skipSmoothing, c, anim, item, result);
    } catch (const std::bad_alloc&) {
        // The empty model stays on its item and reports the failure.
        EndBuildOutOfMemory(result);
        // BuildFromContainer may have attached the model before memory ran out; the test keeps it
        // from being attached a second time.
        if (item && item->part != this)
            AttachPartToItem(item, this);
    }
}

// Builds from a container that the caller has already decoded. The container is only read, and no
// decoder status is involved, so result comes from the build alone.
Model_::Model_(uint8_t skipSmoothing, const vi::geometry::GeometryContainer& c, Animation_* anim,
               LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    try {
        BuildFromContainer(skipSmoothing, c, anim, item, result);
    } catch (const std::bad_alloc&) {
        // The empty model stays on its item and reports the failure.
        EndBuildOutOfMemory(result);
        if (item && item->part != this)
            AttachPartToItem(item, this);
    }
}

void Model_::BuildFromContainer(uint8_t skipSmoothing, const vi::geometry::GeometryContainer& c,
                                Animation_* anim, LoadedItemStruct_TYP* item, HRESULT* result) {
    // Failure is stored first, so the early returns below need not set it. S_OK replaces it once
    // the device data is in place.
    if (result)
        *result = E_FAIL;
    IDirect3DDevice9* device = PrimaryModelDevice();
    // Attached ahead of the first check that can fail, so the item has its model even when there
    // is no device.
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
    // A count of 0 still allocates one element, and the nothrow form makes null mean an allocation
    // failure, which is tested for both arrays together below.
    subsets = new (std::nothrow) SubsetStruct_TYP[subsetCount ? subsetCount : 1](); // no material yet
    bucketCount = uint32_t(c.parts.size());
    adjacency = new (std::nothrow) ID3DXBuffer*[bucketCount ? bucketCount : 1]();
    if (!subsets || !adjacency) {
        ReleaseBuild();
        return;
    }
    // Subset 5 starts with material slot 5, and so on; the material itself stays empty.
    for (uint32_t i = 0; i < subsetCount; ++i) {
        subsets[i] = MakeEmptySubset();
        subsets[i].materialSlot = i;
    }
    // The vector throws when memory runs out, unlike the two arrays above; the handlers in the
    // constructors take that case.
    std::vector<ZMXMesh_*> meshes(bucketCount, nullptr);
    BucketsOfBuild pending(meshes);
    uint32_t first = 0;
    for (uint32_t b = 0; b < bucketCount; ++b) {
        const auto& part = c.parts[b];
        ID3DXMesh* mesh = MeshFromPart(part, subsetCount, device);
        if (mesh)
            mesh = To212(mesh, device);
        if (!mesh || FAILED(FinishBucketMesh(this, mesh, &adjacency[b], !part.carries_normals, nullptr, 0,
                                             first, &meshes[b], true))) {
            // One bad part fails the whole model, so the meshes finished before it go too. The
            // exchange empties each slot before its mesh is deleted, which leaves no dangling
            // pointer in the vector.
            for (ZMXMesh_*& m : meshes)
                delete std::exchange(m, nullptr);
            ReleaseBuild();
            return;
        }
        for (const auto& r : meshes[b]->attributeTable) {
            // These are the faces that MeshFromPart moved to the id subsetCount. They have no
            // entry in subsets, so indexing with the id would run past the array.
            if (r.AttribId >= subsetCount)
                continue;
            SubsetStruct_TYP& s = subsets[r.AttribId];
            // The container may hold fewer records than subsets; a subset without one keeps what
            // MakeEmptySubset gave it.
            if (r.AttribId < c.subset_records.size()) {
                s.animationNodeId = c.subset_records[r.AttribId].a;
                s.containerWords[0] = c.subset_records[r.AttribId].b;
                s.containerWords[1] = c.subset_records[r.AttribId].c;
            }
            // The face range counts within the mesh of this bucket, not across the whole model, so
            // it means nothing without the bucket number.
            s.bucket = b;
            s.firstFace = r.FaceStart;
            s.faceCount = r.FaceCount;
        }
        // A running total of attribute table entries: if the first two buckets have 3 and 2
        // entries, the first three buckets are given 0, 3 and 5.
        first += uint32_t(meshes[b]->attributeTable.size());
    }
    if (!c.light_points.empty()) {
        lightPointCount = uint32_t(c.light_points.size());
        // Light points are optional: when this allocation fails the count goes back to 0 and the
        // build goes on without them. The raw copy relies on the decoder's records having the same
        // layout as LightPointStruct_TYP.
        lightPoints =
            static_cast<LightPointStruct_TYP*>(std::malloc(lightPointCount * sizeof(LightPointStruct_TYP)));
        if (lightPoints)
            std::memcpy(lightPoints, c.light_points.data(), lightPointCount * sizeof(LightPointStruct_TYP));
        else
            lightPointCount = 0;
    }
    SetAnimation(anim);
    auto* data = new (std::nothrow) DeviceSpecificModelData_(device, this, meshes);
    if (!data) {
        // Without device data nothing has taken over the meshes, so they are deleted here before
        // the rest of the build is released.
        for (ZMXMesh_*& m : meshes)
            delete std::exchange(m, nullptr);
        ReleaseBuild();
        return;
    }
    SetPrimaryData(data);
    meshes.clear(); // the device data holds them now
    ComputeBounds();
    // Set before the load hook and the smoothing: the hook receives a finished model, and the
    // failure test at the end reads this flag after SmoothNormals may have changed it.
    built = true;
    if (result)
        *result = S_OK;
    if (item)
        CallLoadHook(item, this);
    // A rebuild that failed twice leaves no meshes: then the model is reported as failed.
    if (!skipSmoothing && !SmoothNormals(c.crease_angle, nullptr) && !built && result)
        *result = E_FAIL;
}

Model_::Model_(const void* bytes, uint32_t size, LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    if (result)
        *result = E_FAIL;
    try {
        vi::xfile::XMesh x;
        const vi::xfile::XStatus read =
            bytes ? vi::xfile::ReadXFile(static_cast<const uint8_t*>(bytes), size, x)
                  : vi::xfile::XStatus::kNotXFile;
        // The reader's failures shrink to two codes: a file that is too large counts as out of
        // memory, and the others, null bytes included, as E_FAIL.
        if (read == vi::xfile::XStatus::kOk)
            BuildFromXMesh(x, result);
        else if (result)
            *result = read == vi::xfile::XStatus::kTooLarge ? E_OUTOFMEMORY : E_FAIL;
    } catch (const std::bad_alloc&) {
        EndBuildOutOfMemory(result);
    }
    // Attaching comes after the build whatever its outcome, so a failed model is still found on
    // its item. The load hook runs just for a built one.
    if (item) {
        AttachPartToItem(item, this);
        if (built)
            CallLoadHook(item, this);
    }
}

void Model_::BuildFromXMesh(const vi::xfile::XMesh& x, HRESULT* result) {
    const uint32_t materialCount = uint32_t(x.materials.size());
    const uint32_t faceCount = x.TriangleCount();
    // Returning here leaves result as it is, so the E_FAIL stored by the constructor stands.
    if (materialCount == 0 || materialCount > kMaxImportedSubsets || x.vertices.size() > UINT32_MAX)
        return;
    // One subset a material record, its faces in a run of their own (stable, so each keeps the file's face
    // order); the array build makes buckets of at most 65280 vertices and faces out of them.
    std::vector<uint32_t> first(size_t(materialCount) + 1, 0);
    // A counting sort. Counts are kept one place up so that the running sum turns them into start
    // positions. Attributes 1, 0, 1, 1 with two materials count to 0, 1, 3 and sum to 0, 1, 4:
    // material 0 starts at face 0, material 1 at face 1, and the last entry is the face total.
    for (uint32_t a : x.attributes)
        ++first[size_t(a) + 1];
    for (uint32_t s = 0; s < materialCount; ++s)
        first[s + 1] += first[s];
    std::vector<uint32_t> faces(size_t(faceCount) * 3);
    {
        // The next free place of each material, advanced as faces are placed. It is a copy because
        // first is needed unchanged for the subset ranges below. With attributes 1, 0, 1, 1 the
        // file's faces land at 1, 0, 2 and 3. The 12 bytes copied are one face's three 32-bit
        // indices.
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (uint32_t f = 0; f < faceCount; ++f)
            std::memcpy(&faces[size_t(fill[x.attributes[f]]++) * 3], &x.indices[size_t(f) * 3], 12);
    }
    std::vector<ModelVertexStruct_TYP> vertices(x.vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) {
        const vi::xfile::XVertex& in = x.vertices[v];
        std::memcpy(vertices[v].position, in.position, sizeof(in.position));
        vertices[v].u = in.uv[0];
        vertices[v].v = in.uv[1];
        std::memcpy(vertices[v].normal, in.normal, sizeof(in.normal));
    }
    std::vector<SubsetStruct_TYP> list(materialCount);
    // The build takes references of its own; the list's go however the build ends.
    struct ListReferences {
        std::vector<SubsetStruct_TYP>& list;
        // As a destructor this also runs when a later step throws, so materials created up to that
        // point are not leaked.
        ~ListReferences() {
            for (SubsetStruct_TYP& sub : list)
                ReleaseMaterial(sub.material);
        }
    } listReferences{list};
    for (uint32_t s = 0; s < materialCount; ++s) {
        SubsetStruct_TYP& sub = list[s] = MakeEmptySubset();
        sub.firstFace = first[s];
        // A run ends where the next begins: starts of 0, 1, 4 give material 1 three faces from
        // face 1.
        sub.faceCount = first[s + 1] - first[s];
        sub.animationNodeId = int32_t(s);
        sub.containerWords[0] = sub.containerWords[1] = -1;
        if (sub.faceCount == 0) {
            sub.materialSlot = kNoMaterialSlot; // a material without faces has neither slot nor material
            continue;
        }
        const vi::xfile::XMaterial& m = x.materials[s];
        // Not initialised, so each of its five members has to be set below. A colour is four
        // floats, hence the 16 bytes.
        D3DMATERIAL9 colors;
        std::memcpy(&colors.Diffuse, m.diffuse, 16);
        std::memcpy(&colors.Ambient, m.ambient, 16);
        std::memcpy(&colors.Specular, m.specular, 16);
        std::memcpy(&colors.Emissive, m.emissive, 16);
        colors.Power = m.power;
        Texture_* texture = nullptr;
        // The outcome of the texture load is not checked, so a texture that cannot be loaded does
        // not stop the model. The pointer starts as null, which is also what a material without a
        // texture name passes on.
        if (!m.texture.empty())
            LoadTexture(m.texture.c_str(), nullptr, &texture);
        sub.material = CreateXFileMaterial(colors, texture);
        if (texture)
            ReleaseTexture(&texture);
    }
    BuildFromArrays(vertices.data(), uint32_t(vertices.size()), faces.data(), faceCount, nullptr, 0,
                    list.data(), materialCount, nullptr, result, 0, 0, nullptr, 1, x.has_normals ? 1 : 0);
    // The no-slot mark is repeated on the model's own subsets once they exist. A failed build
    // leaves built false, and the loop then touches nothing.
    for (uint32_t s = 0; built && s < subsetCount; ++s)
        if (subsets[s].faceCount == 0 && !subsets[s].material)
            subsets[s].materialSlot = kNoMaterialSlot;
}

} // namespace ZTX
