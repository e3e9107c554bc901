/*
 * Grows axis-aligned boxes around vertex positions and turns a finished box into a centre and
 * radius. A box starts inverted from EmptyBox, is widened any number of times, and goes to
 * FinishBox last, because that step replaces a box nothing was added to with zeros. The caller's
 * min and max carry the state between calls.
 */
#include "engine/scene/model/model_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZTX {

void EmptyBox(float min[3], float max[3]) {
    for (int i = 0; i < 3; ++i) {
        min[i] = 1e10f;
        max[i] = -1e10f;
    }
}

bool IsEmptyBox(const float min[3], const float max[3]) {
    // A single point is not empty, since min equals max there. The negated test makes a NaN bound
    // count as empty.
    return !(min[0] <= max[0] && min[1] <= max[1] && min[2] <= max[2]);
}

namespace {
// The box is widened in locals: the vertex bytes may alias the caller's box, which would keep it in memory.
struct Box {
    float lo[3], hi[3];
    Box(const float min[3], const float max[3]) {
        std::memcpy(lo, min, sizeof(lo));
        std::memcpy(hi, max, sizeof(hi));
    }
    void Widen(const uint8_t* p) {
        float pos[3];
        std::memcpy(pos, p, sizeof(pos));
        for (int i = 0; i < 3; ++i) {
            // A NaN coordinate fails both comparisons, so the bound keeps its value.
            lo[i] = std::min(lo[i], pos[i]);
            hi[i] = std::max(hi[i], pos[i]);
        }
    }
    void Store(float min[3], float max[3]) const {
        std::memcpy(min, lo, sizeof(lo));
        std::memcpy(max, hi, sizeof(hi));
    }
};
} // namespace

void WidenBox(const void* vertices, uint32_t count, uint32_t stride, float min[3], float max[3]) {
    const uint8_t* p = static_cast<const uint8_t*>(vertices);
    if (!p || stride < 12)
        return;
    Box box(min, max);
    for (uint32_t v = 0; v < count; ++v)
        box.Widen(p + size_t(v) * stride);
    box.Store(min, max);
}

void WidenBoxByFaces(const void* vertices, uint32_t vertexCount, uint32_t stride, const uint16_t* indices,
                     uint32_t firstFace, uint32_t faceCount, float min[3], float max[3]) {
    const uint8_t* p = static_cast<const uint8_t*>(vertices);
    if (!p || !indices || stride < 12)
        return;
    Box box(min, max);
    for (size_t c = size_t(firstFace) * 3; c < (size_t(firstFace) + faceCount) * 3; ++c)
        if (indices[c] < vertexCount)
            box.Widen(p + size_t(indices[c]) * stride);
    box.Store(min, max);
}

void FinishBox(float min[3], float max[3], float centre[3], float* radius) {
    if (IsEmptyBox(min, max))
        for (int i = 0; i < 3; ++i)
            min[i] = max[i] = 0.0f;
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A box from (0, 0, 0) to (2, 4, 4) gives centre (1, 2, 2), d2 = 36 and radius 3.
        centre[i] = (min[i] + max[i]) * 0.5f;
        d2 += (max[i] - min[i]) * (max[i] - min[i]);
    }
    if (radius)
        *radius = std::sqrt(d2) * 0.5f;
}

} // namespace ZTX
