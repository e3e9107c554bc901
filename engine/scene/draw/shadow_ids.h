#pragma once
// The ids of the visibility pass of shadow computation: each subset drawn in the id modes (8 and 9) gets one
// 32-bit colour, handed out from 1 in the order subsets are first drawn, and the collector keeps which
// subsets the read-back found. Windows-free.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace ZTX {

class Object_;

class IdCollector_ {
  public:
    // rect: left, top, right, bottom of the area read back (right and bottom exclusive). subsetLimits: for
    // each object of the pass, its model's subset count (0 for a missing object or model).
    IdCollector_(const int32_t rect[4], uint32_t objectCount, Object_** objects,
                 std::vector<uint32_t> subsetLimits);
    ~IdCollector_();

    // Sizes the id table to the id map's entries + 1 and stores each entry's pair at its id.
    void BuildIdTable();

    int32_t rect[4];
    uint32_t objectCount;
    Object_** objects;
    std::vector<uint32_t> subsetLimits;
    std::map<uint32_t, std::set<uint32_t>> seen; // object index to the subsets seen
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> ids;
    std::vector<std::pair<uint32_t, uint32_t>> idTable; // id to (frame index, subset)
    uint32_t nextId = 1;                                // 0 is the clear colour: nothing
};

// The id of (frame index, subset): the one it already has, or the next one. 0 without a collector. The fourth
// word is not read.
void GetShadowId(uint32_t frameIndex, uint32_t subset, IdCollector_* collector, uint32_t unused,
                 uint32_t* id);

} // namespace ZTX
