#pragma once
// Reading the ids of the visibility pass back from a drawn part. Windows-free.

#include <cstdint>
#include <vector>

#include "engine/render/render_params.h"
#include "engine/scene/draw/shadow_ids.h"

namespace ZTX {

// The read-back callback of the visibility pass (user data: the IdCollector_): adds the subsets whose ids
// lie in the collector's rectangle to its result. Always false (nothing is presented).
bool ShadowIdReadBack(uintptr_t collector, ReadBackStruct_TYP* readBack);

// One object that showed subsets, with its subset indices ascending.
struct ShadowVisibilityStruct_TYP {
    uint32_t objectIndex;
    std::vector<uint32_t> subsets;
};
// The collector's result in ascending object index.
void CollectVisibility(const IdCollector_& collector, std::vector<ShadowVisibilityStruct_TYP>* out);

} // namespace ZTX
