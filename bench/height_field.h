#pragma once
// The benchmarks' test model: a height field with ridges (creases for the smoothing) of about `triangles`
// triangles in eight subsets of row bands.

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/scene/scene_records.h"

namespace bench {

struct HeightField {
    std::vector<ZTX::ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
    std::vector<ZTX::SubsetStruct_TYP> subsets;
};

inline HeightField MakeHeightField(uint32_t triangles) {
    HeightField m;
    uint32_t w = uint32_t(std::sqrt(triangles / 2.0));
    uint32_t h = triangles / (2 * w);
    for (uint32_t y = 0; y <= h; ++y)
        for (uint32_t x = 0; x <= w; ++x) {
            ZTX::ModelVertexStruct_TYP v{};
            v.position[0] = float(x);
            v.position[1] = float(y);
            v.position[2] = ((x / 4 + y / 4) % 2) ? 1.0f : 0.0f; // ridges give creases
            v.u = float(x) / w;
            v.v = float(y) / h;
            m.vertices.push_back(v);
        }
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            m.faces.insert(m.faces.end(), {a, b, d, a, d, c});
        }
    const uint32_t faces = uint32_t(m.faces.size() / 3), bands = 8;
    for (uint32_t i = 0; i < bands; ++i) {
        ZTX::SubsetStruct_TYP s = ZTX::MakeEmptySubset();
        s.firstFace = faces * i / bands;
        s.faceCount = faces * (i + 1) / bands - s.firstFace;
        m.subsets.push_back(s);
    }
    return m;
}

} // namespace bench
