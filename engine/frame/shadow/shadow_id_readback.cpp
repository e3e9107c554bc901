#include "engine/frame/shadow/shadow_id_readback.h"

#include <algorithm>
#include <cstring>

namespace ZTX {

namespace {

// Bytes a pixel, and the bits of a pixel that carry the id: the top byte of an X8 format (and the top bit of
// X1R5G5B5) is undefined, so it is masked off.
bool PixelLayout(uint32_t format, uint32_t* bytes, uint32_t* mask) {
    switch (format) {
    case 21: // D3DFMT_A8R8G8B8
        *bytes = 4;
        *mask = 0xFFFFFFFFu;
        return true;
    case 22: // D3DFMT_X8R8G8B8
        *bytes = 4;
        *mask = 0x00FFFFFFu;
        return true;
    case 23: // D3DFMT_R5G6B5
    case 25: // D3DFMT_A1R5G5B5
        *bytes = 2;
        *mask = 0xFFFFu;
        return true;
    case 24: // D3DFMT_X1R5G5B5
        *bytes = 2;
        *mask = 0x7FFFu;
        return true;
    default:
        return false;
    }
}

} // namespace

bool ShadowIdReadBack(uintptr_t user, ReadBackStruct_TYP* rb) {
    auto* c = reinterpret_cast<IdCollector_*>(user);
    if (!c || !rb || !rb->bits)
        return false;
    const int32_t left = std::max({c->rect[0], rb->partRect[0], 0});
    const int32_t top = std::max({c->rect[1], rb->partRect[1], 0});
    const int32_t right = std::min(c->rect[2], rb->partRect[2]);
    const int32_t bottom = std::min(c->rect[3], rb->partRect[3]);
    if (left >= right || top >= bottom)
        return false;
    c->BuildIdTable();
    uint32_t bytes = 0, mask = 0;
    if (!PixelLayout(rb->format, &bytes, &mask))
        return false;
    const auto* base = static_cast<const uint8_t*>(rb->bits);
    uint32_t last = 0;
    for (int32_t y = top; y < bottom; ++y) {
        // The record's bits are the locked surface's origin, and the part's rectangle lies in that surface.
        const uint8_t* row = base + int64_t(y) * rb->pitch;
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* p = row + int64_t(x) * bytes;
            uint32_t value = 0;
            if (bytes == 4) {
                std::memcpy(&value, p, 4);
            } else {
                uint16_t v16 = 0;
                std::memcpy(&v16, p, 2);
                value = v16;
            }
            value &= mask;
            if (value == 0 || value == last)
                continue;
            last = value;
            if (value >= c->idTable.size())
                continue;
            const auto [frameIndex, subset] = c->idTable[value];
            if (frameIndex < c->objectCount && c->objects && c->objects[frameIndex] &&
                subset < c->subsetLimits[frameIndex])
                c->seen[frameIndex].insert(subset);
        }
    }
    return false;
}

void CollectVisibility(const IdCollector_& c, std::vector<ShadowVisibilityStruct_TYP>* out) {
    out->clear();
    for (const auto& [objectIndex, subsets] : c.seen)
        out->push_back({objectIndex, std::vector<uint32_t>(subsets.begin(), subsets.end())});
}

} // namespace ZTX
