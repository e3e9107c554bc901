#pragma once
// Geometry drawn by shadow baking, as arrays for the model constructor: the grid of 360 x 360 vertices lit in
// place of a subset by point and spot lights, the quad lit by directional lights, and the rectangle that
// stands in for a single-face panel. Windows-free.

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"
#include "engine/scene/scene_records.h"

namespace ZTX {

constexpr uint32_t kBakeGridSide = 360;

struct BakeModelArrays {
    std::vector<ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces; // three indices a face
};
// The unit square in 360 x 360 vertices (no normals), two faces a cell: 257,762 faces.
BakeModelArrays BakeGridArrays();
// The unit square in two faces.
BakeModelArrays BakeQuadArrays();

// A corner of a panel face.
struct PanelCorner {
    smath::Vec3 position, normal;
};
// A panel's triangle extended to the rectangle over its edge most along the tangent t: the corners reordered
// so that edge P0 P1 is that edge, then Q1 and Q2 over the far corner (faces (0, 1, 2), (1, 3, 2), (2, 4,
// 0)). Texture coordinates stay 0.
BakeModelArrays PanelSubstituteArrays(const PanelCorner corners[3], smath::Vec3 tangent);

} // namespace ZTX
