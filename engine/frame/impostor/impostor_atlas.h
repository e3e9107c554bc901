#pragma once
// The impostor atlas: pictures of a model from 8 azimuths by 5 elevations in one texture, the cell a view
// direction picks, and the billboard fan the cell is drawn on. Windows-free.

#include <cstdint>

#include "engine/core/scene_math.h"

namespace ZTX {

constexpr uint32_t kImpostorColumns = 8; // azimuths, 45 degrees apart
constexpr uint32_t kImpostorRows = 5;    // elevations from below (-90 degrees) to above (+90), 45 apart
constexpr uint32_t kImpostorAtlasWidth = 512, kImpostorAtlasHeight = 256;
constexpr uint32_t kImpostorPictureSize = 128;
constexpr uint32_t kImpostorFanVertices = 10; // centre, eight rim corners, the first again

struct AtlasRect {
    uint32_t left, top, right, bottom;
};

// Pixels of cell (column, row) in an atlas surface of width x height.
AtlasRect ImpostorCellRect(uint32_t column, uint32_t row, uint32_t width, uint32_t height);

// The model's turn for the picture of a cell: azimuth column x pi / 4, elevation row x pi / 4 - pi / 2.
float ImpostorAzimuth(uint32_t column);
float ImpostorElevation(uint32_t row);

struct AtlasCell {
    uint32_t column, row;
};
// The cell whose picture was taken nearest to the direction d from the model toward the eye (model space).
// Straight above picks the top row, not one past it.
AtlasCell ImpostorCellForDirection(smath::Vec3 d);

struct FanVertex {
    float x, y; // unit octagon around the origin
    float s, t; // the unit square of the cell: s along x, t down y
};
// Vertex k of the billboard fan (k below kImpostorFanVertices).
FanVertex ImpostorFanVertex(uint32_t k);

// The billboard's frame in model space: right r, up u, toward the eye d (unit vectors), for the direction
// from the model's centre toward the eye.
void ImpostorBillboardAxes(smath::Vec3 towardEye, smath::Vec3* r, smath::Vec3* u, smath::Vec3* d);

} // namespace ZTX
