/*
 * Implements an object's lifetime, placement, materials and light slots, and the engine calls that
 * create, release and query objects. The constructor allocates the matrices, enters the object in
 * its model's list and takes a model reference; the destructor undoes this and gives the model
 * back only after its last read of it. For each subset a non-null override wins over the model's
 * material. Moving the object marks its bounds stale, and changing a material drops the impostor.
 */
#include "engine/scene/object/object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "engine/render/render_globals.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/material_merge.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/object/object_transform.h"
#include "engine/scene/model/subset_materials.h"

namespace ZTX {

namespace {
// The 16-byte aligned block must go back through _aligned_free, never delete. The matrix starts as
// identity.
smath::Mat4* NewMatrix() {
    void* p = _aligned_malloc(sizeof(smath::Mat4), 16);
    if (!p)
        throw std::bad_alloc();
    return new (p) smath::Mat4(smath::Identity());
}
} // namespace

Object_::Object_(Model_* m, const float* matrix, Material_* override) : model(m) {
    // Everything that can throw comes before the object takes references or joins its model's list: a
    // throwing constructor runs no destructor.
    world = inverse = base = drawPrefix = nullptr;
    // The pointers were nulled first so that the handler can free all four wherever the throw came
    // from; _aligned_free ignores null.
    try {
        world = NewMatrix();
        inverse = NewMatrix();
        base = NewMatrix();
        drawPrefix = NewMatrix();
        overrides.assign(model->subsetCount, nullptr);
        shadowBakes.assign(model->subsetCount, nullptr);
        // Last of the throwing steps: if push_back throws, the list is unchanged and the handler
        // has no entry to remove.
        model->objects.push_back(this);
    } catch (...) {
        _aligned_free(world);
        _aligned_free(inverse);
        _aligned_free(base);
        _aligned_free(drawPrefix);
        throw;
    }
    model->AddRef();
    ++model->objectCount;
    if (override)
        for (auto& o : overrides) {
            // One reference for each slot, so three subsets take three. The destructor releases
            // slot by slot and relies on this.
            o = override;
            AddRefMaterial(override);
        }
    SetTransform(matrix);
}

Object_::~Object_() {
    // The count is tested first because FreeOwnedRecordArray refuses a count of 0.
    if (ownedRecordCount)
        FreeOwnedRecordArray(&ownedRecords, ownedRecordCount);
    _aligned_free(ownedBlock);
    ownedBlock = nullptr;
    ownedRecordCount = 0;
    _aligned_free(world);
    _aligned_free(inverse);
    _aligned_free(drawPrefix);
    _aligned_free(base);
    auto it = std::find(model->objects.begin(), model->objects.end(), this);
    if (it != model->objects.end())
        model->objects.erase(it);
    for (auto& o : overrides) {
        ReleaseMaterial(o);
        o = nullptr;
    }
    FreeShadowBakes();
    shadowBakes.clear();
    --model->objectCount;
    for (auto*& l : planarShadowLights) {
        if (l)
            l->Release();
        l = nullptr;
    }
    if (lightPointSlots) {
        // The slot array has one entry for each of the model's light points, so its length is read
        // from the model, which must still be alive here.
        for (uint32_t i = 0; i < model->lightPointCount; ++i)
            if (lightPointSlots[i])
                lightPointSlots[i]->Release();
        delete[] lightPointSlots;
    }
    model->RemoveObjectFromVariants(this);
    if (model->currentObject == this)
        model->currentObject = nullptr; // a later device copy must not select the variant of a freed object
    if (ownerLight)
        ownerLight->Release();
    // This may free the model, so nothing after it may use the pointer.
    model->Release();
    if (impostorTexture)
        impostorTexture->Release();
}

void Object_::Release() {
    // The count starts at 1 for the creator, so a single Release without any AddRef deletes the
    // object.
    if (--refCount <= 0)
        delete this;
}

void Object_::SetTransform(const float* matrix) {
    smath::Mat4 given;
    if (matrix)
        std::memcpy(given.m, matrix, sizeof(given.m));
    // A null matrix is passed on as null, so the uninitialised local is never read.
    ObjectTransform t = ComposeObjectTransform(*base, model->halfTurn != 0, matrix ? &given : nullptr);
    *world = t.world;
    *inverse = t.inverse;
    determinant = t.determinant;
    invertible = t.invertible ? 1 : 0;
    // The box is in world space and so is stale after a move. It is only marked here, not
    // recomputed.
    boundsValid = 0;
}

void Object_::GetDrawMatrix(float out[16]) const {
    smath::Mat4 m = ComposeDrawMatrix(*drawPrefix, model->halfTurn != 0, *world);
    std::memcpy(out, m.m, sizeof(m.m));
}

bool Object_::HasTransparency() const {
    // The switch alone decides, even when the override alpha is 1.0.
    if (alphaOverrideOn)
        return true;
    // Both counts limit the loop: overrides got its size at construction, while the model's count
    // is read now.
    for (uint32_t i = 0; i < model->subsetCount && i < overrides.size(); ++i) {
        // An opaque override hides a transparent model material: override alpha 1.0 over model
        // alpha 0.5 does not count as transparent.
        Material_* m = overrides[i] ? overrides[i] : model->subsets[i].material;
        if (m && MaterialDiffuseAlpha(m) != 1.0f)
            return true;
    }
    return false;
}

HRESULT Object_::SetSubsetMaterial(Material_* changes, uint32_t index) {
    if (index >= model->subsetCount || index >= overrides.size())
        return E_FAIL;
    Material_** slot = &overrides[index];
    // Starting from an existing override lets successive changes add up; only the first change
    // starts from the model's material.
    const Material_* source = *slot ? *slot : (model->subsets ? model->subsets[index].material : nullptr);
    const HRESULT hr = MergeIntoPrivateCopy(slot, source, changes);
    if (FAILED(hr))
        return hr;
    // The impostor shows the old materials.
    if (impostorTexture) {
        impostorTexture->Release();
        impostorTexture = nullptr;
    }
    return S_OK;
}

Material_* Object_::GetSubsetMaterial(uint32_t index, uint8_t* fromModel) const {
    if (index >= model->subsetCount || index >= overrides.size())
        return nullptr;
    // A bad index returned above without writing fromModel. From here on it is 1 whenever the slot
    // is empty, even if the model has no material for the subset either.
    Material_* m = overrides[index];
    if (fromModel)
        *fromModel = m ? 0 : 1;
    if (!m)
        m = model->subsets[index].material;
    AddRefMaterial(m);
    return m;
}

void Object_::SetImpostor(Texture_* texture, int32_t mode) {
    if (texture == impostorTexture && mode == impostorMode)
        return;
    impostorMode = mode;
    // The new reference is taken before the old one is dropped. The texture can be the same with
    // only the mode changed, and releasing first could destroy it.
    if (texture)
        texture->AddRef();
    if (impostorTexture)
        impostorTexture->Release();
    impostorTexture = texture;
}

HRESULT CreateObject(Model_* model, Object_** out, const float* matrix) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!model)
        return E_INVALIDARG;
    // The constructor signals failed allocations by throwing; they become an HRESULT here, and
    // *out stays null. On success the caller holds the object's first reference.
    try {
        *out = new Object_(model, matrix, nullptr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ReleaseObject(Object_** object) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!object)
        return E_INVALIDARG;
    // The caller's pointer is cleared even when other references keep the object alive. A pointer
    // that is already null is accepted and gives S_OK.
    if (*object)
        (*object)->Release();
    *object = nullptr;
    return S_OK;
}

HRESULT GetObjectModel(Object_* object, Model_** out) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!object || !out)
        return E_INVALIDARG;
    *out = object->model;
    // The caller gets a reference of its own and must release it.
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

HRESULT SetObjectLight(Object_* object, uint32_t index, Light_* light) {
    if (!object)
        return E_INVALIDARG;
    const uint32_t count = object->model->lightPointCount;
    if (index >= count)
        return E_FAIL;
    if (!object->lightPointSlots) {
        // The array is made on first use, with all slots null, and sized by the model's light
        // point count, the same count the destructor walks.
        object->lightPointSlots = new (std::nothrow) Light_*[count]();
        if (!object->lightPointSlots)
            return E_OUTOFMEMORY;
    }
    if (light) {
        // Taking the reference first keeps the light alive when it is set again into the slot that
        // already holds it.
        light->AddRef();
        if (object->lightPointSlots[index])
            object->lightPointSlots[index]->Release();
        object->lightPointSlots[index] = light;
    }
    return S_OK;
}

HRESULT FreeOwnedRecordArray(OwnedRecordStruct_TYP** records, uint32_t count) {
    OwnedRecordStruct_TYP* array = records ? *records : nullptr;
    if (!array)
        return count == 0 ? S_OK : E_FAIL;
    if (count == 0)
        return E_FAIL;
    // The buffers go first because their pointers live in the array. Words 1 and 6 are not owned
    // buffers and are left alone.
    for (uint32_t i = 0; i < count; ++i)
        for (int w : {0, 2, 3, 4, 5})
            std::free(array[i].words[w]);
    std::free(array);
    *records = nullptr;
    return S_OK;
}

} // namespace ZTX
