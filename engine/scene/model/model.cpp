/*
 * Builds a drawable model from arrays or prepared buckets, keeps its bounds and shared references,
 * and takes it apart again. The constructors lead through BeginBuild to BuildOnDevice, which
 * copies the plan's subsets, makes one mesh per non-empty bucket, hands the meshes to the primary
 * device data and stores the bounds. The bounds come from boxes gathered during preparation, or
 * from reading the buffers back when those boxes don't fit the meshes. The built flag and S_OK are
 * set only at the end of BuildOnDevice. A device step that fails takes the partial build down
 * through ReleaseBuild, which needs the subset and bucket counts still in place.
 */
#include "engine/scene/model/model.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/render/render_globals.h"
#include "engine/core/resource_manager.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/model/model_device.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/model/mesh_steps.h"
#include "engine/scene/model/prepared_build.h"
#include "engine/scene/model/subset_materials.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/common/ordered_work.h"

namespace ZTX {

// Null while the render context has not started or has no main device; a build then stops in its
// first step and its result stays E_FAIL.
IDirect3DDevice9* PrimaryModelDevice() {
    RenderGlobals_* context = StartedRenderContext();
    if (!context || !context->devices.MainDevice())
        return nullptr;
    return context->devices.MainDevice()->D3DDevice();
}

namespace {

// A plain byte copy, so an entry of the mesh's attribute table must have the same size and layout
// as AttributeRangeStruct_TYP.
std::vector<AttributeRangeStruct_TYP> RangesOf(const ZMXMesh_* m) {
    std::vector<AttributeRangeStruct_TYP> r(m->attributeTable.size());
    std::memcpy(r.data(), m->attributeTable.data(), r.size() * sizeof(AttributeRangeStruct_TYP));
    return r;
}

void StoreBox(float* dst, const float src[3]) {
    std::memcpy(dst, src, 3 * sizeof(float));
}

} // namespace

// Running out of memory is caught here and does not leave the constructor: the caller learns of it
// from result and the built flag. The part is attached to its item and the load hook called
// whether or not the build succeeded.
Model_::Model_(const ModelVertexStruct_TYP* vertices, uint32_t vertexCount, const uint32_t* faces,
               uint32_t faceCount, const ModelVertexStruct_TYP* lineVertices, uint32_t lineVertexCount,
               const SubsetStruct_TYP* subsetArray, uint32_t subsetArrayCount, Animation_* anim,
               LoadedItemStruct_TYP* item, HRESULT* result, uint8_t halfTurnFlag, uint32_t lightCount,
               const LightPointInputStruct_TYP* lights, uint8_t optimise, uint8_t normalsPresent)
    : LoadedPart_(item) {
    // Comes before the try block because EndBuildOutOfMemory walks the counts and frees the
    // pointers; they must be zero and null if the build throws early.
    Reset();
    try {
        BuildFromArrays(vertices, vertexCount, faces, faceCount, lineVertices, lineVertexCount, subsetArray,
                        subsetArrayCount, anim, result, halfTurnFlag, lightCount, lights, optimise,
                        normalsPresent);
    } catch (const std::bad_alloc&) {
        EndBuildOutOfMemory(result);
    }
    if (item) {
        AttachPartToItem(item, this);
        CallLoadHook(item, this);
    }
}

// Builds from buckets prepared beforehand. The finish callback also runs when the build stopped
// early without an exception, so it has to cope with built being false; a bad_alloc thrown inside
// it drops the finished build as well.
Model_::Model_(PreparedArrayBuild& prepared, Animation_* anim, LoadedItemStruct_TYP* item, HRESULT* result,
               uint8_t halfTurnFlag, const std::function<void(Model_&)>& finish, bool hookFailedBuild)
    : LoadedPart_(item) {
    Reset();
    try {
        BuildFromPrepared(prepared, anim, result, halfTurnFlag);
        if (finish)
            finish(*this);
    } catch (const std::bad_alloc&) {
        EndBuildOutOfMemory(result);
    }
    if (item) {
        AttachPartToItem(item, this);
        // A failed part is attached to the item in any case, but its load hook is called only if
        // the caller asked for that with hookFailedBuild.
        if (built || hookFailedBuild)
            CallLoadHook(item, this);
    }
}

Model_::Model_(const ModelBuildInput& in, Animation_* anim, LoadedItemStruct_TYP* item, HRESULT* result,
               uint8_t halfTurnFlag, uint8_t optimise, uint8_t normalsPresent)
    : LoadedPart_(item) {
    Reset();
    try {
        BuildFromInput(in, anim, result, halfTurnFlag, optimise, normalsPresent);
    } catch (const std::bad_alloc&) {
        EndBuildOutOfMemory(result);
    }
    if (item) {
        AttachPartToItem(item, this);
        CallLoadHook(item, this);
    }
}

// Puts the members that the clean-up code reads into a state it can handle: zero counts and null
// pointers. It frees nothing, so calling it on a model that holds data would lose that data.
void Model_::Reset() {
    subsets = nullptr;
    subsetCount = 0;
    lightPointCount = 0;
    lightPoints = nullptr;
    vertexSize = 0;
    vertexFormat = 0;
    halfTurn = 0;
    detailFraction = 1.0f;
    for (int i = 0; i < 3; ++i)
        min[i] = max[i] = currentMin[i] = currentMax[i] = centre[i] = currentCentre[i] = 0.0f;
    radius = 0.0f;
    name = nullptr;
    animation = nullptr;
    adjacency = nullptr;
    bucketCount = 0;
    lineVertexCount = 0;
    subsetLineStartCount = 0;
    subsetLineStarts = nullptr;
    built = false;
}

void Model_::FreeLineStarts() {
    std::free(subsetLineStarts);
    subsetLineStarts = nullptr;
    subsetLineStartCount = 0;
}

// ReleaseBuild runs first, then E_OUTOFMEMORY replaces the E_FAIL that BeginBuild put into result.
void Model_::EndBuildOutOfMemory(HRESULT* result) {
    ReleaseBuild();
    if (result)
        *result = E_OUTOFMEMORY;
}

// Gives back the material references taken in BuildOnDevice and then drops the rest. The
// references must go first, as the next step deletes the array that holds the material pointers.
// Light points, name and animation are left alone.
void Model_::ReleaseBuild() {
    // The subset array may be missing when its allocation failed after the count was taken.
    for (uint32_t i = 0; subsets && i < subsetCount; ++i)
        ReleaseMaterial(subsets[i].material);
    DropBuildKeepingMaterials();
}

// Entries may be null, for instance those of empty buckets or of buckets a failed build never
// reached. The loop runs to bucketCount, so callers reset that count only afterwards.
void Model_::ReleaseAdjacency() {
    if (!adjacency)
        return;
    for (uint32_t i = 0; i < bucketCount; ++i)
        if (adjacency[i])
            adjacency[i]->Release();
    delete[] adjacency;
    adjacency = nullptr;
}

// Deletes the subset array without releasing the materials it points to: whoever calls this has
// released those references already or takes them over. Calling it again does no harm, as the
// pointers are null and the counts zero by then.
void Model_::DropBuildKeepingMaterials() {
    delete[] subsets;
    subsets = nullptr;
    subsetCount = 0;
    ReleaseAllDeviceData();
    ReleaseAdjacency();
    bucketCount = 0;
    lineVertexCount = 0;
    FreeLineStarts();
    built = false;
}

void Model_::BuildFromArrays(const ModelVertexStruct_TYP* vertices, uint32_t vertexCount,
                             const uint32_t* faces, uint32_t faceCount,
                             const ModelVertexStruct_TYP* lineVertices, uint32_t lineCount,
                             const SubsetStruct_TYP* subsetArray, uint32_t subsetArrayCount, Animation_* anim,
                             HRESULT* result, uint8_t halfTurnFlag, uint32_t lightCount,
                             const LightPointInputStruct_TYP* lights, uint8_t optimise,
                             uint8_t normalsPresent) {
    ModelBuildInput in;
    in.vertices = vertices;
    in.vertexCount = vertexCount;
    in.faces = faces;
    in.faceCount = faceCount;
    in.lineVertices = lineVertices;
    in.lineVertexCount = lineCount;
    in.subsets = subsetArray;
    in.subsetCount = subsetArrayCount;
    in.lightPoints = lights;
    in.lightPointCount = lightCount;
    BuildFromInput(in, anim, result, halfTurnFlag, optimise, normalsPresent);
}

// Plans the build, prepares the buckets on worker threads and feeds them to BuildOnDevice. Without
// a device nothing is planned, and a nonzero plan result ends the build with result still E_FAIL.
void Model_::BuildFromInput(const ModelBuildInput& in, Animation_* anim, HRESULT* result,
                            uint8_t halfTurnFlag, uint8_t optimise, uint8_t normalsPresent) {
    IDirect3DDevice9* device = BeginBuild(result, halfTurnFlag);
    if (!device)
        return;
    // The preparation callback refers to this plan, so it is declared ahead of the ordered work
    // and is therefore destroyed after it.
    ModelBuildPlan plan;
    if (PlanModelBuild(in, plan) != 0)
        return;
    // The buckets' device-free steps run on a few threads ahead of the device work, which takes them in
    // bucket order.
    vi::fmt::OrderedWork<PreparedPlanBucket> prepared(plan.buckets.size(), 0, [&](size_t i) {
        return PrepareBucketOfPlan(plan, i, normalsPresent != 0, optimise != 0);
    });
    const auto nextBucket = [&] { return prepared.Take(); };
    BuildOnDevice(device, plan, nextBucket, anim, result, normalsPresent);
}

// The buckets are moved out of prepared, so one PreparedArrayBuild serves a single build.
// BuildOnDevice asks for exactly one bucket per bucket of the plan; the size comparison therefore
// keeps next inside the array.
void Model_::BuildFromPrepared(PreparedArrayBuild& prepared, Animation_* anim, HRESULT* result,
                               uint8_t halfTurnFlag) {
    IDirect3DDevice9* device = BeginBuild(result, halfTurnFlag);
    if (!device || prepared.planResult != 0 || prepared.buckets.size() != prepared.plan.buckets.size())
        return;
    size_t next = 0;
    const auto nextBucket = [&] { return std::move(prepared.buckets[next++]); };
    BuildOnDevice(device, prepared.plan, nextBucket, anim, result, prepared.normalsPresent);
}

// Sets result to E_FAIL in advance, so that the early returns of the build need not report
// anything themselves.
IDirect3DDevice9* Model_::BeginBuild(HRESULT* result, uint8_t halfTurnFlag) {
    if (result)
        *result = E_FAIL;
    halfTurn = halfTurnFlag;
    vertexSize = kModelVertexSize;
    vertexFormat = kModelFVF;
    return PrimaryModelDevice();
}

// Does the part of the build that needs the device. nextBucket must deliver the prepared buckets
// in the order of plan.buckets, and it is called once for each of them unless a failure ends the
// loop.
void Model_::BuildOnDevice(IDirect3DDevice9* device, const ModelBuildPlan& plan,
                           const std::function<PreparedPlanBucket()>& nextBucket, Animation_* anim,
                           HRESULT* result, uint8_t normalsPresent) {
    if (!plan.lightPoints.empty()) {
        // Allocated with malloc to match the free in the destructor. If the allocation fails the
        // build goes on, with lightPointCount left at zero.
        lightPoints = static_cast<LightPointStruct_TYP*>(
            std::malloc(plan.lightPoints.size() * sizeof(LightPointStruct_TYP)));
        if (lightPoints) {
            std::memcpy(lightPoints, plan.lightPoints.data(),
                        plan.lightPoints.size() * sizeof(LightPointStruct_TYP));
            lightPointCount = uint32_t(plan.lightPoints.size());
        }
    }
    subsetCount = uint32_t(plan.subsets.size());
    if (subsetCount) {
        subsets = new (std::nothrow) SubsetStruct_TYP[subsetCount];
        if (!subsets) {
            subsetCount = 0;
            return;
        }
        // The copied subsets share the plan's material pointers, so the model takes a reference of
        // its own for each; ReleaseBuild or the destructor gives it back.
        std::memcpy(subsets, plan.subsets.data(), subsetCount * sizeof(SubsetStruct_TYP));
        for (uint32_t i = 0; i < subsetCount; ++i)
            AddRefMaterial(subsets[i].material);
    }

    bucketCount = uint32_t(plan.buckets.size());
    // The trailing parentheses set the entries to null, which lets ReleaseAdjacency run after a
    // failure at any bucket.
    adjacency = new (std::nothrow) ID3DXBuffer*[bucketCount]();
    std::vector<ZMXMesh_*> meshes(bucketCount, nullptr);
    BucketsOfBuild pending(meshes);
    // Usable only while the meshes still belong to the local list. Clearing the list after the
    // deletes leaves no dangling pointers in it.
    auto fail = [&]() {
        for (ZMXMesh_*& m : meshes)
            delete m;
        meshes.clear();
        ReleaseBuild();
    };
    if (!adjacency) {
        fail();
        return;
    }
    // The boxes the buckets were prepared with: the model's and its subsets' bounds without reading the
    // buffers back.
    BuildBoxes boxes;
    // Six floats per box, minimum first: bucket 2 has its minimum at 12 to 14 and its maximum at
    // 15 to 17. The known flags tell a box that was filled in from one that is still all zero.
    boxes.buckets.assign(size_t(bucketCount) * 6, 0.0f);
    boxes.bucketKnown.assign(bucketCount, 0);
    boxes.subsets.assign(size_t(subsetCount) * 6, 0.0f);
    boxes.subsetKnown.assign(subsetCount, 0);
    for (uint32_t i = 0; i < bucketCount; ++i) {
        const ModelBucketStruct_TYP& b = plan.buckets[i];
        // Taken before the test for an empty bucket, because the source only moves forward:
        // skipping the call would give the next bucket the arrays of this one.
        PreparedPlanBucket prepared = nextBucket();
        const PreparedBucketStruct_TYP& p = prepared.bucket;
        if (b.vertexCount == 0 || b.faceCount == 0)
            continue;
        // Made at the sizes of the prepared arrays, so that a bucket whose cleaning or compaction changed
        // its vertex count is not made twice.
        const uint32_t faceCount = p.sorted ? p.arrays.FaceCount() : b.faceCount;
        const uint32_t vertexCount = p.sorted ? p.arrays.VertexCount() : b.vertexCount;
        ID3DXMesh* mesh = nullptr;
        // Without D3DXMESH_32BIT the index buffer holds 16-bit indices, which ComputeSubsetBounds
        // relies on when it reads them as uint16_t. The managed pool lets the mesh survive a
        // device reset.
        if (FAILED(D3DXCreateMeshFVF(faceCount, vertexCount, D3DXMESH_MANAGED, kModelFVF, device, &mesh))) {
            if (mesh)
                mesh->Release();
            fail();
            return;
        }
        SubsetStruct_TYP* bucketSubsets = subsetCount ? subsets + b.firstSubset : nullptr;
        if (FAILED(FinishPreparedBucketMesh(this, mesh, &adjacency[i], normalsPresent == 0, p,
                                            bucketSubsets ? b.subsetCount : 0, b.firstSubset, &meshes[i]))) {
            fail();
            return;
        }
        if (bucketSubsets)
            SubsetsFromRanges(RangesOf(meshes[i]), bucketSubsets, b.subsetCount, b.firstSubset);
        boxes.Take(prepared, *meshes[i], i, b.firstSubset, bucketSubsets ? b.subsetCount : 0);
    }
    // A running sum over all buckets in subset order: face counts of 10, 4 and 6 give the offsets
    // 0, 10 and 14.
    uint32_t offset = 0;
    for (uint32_t i = 0; i < subsetCount; ++i) {
        subsets[i].modelFaceOffset = offset;
        offset += subsets[i].faceCount;
    }
    lineVertexCount = uint32_t(plan.lineVertices.size());
    if (!plan.subsetFirstLines.empty()) {
        subsetLineStarts =
            static_cast<uint32_t*>(std::malloc(plan.subsetFirstLines.size() * sizeof(uint32_t)));
        if (!subsetLineStarts) {
            fail();
            return;
        }
        std::memcpy(subsetLineStarts, plan.subsetFirstLines.data(),
                    plan.subsetFirstLines.size() * sizeof(uint32_t));
        subsetLineStartCount = uint32_t(plan.subsetFirstLines.size());
    }
    // Has to follow the copying of the subsets, since it looks up an animation node for each of
    // them.
    SetAnimation(anim);
    auto* data = new (std::nothrow) DeviceSpecificModelData_(device, this, meshes);
    if (!data) {
        fail();
        return;
    }
    // The device data holds the meshes from here on. The local list is emptied without deleting
    // them, so they don't have two owners.
    meshes.clear();
    SetPrimaryData(data);
    if (lineVertexCount &&
        FAILED(ZMXMesh_::CreateLineVertexBuffer(this, lineVertexCount, plan.lineVertices.data()))) {
        // The fail helper has nothing left to delete at this point; the meshes go with the device
        // data that ReleaseBuild releases.
        ReleaseBuild();
        return;
    }
    // A single bucket whose boxes were refused by Take sends the whole model to ComputeBounds,
    // which locks the buffers. Empty buckets never reach Take and so don't force this.
    if (boxes.complete)
        StoreBounds(boxes, plan.lineVertices.data());
    else
        ComputeBounds();
    built = true;
    if (result)
        *result = S_OK;
}

// Records the boxes of one bucket and of its subsets. Stride, vertex count and face count must
// agree with the prepared arrays, and there must be six floats per range; otherwise complete
// becomes false and nothing is copied.
void Model_::BuildBoxes::Take(const PreparedPlanBucket& prepared, const ZMXMesh_& mesh, uint32_t bucket,
                              uint32_t firstSubset, uint32_t subsetCount) {
    const PreparedBucketStruct_TYP& p = prepared.bucket;
    // The boxes hold for the mesh only when it holds the arrays they came from.
    if (mesh.vertexSize != p.arrays.stride || mesh.VertexCount() != p.arrays.VertexCount() || !mesh.mesh ||
        mesh.mesh->GetNumFaces() != p.arrays.FaceCount() ||
        prepared.rangeBoxes.size() != p.ranges.size() * 6) {
        complete = false;
        return;
    }
    std::memcpy(&buckets[size_t(bucket) * 6], prepared.min, 3 * sizeof(float));
    std::memcpy(&buckets[size_t(bucket) * 6 + 3], prepared.max, 3 * sizeof(float));
    bucketKnown[bucket] = 1;
    for (size_t r = 0; r < p.ranges.size(); ++r) {
        const uint32_t id = p.ranges[r].attribId;
        // With firstSubset 4 and subsetCount 3 the ids 4, 5 and 6 pass. Testing for a smaller id
        // first keeps the unsigned subtraction from wrapping round.
        if (id < firstSubset || id - firstSubset >= subsetCount)
            continue;
        std::memcpy(&subsets[size_t(id) * 6], &prepared.rangeBoxes[r * 6], 6 * sizeof(float));
        subsetKnown[id] = 1;
    }
}

// Needs the final subsets and lineVertexCount. Current bounds start out equal to the original
// ones.
void Model_::StoreBounds(const BuildBoxes& boxes, const DeviceVertexStruct_TYP* lines) {
    // As ComputeBounds reads them from the buffers: the buckets' vertices in order, then the lines.
    float lo[3], hi[3];
    EmptyBox(lo, hi);
    for (size_t b = 0; b < boxes.bucketKnown.size(); ++b)
        if (boxes.bucketKnown[b])
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], boxes.buckets[b * 6 + k]);
                hi[k] = std::max(hi[k], boxes.buckets[b * 6 + 3 + k]);
            }
    if (lineVertexCount && lines)
        WidenBox(lines, lineVertexCount, kModelVertexSize, lo, hi);
    FinishBox(lo, hi, centre, &radius);
    for (int i = 0; i < 3; ++i) {
        min[i] = currentMin[i] = lo[i];
        max[i] = currentMax[i] = hi[i];
        currentCentre[i] = centre[i];
    }
    for (uint32_t i = 0; i < subsetCount; ++i) {
        SubsetStruct_TYP& s = subsets[i];
        float slo[3], shi[3];
        EmptyBox(slo, shi);
        // A subset without a recorded box keeps the empty one, so the zeros in boxes.subsets don't
        // pull its bounds to the origin.
        if (s.faceCount && boxes.subsetKnown[i]) {
            std::memcpy(slo, &boxes.subsets[size_t(i) * 6], sizeof slo);
            std::memcpy(shi, &boxes.subsets[size_t(i) * 6 + 3], sizeof shi);
        }
        // Each line has two vertices: with 10 line vertices, a subset of 2 lines starting at
        // vertex 6 ends at exactly 10 and is accepted.
        if (s.lineCount && lines && s.firstLineVertex + 2 * s.lineCount <= lineVertexCount)
            WidenBox(lines + s.firstLineVertex, 2 * s.lineCount, kModelVertexSize, slo, shi);
        StoreBox(s.min, slo);
        StoreBox(s.max, shi);
        StoreBox(s.currentMin, slo);
        StoreBox(s.currentMax, shi);
    }
}

DeviceSpecificModelData_* Model_::PrimaryModelData() const {
    return static_cast<DeviceSpecificModelData_*>(PrimaryData());
}

const std::vector<ZMXMesh_*>* Model_::PrimaryMeshes() const {
    DeviceSpecificModelData_* d = PrimaryModelData();
    return d ? &d->meshes : nullptr;
}

// Reads the bounds back from the primary device data, which must be set by then. A buffer that
// can't be locked adds nothing to the box.
void Model_::ComputeBounds() {
    float lo[3], hi[3];
    EmptyBox(lo, hi);
    const std::vector<ZMXMesh_*>* meshes = PrimaryMeshes();
    if (meshes)
        for (ZMXMesh_* m : *meshes) {
            if (!m || !m->vertexBuffer)
                continue;
            void* p = nullptr;
            if (SUCCEEDED(m->vertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) {
                WidenBox(p, m->VertexCount(), m->vertexSize, lo, hi);
                m->vertexBuffer->Unlock();
            }
        }
    // The line vertices of the whole model live in the mesh of the first bucket; if that bucket
    // has no mesh, the lines don't count towards the box.
    if (lineVertexCount && meshes && !meshes->empty() && (*meshes)[0] && (*meshes)[0]->lineVertexBuffer) {
        void* p = nullptr;
        if (SUCCEEDED((*meshes)[0]->lineVertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) {
            WidenBox(p, lineVertexCount, kModelVertexSize, lo, hi);
            (*meshes)[0]->lineVertexBuffer->Unlock();
        }
    }
    FinishBox(lo, hi, centre, &radius);
    for (int i = 0; i < 3; ++i) {
        min[i] = currentMin[i] = lo[i];
        max[i] = currentMax[i] = hi[i];
        currentCentre[i] = centre[i];
    }
    ComputeSubsetBounds(false);
}

// With current set, prefers the current vertex and line buffers where a mesh has them and writes
// only the current boxes. Otherwise it reads the original buffers and writes both the original and
// the current boxes.
void Model_::ComputeSubsetBounds(bool current) {
    const std::vector<ZMXMesh_*>* meshes = PrimaryMeshes();
    ZMXMesh_* lineHolder = meshes && !meshes->empty() ? (*meshes)[0] : nullptr;
    IDirect3DVertexBuffer9* lineBuffer = nullptr;
    if (lineHolder)
        lineBuffer = current && lineHolder->currentLineVertexBuffer ? lineHolder->currentLineVertexBuffer
                                                                    : lineHolder->lineVertexBuffer;
    void* lines = nullptr;
    if (lineVertexCount && lineBuffer && FAILED(lineBuffer->Lock(0, 0, &lines, D3DLOCK_READONLY)))
        lines = nullptr;
    // Subsets of one bucket lie next to each other, so each bucket is locked once.
    ZMXMesh_* locked = nullptr;
    IDirect3DVertexBuffer9* lockedVb = nullptr;
    void *vp = nullptr, *ip = nullptr;
    // Both buffers of a bucket are held together, so locked is non-null only when both locks
    // succeeded. The lambda can be called when nothing is locked.
    auto unlock = [&]() {
        if (locked) {
            lockedVb->Unlock();
            locked->indexBuffer->Unlock();
        }
        locked = nullptr;
        vp = ip = nullptr;
    };
    for (uint32_t i = 0; i < subsetCount; ++i) {
        SubsetStruct_TYP& s = subsets[i];
        float lo[3], hi[3];
        EmptyBox(lo, hi);
        ZMXMesh_* m = meshes && s.bucket < meshes->size() ? (*meshes)[s.bucket] : nullptr;
        if (current && (!m || !m->mesh))
            continue; // keeps its current box
        if (s.faceCount && m && m->mesh) {
            IDirect3DVertexBuffer9* vb =
                current && m->currentVertexBuffer ? m->currentVertexBuffer : m->vertexBuffer;
            // The vertex buffer is compared too, not only the mesh. If either lock fails, locked
            // stays null, the faces of this subset are left out and the next subset of the bucket
            // tries again.
            if (m != locked || vb != lockedVb) {
                unlock();
                if (SUCCEEDED(vb->Lock(0, 0, &vp, D3DLOCK_READONLY))) {
                    if (SUCCEEDED(m->indexBuffer->Lock(0, 0, &ip, D3DLOCK_READONLY))) {
                        locked = m;
                        lockedVb = vb;
                    } else {
                        vb->Unlock();
                    }
                }
            }
            // The face count is cut to what the mesh has: with 100 faces, a subset of 20 starting
            // at 90 reads 10. Capping firstFace as well keeps the subtraction from going below
            // zero, so a start of 120 reads none.
            if (locked == m)
                WidenBoxByFaces(vp, m->VertexCount(), m->vertexSize, static_cast<const uint16_t*>(ip),
                                s.firstFace,
                                std::min<uint32_t>(
                                    s.faceCount, m->mesh->GetNumFaces() -
                                                     std::min<uint32_t>(s.firstFace, m->mesh->GetNumFaces())),
                                lo, hi);
        }
        if (s.lineCount && lines && s.firstLineVertex + 2 * s.lineCount <= lineVertexCount)
            WidenBox(static_cast<const uint8_t*>(lines) + size_t(s.firstLineVertex) * kModelVertexSize,
                     2 * s.lineCount, kModelVertexSize, lo, hi);
        if (current) {
            StoreBox(s.currentMin, lo);
            StoreBox(s.currentMax, hi);
        } else {
            StoreBox(s.min, lo);
            StoreBox(s.max, hi);
            StoreBox(s.currentMin, lo);
            StoreBox(s.currentMax, hi);
        }
    }
    unlock();
    if (lines)
        lineBuffer->Unlock();
}

// The copy includes the terminating zero, so a name of three characters takes 4 bytes. Null
// removes the name. S_OK is returned even if the allocation fails, and name is null then.
HRESULT Model_::SetName(const char* newName) {
    std::free(name);
    name = nullptr;
    if (newName) {
        size_t n = std::strlen(newName) + 1;
        name = static_cast<char*>(std::malloc(n));
        if (name)
            std::memcpy(name, newName, n);
    }
    return S_OK;
}

HRESULT Model_::SetSubsetReflection(uint32_t index, uint32_t classWord,
                                    const SubsetReflectionStruct_TYP* record) {
    if (index >= subsetCount)
        return E_FAIL;
    ApplySubsetReflection(subsets[index], classWord, record);
    return S_OK;
}

// Takes a reference of its own to the animation and looks up the subsets' nodes again by their
// stored ids. Null unbinds the animation and clears the nodes, so that none points into the one
// just released.
void Model_::SetAnimation(Animation_* anim) {
    // The new reference comes first, so binding the current animation again keeps it alive.
    if (anim)
        anim->AddRef();
    if (animation)
        animation->Release();
    animation = anim;
    for (uint32_t i = 0; i < subsetCount; ++i)
        subsets[i].animationNode = anim ? anim->NodeForId(subsets[i].animationNodeId) : nullptr;
}

void Model_::ReleaseSecondaryDeviceData() {
    DeviceSpecificDataHandler_::ReleaseSecondaryDeviceData();
}

// Releases the shared references, materials, animation and the models in the size and variant
// lists, besides the memory the model owns. Adjacency buffers are released while bucketCount still
// holds their number.
Model_::~Model_() {
    for (uint32_t i = 0; subsets && i < subsetCount; ++i)
        ReleaseMaterial(subsets[i].material);
    delete[] subsets;
    subsets = nullptr;
    subsetCount = 0;
    ReleaseAdjacency();
    chunks.Clear();
    for (auto& e : sizeList)
        if (e.model)
            e.model->Release();
    for (auto& e : variantList)
        if (e.model)
            e.model->Release();
    std::free(lightPoints);
    lightPoints = nullptr;
    std::free(name);
    name = nullptr;
    FreeLineStarts();
    if (animation)
        animation->Release();
    animation = nullptr;
    for (auto& g : variantGroups) {
        delete g.objects;
        delete g.deformations;
        delete g.subsetBoxes;
    }
    variantGroups.clear();
    ReleaseAllDeviceData();
}

} // namespace ZTX
