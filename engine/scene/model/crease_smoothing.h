#pragma once
// Crease-angle smoothing: a vertex shared by faces that meet at a sharp angle is split, one copy per group
// of faces whose normals lie within the angle, so that computed normals keep the crease.

#include <cstdint>
#include <vector>

#include "engine/scene/scene_records.h"

namespace ZTX {

constexpr float kDefaultCreaseAngle = 0.5235988f; // 30 degrees
constexpr float kMaxCreaseAngle = 2.0943952f;     // 120 degrees

// 0 stays 0 (no smoothing); below 0 or above 120 degrees: 30 degrees.
float ClampCreaseAngle(float angle);

// Splits vertices in place: copies are appended to vertices and the faces (three indices each, all below
// the vertex count) are rewritten to use them. angle must be clamped and non-zero.
void SplitVerticesByCrease(std::vector<ModelVertexStruct_TYP>& vertices, std::vector<uint32_t>& faces,
                           float angle);

} // namespace ZTX
