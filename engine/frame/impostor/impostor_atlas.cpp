/*
 * Holds the geometry that ties making the atlas to showing it. Azimuth and elevation turn the
 * model for a cell's picture, and the direction lookup finds that cell again from the eye's
 * position. The two must agree on column 0 facing -x and row 0 facing down.
 */
#include "engine/frame/impostor/impostor_atlas.h"

#include <cmath>

namespace ZTX {

using namespace smath;

namespace {

constexpr float kPi = 3.14159265358979f;

// x + 0.5 rounded toward zero.
uint32_t Near(float x) {
    return uint32_t(x + 0.5f);
}

} // namespace

AtlasRect ImpostorCellRect(uint32_t column, uint32_t row, uint32_t width, uint32_t height) {
    const float w = float(width) / kImpostorColumns, h = float(height) / kImpostorRows;
    // With 256 pixels for 5 rows a cell is 51.2 high: row 3 starts at 153.6, rounded to 154, and
    // ends at 154 + 51 = 205.
    const uint32_t left = Near(float(column) * w), top = Near(float(row) * h);
    return {left, top, left + Near(w), top + Near(h)};
}

float ImpostorAzimuth(uint32_t column) {
    return float(column) * kPi / 4;
}

float ImpostorElevation(uint32_t row) {
    return float(row) * kPi / 4 - kPi / 2;
}

AtlasCell ImpostorCellForDirection(Vec3 d) {
    const double azimuth = std::atan2(double(d.y), double(d.x)) / (2 * 3.14159265358979) + 0.5;
    const double elevation =
        std::atan2(double(d.z), std::sqrt(double(d.x) * d.x + double(d.y) * d.y)) / 3.14159265358979 + 0.5;
    // Columns round to the nearest and wrap: -x gives 8.5, then 8, then column 0; +x gives column
    // 4.
    const uint32_t column = uint32_t(kImpostorColumns * azimuth + 0.5) % kImpostorColumns;
    uint32_t row = uint32_t(kImpostorRows * elevation);
    if (row >= kImpostorRows)
        row = kImpostorRows - 1;
    return {column, row};
}

FanVertex ImpostorFanVertex(uint32_t k) {
    if (k == 0)
        return {0, 0, 0.5f, 0.5f};
    const float a = float(k - 1) * kPi / 4;
    const float x = std::cos(a), y = std::sin(a);
    return {x, y, (x + 1) / 2, (1 - y) / 2};
}

void ImpostorBillboardAxes(Vec3 towardEye, Vec3* r, Vec3* u, Vec3* d) {
    *d = Normalize(towardEye);
    *r = Normalize(Cross({0, 0, 1}, *d));
    // Straight above or below: the right of the picture the cell holds.
    if (Length(*r) == 0.0f) {
        // Straight above, the lookup gives column 4, azimuth pi, so right becomes about (0, 1, 0).
        const float a = ImpostorAzimuth(ImpostorCellForDirection(*d).column);
        *r = {std::sin(a), -std::cos(a), 0};
    }
    *u = Cross(*d, *r);
}

} // namespace ZTX
