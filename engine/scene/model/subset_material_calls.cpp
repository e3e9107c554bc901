// The engine calls that set and read the materials of a model's subsets and of an object's slots.

#include <algorithm>

#include "engine/core/guarded_call.h"
#include "engine/render/material/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/object/object.h"

namespace ZTX {

HRESULT GetModelSubsetCount(Model_* model, uint32_t* count) {
    if (!model || !count)
        return E_INVALIDARG;
    *count = model->subsetCount;
    return S_OK;
}

HRESULT SetModelSubsetMaterial(Model_* model, uint32_t subsetIndex, Material_* material) {
    return GuardedCall([&]() -> HRESULT {
        if (!model)
            return E_INVALIDARG;
        // Indices run from 0 to subsetCount - 1: with 4 subsets, 3 passes and 4 gives E_FAIL. A
        // null material is not refused here but handed on to the model.
        if (subsetIndex >= model->subsetCount)
            return E_FAIL;
        return model->SetSubsetMaterial(material, subsetIndex);
    });
}

HRESULT GetModelSubsetMaterial(Model_* model, uint32_t subsetIndex, Material_** out) {
    // Cleared before the checks, so that a caller finds null after a failure and not an old
    // pointer.
    if (out)
        *out = nullptr;
    if (!model || !out)
        return E_INVALIDARG;
    if (subsetIndex >= model->subsetCount)
        return E_FAIL;
    *out = model->GetSubsetMaterial(subsetIndex);
    return S_OK;
}

HRESULT SetObjectSlotMaterial(Object_* object, uint32_t slot, Material_* material) {
    return GuardedCall([&]() -> HRESULT {
        if (!object || !object->model)
            return E_INVALIDARG;
        const Model_* model = object->model;
        if (slot >= model->SlotCount())
            return E_FAIL;
        // Several subsets can share one slot, so a failure does not end the loop: the remaining
        // subsets still get the material and the first error is returned. A slot in range that no
        // subset uses gives S_OK.
        HRESULT result = S_OK;
        for (uint32_t i = 0; model->subsets && i < model->subsetCount; ++i) {
            if (model->subsets[i].materialSlot != slot)
                continue;
            const HRESULT hr = object->SetSubsetMaterial(material, i);
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
        return result;
    });
}

} // namespace ZTX
