#pragma once
// Bounding boxes of models and subsets over plain vertex and index arrays.

#include <cstdint>

#include "engine/scene/scene_records.h"

namespace ZTX {

// min (1e10, ...) and max (-1e10, ...): the box of nothing.
void EmptyBox(float min[3], float max[3]);
bool IsEmptyBox(const float min[3], const float max[3]);
// Widens the box by count vertices whose positions start every stride bytes.
void WidenBox(const void* vertices, uint32_t count, uint32_t stride, float min[3], float max[3]);
// Widens the box by the corners of faceCount faces from firstFace (16-bit indices; corners outside the
// vertices are skipped).
void WidenBoxByFaces(const void* vertices, uint32_t vertexCount, uint32_t stride, const uint16_t* indices,
                     uint32_t firstFace, uint32_t faceCount, float min[3], float max[3]);
// Centre and radius (half the diagonal); an empty box gives a zero box, centre 0 and radius 0.
void FinishBox(float min[3], float max[3], float centre[3], float* radius);

} // namespace ZTX
