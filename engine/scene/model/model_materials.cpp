// Model_: the materials of its subsets.

#include <algorithm>

#include "engine/render/material/material.h"
#include "engine/scene/model/material_merge.h"
#include "engine/scene/model/model.h"

namespace ZTX {

// Works on one subset by its index, unlike SetSubsetMaterials, which goes by material slot: other
// pieces of the same split subset keep their material.
HRESULT Model_::SetSubsetMaterial(Material_* change, uint32_t index) {
    if (!subsets || index >= subsetCount)
        return E_FAIL;
    Material_** slot = &subsets[index].material;
    return MergeIntoPrivateCopy(slot, *slot, change);
}

Material_* Model_::GetSubsetMaterial(uint32_t index) const {
    if (!subsets || index >= subsetCount)
        return nullptr;
    Material_* material = subsets[index].material;
    // The added reference belongs to the caller, who must release it. A null result means either a
    // bad index or a subset without a material.
    if (material)
        material->AddRef();
    return material;
}

// One more than the highest slot in use, but at least the subset count: three subsets with slots
// 0, 1 and 5 give 6.
uint32_t Model_::SlotCount() const {
    uint32_t slots = subsetCount;
    for (uint32_t i = 0; subsets && i < subsetCount; ++i)
        if (subsets[i].materialSlot != kNoMaterialSlot)
            slots = std::max(slots, uint32_t(subsets[i].materialSlot) + 1);
    return slots;
}

HRESULT Model_::SetSubsetMaterials(Material_* const* changes, uint32_t count) {
    if (!changes)
        return E_INVALIDARG;
    // By material slot: a subset split into pieces (16-bit buckets, smoothing) keeps its slot in every piece.
    HRESULT result = S_OK;
    for (uint32_t i = 0; subsets && i < subsetCount; ++i) {
        const uint32_t k = subsets[i].materialSlot;
        // With slots 0, 1, 1, 2 and a count of 2, the second and third subsets both take
        // changes[1] and the fourth is left alone.
        if (k >= count)
            continue;
        Material_** slot = &subsets[i].material;
        const HRESULT hr = MergeIntoPrivateCopy(slot, *slot, changes[k]);
        // The first failure is kept for the caller, but the remaining subsets are still merged.
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

} // namespace ZTX
