/*
 * Bakes the shadow textures of one object, subset by subset. BakeShadowTextures selects the
 * model's variant, flags the subsets the caller listed, has SetUpSubsets create the bake records,
 * and then runs the passes of each record through its own SubsetBake. The object's shadowBakes
 * entries link the two stages: a null entry or a record already done is passed over. Vertex and
 * index buffers are locked during set-up alone, and released before the first pass.
 */
#include "engine/frame/shadow/bake_object.h"

#include <d3d9.h>

#include <memory>

#include "engine/frame/shadow/bake_light_plan.h"
#include "engine/frame/shadow/bake_setup.h"
#include "engine/frame/shadow/bake_subset.h"
#include "engine/render/d3d_locks.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

// The locked buffers of one bucket while the set-up walks its subsets.
class BucketLock {
  public:
    // Ok turns true only after every test has passed, and View is meaningful only then. Indices
    // must be 16-bit because the view reads them as uint16_t, and a vertex size of 0 would be
    // divided by below.
    explicit BucketLock(ZMXMesh_* mesh)
        : vertices_(mesh ? mesh->currentVertexBuffer : nullptr, 0),
          indices_(mesh ? mesh->indexBuffer : nullptr, D3DLOCK_READONLY) {
        D3DVERTEXBUFFER_DESC vb{};
        D3DINDEXBUFFER_DESC ib{};
        if (!vertices_.Ok() || !indices_.Ok() || FAILED(mesh->currentVertexBuffer->GetDesc(&vb)) ||
            FAILED(mesh->indexBuffer->GetDesc(&ib)) || ib.Format != D3DFMT_INDEX16 || !mesh->vertexSize)
            return;
        view_ = {vertices_.Data<uint8_t>(), mesh->vertexSize, vb.Size / mesh->vertexSize,
                 indices_.Data<uint16_t>(), ib.Size / 2};
        ok_ = true;
    }
    bool Ok() const { return ok_; }
    // The pointers inside come from the two locks, so the view must not be used after this object
    // is gone.
    const BakeMeshView& View() const { return view_; }

  private:
    VertexBufferLock vertices_;
    IndexBufferLock indices_;
    BakeMeshView view_{};
    bool ok_ = false;
};

// Bake records and second texture coordinates for the subsets to bake; the model's copies on other devices
// are dropped afterwards, so that they are made again with the new coordinates.
void SetUpSubsets(Object_* object, const ShadowSettingsStruct_TYP* settings, bool listed) {
    Model_* model = object->model;
    const std::vector<ZMXMesh_*>* meshes = model->PrimaryMeshes();
    const int32_t level = settings ? settings->bakeLevel : 2;
    // One lock is kept for a run of subsets in the same bucket and replaced when the bucket number
    // changes; 0xFFFFFFFF stands for none yet.
    std::unique_ptr<BucketLock> lock;
    uint32_t lockedBucket = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < model->subsetCount && i < object->shadowBakes.size(); ++i) {
        const SubsetStruct_TYP& s = model->subsets[i];
        // This comes before the filter below, so unless existing bakes are kept, an old record is
        // freed even when its subset is not listed and gets no new one.
        if (object->shadowBakes[i]) {
            if (settings && settings->keepExistingBakes)
                continue;
            object->FreeShadowBake(i);
        }
        if (!s.mirror || (listed && s.notSeen))
            continue;
        ZMXMesh_* mesh = s.bucket < meshes->size() ? (*meshes)[s.bucket] : nullptr;
        if (s.bucket != lockedBucket) {
            // The old lock is dropped first; make_unique alone would lock the new bucket while the
            // previous one was still held.
            lock.reset();
            lock = std::make_unique<BucketLock>(mesh);
            lockedBucket = s.bucket;
        }
        // The subset's index doubles as its attribute id in the mesh.
        const D3DXATTRIBUTERANGE* range = mesh ? mesh->RangeForAttribute(i) : nullptr;
        if (!lock->Ok() || !range)
            continue;
        // The record goes into the object before set-up, which is handed only the object and the
        // index; a failed set-up takes it out again, so later loops see a null entry.
        object->shadowBakes[i] = new ShadowBakeStruct_TYP{};
        if (!SetupShadowBake(object, i, level, lock->View(), range->FaceStart, range->FaceCount))
            object->FreeShadowBake(i);
    }
    lock.reset();
    model->ReleaseSecondaryDeviceData();
}

} // namespace

bool BakeShadowTextures(Object_* object, Model_* grid, Model_* quad, uint32_t objectIndex,
                        uint32_t objectCount, Object_** objects, uint32_t lightCount, Light_** lights,
                        float* lightFactor, const ShadowSettingsStruct_TYP* settings,
                        ProgressCallback progress, uintptr_t userData, uint8_t castersOnly,
                        const std::vector<uint32_t>* subsets, LightViewRecordStruct_TYP* lightView) {
    // Reported before any work or check, so even an object with nothing to bake calls back once:
    // object 2 of 8 gives 0.25. A callback that returns false cancels the bake.
    if (progress && !progress(BakeProgress(objectIndex, objectCount, 0, 0), userData))
        return false;
    if (lightCount == 0 || !lights)
        return false;
    // Sets other than 1 to 3 bake nothing, like set 0.
    const int32_t classSet = settings ? settings->materialClassSet : 3;
    if (classSet < 1 || classSet > 3)
        return true;

    Model_* model = object->model;
    // These two fields are set before the variant is selected and are not put back by this
    // function.
    model->currentObject = object;
    model->currentFrameIndex = object->frameIndex;
    model->SelectVariant(object);
    // A model that never reached the device has nothing to bake; later objects still get their shadows.
    const std::vector<ZMXMesh_*>* meshes = model->PrimaryMeshes();
    if (!model->PrimaryModelData() || !meshes || meshes->empty())
        return true;

    // Everything is hidden first and the listed subsets are then shown, so repeated indices do no
    // harm and those out of range are ignored. For four subsets and the list {1, 7} the flags
    // become 1, 0, 1, 1. Without a list the flags are left alone and set-up does not look at them.
    if (subsets) {
        for (uint32_t i = 0; i < model->subsetCount; ++i)
            model->subsets[i].notSeen = 1;
        for (uint32_t i : *subsets)
            if (i < model->subsetCount)
                model->subsets[i].notSeen = 0;
    }
    SetUpSubsets(object, settings, subsets != nullptr);

    uint32_t toDo = 0;
    for (uint32_t i = 0; i < model->subsetCount && i < object->shadowBakes.size(); ++i)
        if (object->shadowBakes[i] && !object->shadowBakes[i]->done && model->subsets[i].mirror)
            ++toDo;
    const BakeScene scene{objectCount, objects,  lightCount,  lights,
                          lightFactor, settings, castersOnly, lightView};
    const bool skyTerm = settings && settings->skyTerm && !castersOnly;
    uint32_t done = 0;
    bool failed = false;
    for (uint32_t i = 0; i < model->subsetCount && i < object->shadowBakes.size(); ++i) {
        ShadowBakeStruct_TYP* record = object->shadowBakes[i];
        const SubsetStruct_TYP& s = model->subsets[i];
        if (!record || record->done || !s.mirror)
            continue;
        if (!ShadowClassAccepted(classSet, s.materialClass)) {
            ++done;
            continue;
        }
        if (failed)
            return false;
        // Counted before the work starts, so the callback already includes the subset about to be
        // baked: the first of 4 in object 0 of 2 reports 0.125.
        ++done;
        if (progress && !progress(BakeProgress(objectIndex, objectCount, done, toDo), userData))
            return false;

        SubsetBake bake(object, i, grid, quad, scene);
        // A failed preparation ends the whole object at once; textures baked for earlier subsets
        // stay.
        if (!bake.Prepare()) {
            object->FreeShadowBake(i);
            return false;
        }
        for (uint32_t j = 0; j < lightCount; ++j) {
            Light_* light = lights[j];
            if (!light)
                continue;
            // In this mode a light takes part only if its description can be read and says it
            // casts shadows; otherwise every non-null light gets a pass.
            if (castersOnly) {
                LightDescStruct_TYP desc{};
                if (FAILED(GetLightDesc(light, &desc)) || !desc.castsShadows)
                    continue;
            }
            // Stops the remaining lights of this subset only; the sky term and Finish below still
            // run.
            if (!bake.LightPass(light))
                break;
        }
        if (skyTerm)
            bake.SkyTerm();
        // Finish comes before Failed is read, so the result takes in the whole subset.
        bake.Finish();
        // A subset whose passes failed keeps no half-made texture; the next subset ends the computation.
        failed = bake.Failed();
    }
    return true;
}

} // namespace ZTX
