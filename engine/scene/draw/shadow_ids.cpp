/*
 * Gives each pair of frame index and subset one id through a map, then turns the map round into a
 * table indexed by id; ids handed out after BuildIdTable are missing from the table until it runs
 * again.
 */
#include "engine/scene/draw/shadow_ids.h"

#include <cstring>

namespace ZTX {

IdCollector_::IdCollector_(const int32_t r[4], uint32_t count, Object_** list, std::vector<uint32_t> limits)
    : objectCount(count), objects(list), subsetLimits(std::move(limits)) {
    std::memcpy(rect, r, sizeof rect);
    // A short list is padded with 0, a longer one cut.
    subsetLimits.resize(count, 0);
}

IdCollector_::~IdCollector_() = default;

void IdCollector_::BuildIdTable() {
    // With ids 1 to 3 the table has 4 slots, and slot 0 keeps the all-ones pair.
    idTable.assign(ids.size() + 1, {0xFFFFFFFFu, 0xFFFFFFFFu});
    for (const auto& [pair, id] : ids)
        if (id < idTable.size())
            idTable[id] = pair;
}

void GetShadowId(uint32_t frameIndex, uint32_t subset, IdCollector_* collector, uint32_t, uint32_t* id) {
    *id = 0;
    if (!collector)
        return;
    const auto key = std::make_pair(frameIndex, subset);
    auto it = collector->ids.find(key);
    if (it != collector->ids.end()) {
        *id = it->second;
        return;
    }
    *id = collector->nextId++;
    collector->ids.emplace(key, *id);
}

} // namespace ZTX
