// Models from decoded geometry containers: one device mesh a part, brought into the model's vertex format.

#include <d3dx9.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "engine/core/com_ref.h"
#include "engine/core/resource_manager.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/crease_smoothing.h"
#include "engine/scene/model/model_device.h"
#include "engine/scene/model/prepared_build.h"
#include "engine/scene/model/prepared_smoothing.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/subset_materials.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/geometry/geometry_container.h"
#include "formats/common/ordered_work.h"
#include "formats/geometry/geometry_records.h"

namespace ZTX {

namespace {

constexpr uint32_t kMaxImportedSubsets = 1u << 20;
constexpr size_t kMaxPartFaces = vi::geometry::kMaxMeshPartFaces; // the decoder stops there
constexpr uint32_t kMaxAheadSubsets = 1u << 16;

// One device mesh from a decoded part; null when the part's arrays do not agree or an index lies outside its
// vertices. Attribute ids at or above the subset count all become the subset count (faces no subset draws).
ID3DXMesh* MeshFromPart(const vi::geometry::DecodedMeshPart& part, uint32_t subsetCount,
                        IDirect3DDevice9* device) {
    const size_t faces = part.face_count();
    if (faces == 0 || faces > kMaxPartFaces || part.vertex_count == 0 || part.vertex_count > 0xFFFFu ||
        part.indices.size() != faces * 3 || part.vertex_stride == 0 ||
        part.vertex_stride != D3DXGetFVFVertexSize(part.fvf) ||
        part.vertices.size() != size_t(part.vertex_count) * part.vertex_stride)
        return nullptr;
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
    for (size_t f = 0; f < faces; ++f)
        a[f] = std::min(part.attributes[f], subsetCount);
    lock.Unlock();
    return mesh.Detach();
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

// Position, normal and one texture pair: the model's format without its second pair.
constexpr uint32_t kOnePairFVF = 0x112;
constexpr uint32_t kOnePairVertexSize = 32;
// Position and one texture pair, no normal.
constexpr uint32_t kNoNormalFVF = 0x102;
constexpr uint32_t kNoNormalVertexSize = 20;

// The part's arrays in the model's format as MeshFromPart and To212 would make the mesh (zeros for what
// the part's format lacks: the second texture pair, the normal of a part without normals, which the build
// computes); false when the part is in another format or its arrays do not agree.
bool PartArrays(const vi::geometry::DecodedMeshPart& part, uint32_t subsetCount, MeshArrays& out) {
    const size_t faces = part.face_count();
    const bool noNormal = part.fvf == kNoNormalFVF;
    const uint32_t stride = part.fvf == kModelFVF ? kModelVertexSize
                            : noNormal            ? kNoNormalVertexSize
                                                  : kOnePairVertexSize;
    if ((part.fvf != kModelFVF && part.fvf != kOnePairFVF && !(noNormal && !part.carries_normals)) ||
        faces == 0 || faces > kMaxPartFaces || part.vertex_count == 0 || part.vertex_count > 0xFFFFu ||
        part.indices.size() != faces * 3 || part.vertex_stride != stride ||
        part.vertices.size() != size_t(part.vertex_count) * stride)
        return false;
    for (uint16_t index : part.indices)
        if (index >= part.vertex_count)
            return false;
    out.stride = kModelVertexSize;
    if (part.fvf == kModelFVF) {
        out.vertices = part.vertices;
    } else {
        out.vertices.assign(size_t(part.vertex_count) * kModelVertexSize, 0);
        for (size_t v = 0; v < part.vertex_count; ++v) {
            uint8_t* to = &out.vertices[v * kModelVertexSize];
            const uint8_t* from = &part.vertices[v * stride];
            if (noNormal) {
                std::memcpy(to, from, 12);          // position
                std::memcpy(to + 24, from + 12, 8); // first texture pair
            } else {
                std::memcpy(to, from, stride);
            }
        }
    }
    out.indices = part.indices;
    out.attributes.resize(faces);
    for (size_t f = 0; f < faces; ++f)
        out.attributes[f] = std::min(part.attributes[f], subsetCount);
    return true;
}

} // namespace

namespace {
// One part of a container whose limits were checked; empty when the device build has to make it.
std::optional<PreparedPlanBucket> PreparePart(const vi::geometry::GeometryContainer& c, size_t b) {
    PreparedPlanBucket prepared;
    PreparedBucketStruct_TYP& p = prepared.bucket;
    if (!PartArrays(c.parts[b], c.subset_count, p.arrays))
        return std::nullopt;
    // The mesh is made empty: everything is written.
    p.staleVertices = p.staleIndices = p.staleAttributes = true;
    PrepareBucket(p, true, !c.parts[b].carries_normals, true);
    TakePreparedBoxes(prepared);
    return prepared;
}
} // namespace

namespace {
// The container build's crease smoothing from its prepared parts: null when a part is not prepared or
// would fail the build, or the gather of the built meshes would fail (the build on the device then does
// what it does).
std::unique_ptr<PreparedSmoothingStruct_TYP>
PrepareContainerSmoothing(const vi::geometry::GeometryContainer& c,
                          const std::vector<std::optional<PreparedPlanBucket>>& parts, unsigned threads) {
    if (c.parts.empty() || parts.size() != c.parts.size())
        return nullptr;
    // The copies of the subsets made here stay in proportion to the faces; a container of far more subsets
    // than faces is smoothed on the device, one model at a time.
    size_t faceTotal = 0;
    for (const vi::geometry::DecodedMeshPart& part : c.parts)
        faceTotal += part.face_count();
    if (c.subset_count > kMaxAheadSubsets && c.subset_count > faceTotal)
        return nullptr;
    // What the built meshes hold: the prepared arrays as they are written.
    std::vector<BucketContentsView> views(parts.size());
    for (size_t b = 0; b < parts.size(); ++b) {
        if (!parts[b] || !parts[b]->bucket.sorted)
            return nullptr;
        const MeshArrays& a = parts[b]->bucket.arrays;
        if (a.stride != kModelVertexSize || a.FaceCount() != c.parts[b].face_count() ||
            a.indices.size() != size_t(a.FaceCount()) * 3)
            return nullptr;
        views[b].vertices = a.vertices.data();
        views[b].vertexCount = a.VertexCount();
        views[b].indices = a.indices.data();
        views[b].faceCount = a.FaceCount();
        views[b].present = true;
    }
    std::vector<SubsetStruct_TYP> subsets(c.subset_count);
    for (uint32_t i = 0; i < c.subset_count; ++i) {
        subsets[i] = MakeEmptySubset();
        subsets[i].materialSlot = i;
    }
    for (uint32_t b = 0; b < parts.size(); ++b)
        SubsetsFromPartRanges(c, b, parts[b]->bucket.ranges, subsets.data(), c.subset_count);
    auto out = std::make_unique<PreparedSmoothingStruct_TYP>();
    GatheredModelStruct_TYP& g = out->unsplit;
    if (!GatherBuckets(views, subsets.data(), c.subset_count, g))
        return nullptr;
    std::vector<ModelVertexStruct_TYP> vertices = g.vertices;
    std::vector<uint32_t> faces = g.faces;
    SplitVerticesByCrease(vertices, faces, ClampCreaseAngle(c.crease_angle));
    ModelBuildInput in;
    in.vertices = vertices.data();
    in.vertexCount = uint32_t(vertices.size());
    in.faces = faces.data();
    in.faceCount = uint32_t(faces.size() / 3);
    in.subsets = g.subsets.empty() ? nullptr : g.subsets.data();
    in.subsetCount = uint32_t(g.subsets.size());
    PrepareArrayBuild(in, 1, 0, out->smoothed, threads);
    return out;
}
} // namespace

PreparedGeometryStruct_TYP PrepareGeometryParts(const vi::geometry::GeometryContainer& c,
                                                uint8_t skipSmoothing, unsigned threads) {
    PreparedGeometryStruct_TYP prepared;
    if (c.subset_count > kMaxImportedSubsets || c.parts.size() > kMaxImportedSubsets)
        return prepared;
    prepared.parts.resize(c.parts.size());
    {
        vi::fmt::OrderedWork<std::optional<PreparedPlanBucket>> work(
            c.parts.size(), threads, [&](size_t b) { return PreparePart(c, b); });
        for (size_t b = 0; b < c.parts.size(); ++b)
            prepared.parts[b] = work.Take();
    }
    if (!skipSmoothing && c.crease_angle != 0.0f)
        prepared.smoothing = PrepareContainerSmoothing(c, prepared.parts, threads);
    // A build that takes the smoothing needs no parts (one that does not makes them on the device).
    if (prepared.smoothing)
        for (std::optional<PreparedPlanBucket>& part : prepared.parts)
            part.reset();
    return prepared;
}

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
        if (item && item->part != this)
            AttachPartToItem(item, this);
    }
}

Model_::Model_(uint8_t skipSmoothing, const vi::geometry::GeometryContainer& c, Animation_* anim,
               LoadedItemStruct_TYP* item, HRESULT* result, PreparedGeometryStruct_TYP* prepared)
    : LoadedPart_(item) {
    Reset();
    try {
        BuildFromContainer(skipSmoothing, c, anim, item, result, prepared);
    } catch (const std::bad_alloc&) {
        // The empty model stays on its item and reports the failure.
        EndBuildOutOfMemory(result);
        if (item && item->part != this)
            AttachPartToItem(item, this);
    }
}

void Model_::BuildFromContainer(uint8_t skipSmoothing, const vi::geometry::GeometryContainer& c,
                                Animation_* anim, LoadedItemStruct_TYP* item, HRESULT* result,
                                PreparedGeometryStruct_TYP* prepared) {
    if (result)
        *result = E_FAIL;
    IDirect3DDevice9* device = PrimaryModelDevice();
    if (item)
        AttachPartToItem(item, this);
    if (!device || c.subset_count > kMaxImportedSubsets || c.parts.size() > kMaxImportedSubsets)
        return;
    vertexSize = kModelVertexSize;
    vertexFormat = kModelFVF;
    std::memcpy(containerFlags, c.flag_bytes, sizeof(containerFlags));
    containerFloat = c.model_value;
    containerByte = c.flag_byte;
    // A build that smooths makes meshes only for the smoothing to read them back and drop them: then
    // everything up to the smoothed rebuild is worked out here before any device work.
    std::optional<PreparedGeometryStruct_TYP> ahead;
    if ((!prepared || prepared->parts.size() != c.parts.size()) && !skipSmoothing && c.crease_angle != 0.0f &&
        !item) {
        ahead = PrepareGeometryParts(c, skipSmoothing, 0);
        if (ahead->parts.size() == c.parts.size())
            prepared = &*ahead;
    }
    if (prepared && prepared->smoothing && !skipSmoothing && !item &&
        prepared->parts.size() == c.parts.size()) {
        BuildSmoothedContainer(c, *prepared->smoothing, anim, result);
        return;
    }
    subsetCount = c.subset_count;
    subsets = new (std::nothrow) SubsetStruct_TYP[subsetCount ? subsetCount : 1](); // no material yet
    bucketCount = uint32_t(c.parts.size());
    adjacency = new (std::nothrow) ID3DXBuffer*[bucketCount ? bucketCount : 1]();
    if (!subsets || !adjacency) {
        ReleaseBuild();
        return;
    }
    for (uint32_t i = 0; i < subsetCount; ++i) {
        subsets[i] = MakeEmptySubset();
        subsets[i].materialSlot = i;
    }
    // Parts not given prepared are prepared here, on a few threads ahead of the device work.
    std::optional<vi::fmt::OrderedWork<std::optional<PreparedPlanBucket>>> work;
    if (!prepared || prepared->parts.size() != c.parts.size())
        work.emplace(c.parts.size(), 0, [&](size_t b) { return PreparePart(c, b); });
    std::vector<ZMXMesh_*> meshes(bucketCount, nullptr);
    BucketsOfBuild pending(meshes);
    // The bounds come from the prepared boxes when every part was prepared, else from the buffers.
    BuildBoxes boxes;
    boxes.buckets.assign(size_t(bucketCount) * 6, 0.0f);
    boxes.bucketKnown.assign(bucketCount, 0);
    boxes.subsets.assign(size_t(subsetCount) * 6, 0.0f);
    boxes.subsetKnown.assign(subsetCount, 0);
    uint32_t first = 0;
    for (uint32_t b = 0; b < bucketCount; ++b) {
        const auto& part = c.parts[b];
        std::optional<PreparedPlanBucket> own;
        if (work)
            own = work->Take();
        const std::optional<PreparedPlanBucket>& given = work ? own : prepared->parts[b];
        bool made = false;
        if (given) {
            const PreparedBucketStruct_TYP& ready = given->bucket;
            // Prepared: an empty mesh of the model's format, at the sizes of the finished arrays, takes them.
            const uint32_t faces = ready.sorted ? ready.arrays.FaceCount() : uint32_t(part.face_count());
            const uint32_t vertices = ready.sorted ? ready.arrays.VertexCount() : part.vertex_count;
            ComRef<ID3DXMesh> mesh;
            made = SUCCEEDED(
                       D3DXCreateMeshFVF(faces, vertices, D3DXMESH_MANAGED, kModelFVF, device, mesh.Out())) &&
                   SUCCEEDED(FinishPreparedBucketMesh(this, mesh.Detach(), &adjacency[b],
                                                      !part.carries_normals, ready, 0, first, &meshes[b]));
            if (made)
                boxes.Take(*given, *meshes[b], b, 0, subsetCount);
        } else {
            ID3DXMesh* mesh = MeshFromPart(part, subsetCount, device);
            if (mesh)
                mesh = To212(mesh, device);
            made = mesh && SUCCEEDED(FinishBucketMesh(this, mesh, &adjacency[b], !part.carries_normals,
                                                      nullptr, 0, first, &meshes[b], true));
            boxes.complete = false;
        }
        if (!made) {
            for (ZMXMesh_*& m : meshes)
                delete std::exchange(m, nullptr);
            ReleaseBuild();
            return;
        }
        std::vector<AttributeRangeStruct_TYP> ranges(meshes[b]->attributeTable.size());
        std::memcpy(ranges.data(), meshes[b]->attributeTable.data(), ranges.size() * sizeof(ranges[0]));
        SubsetsFromPartRanges(c, b, ranges, subsets, subsetCount);
        first += uint32_t(meshes[b]->attributeTable.size());
    }
    TakeContainerLightPoints(c);
    SetAnimation(anim);
    auto* data = new (std::nothrow) DeviceSpecificModelData_(device, this, meshes);
    if (!data) {
        for (ZMXMesh_*& m : meshes)
            delete std::exchange(m, nullptr);
        ReleaseBuild();
        return;
    }
    SetPrimaryData(data);
    meshes.clear(); // the device data holds them now
    if (boxes.complete)
        StoreBounds(boxes, nullptr);
    else
        ComputeBounds();
    built = true;
    if (result)
        *result = S_OK;
    if (item)
        CallLoadHook(item, this);
    // A rebuild that failed twice leaves no meshes: then the model is reported as failed.
    if (!skipSmoothing && !SmoothNormals(c.crease_angle, nullptr) && !built && result)
        *result = E_FAIL;
}

void Model_::TakeContainerLightPoints(const vi::geometry::GeometryContainer& c) {
    if (c.light_points.empty())
        return;
    lightPointCount = uint32_t(c.light_points.size());
    lightPoints =
        static_cast<LightPointStruct_TYP*>(std::malloc(lightPointCount * sizeof(LightPointStruct_TYP)));
    if (lightPoints)
        std::memcpy(lightPoints, c.light_points.data(), lightPointCount * sizeof(LightPointStruct_TYP));
    else
        lightPointCount = 0;
}

void Model_::BuildSmoothedContainer(const vi::geometry::GeometryContainer& c,
                                    PreparedSmoothingStruct_TYP& smoothing, Animation_* anim,
                                    HRESULT* result) {
    // What the container build leaves beside its meshes, which the smoothing would gather and drop.
    TakeContainerLightPoints(c);
    SetAnimation(anim);
    HRESULT hr = E_FAIL;
    BuildFromPrepared(smoothing.smoothed, animation, &hr, halfTurn);
    EndSmoothingRebuild(smoothing.unsplit, SUCCEEDED(hr));
    if (result)
        *result = built ? S_OK : E_FAIL;
}

} // namespace ZTX
