#pragma once
// Small synthetic meshes for the scene logic tests.

#include <cstdint>
#include <vector>

#include "engine/scene/scene_records.h"

namespace scene_test {

inline ZTX::ModelVertexStruct_TYP Vertex(float x, float y, float z) {
    ZTX::ModelVertexStruct_TYP v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    return v;
}

inline ZTX::SubsetStruct_TYP Subset(uint32_t firstFace, uint32_t faceCount, uint32_t firstLine = 0,
                                    uint32_t lineCount = 0) {
    ZTX::SubsetStruct_TYP s = ZTX::MakeEmptySubset();
    s.firstFace = firstFace;
    s.faceCount = faceCount;
    s.firstLineVertex = firstLine;
    s.lineCount = lineCount;
    return s;
}

// A grid of w x h quads (two faces each) in the z = 0 plane.
struct Grid {
    std::vector<ZTX::ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
};

inline Grid MakeGrid(uint32_t w, uint32_t h) {
    Grid g;
    for (uint32_t y = 0; y <= h; ++y)
        for (uint32_t x = 0; x <= w; ++x)
            g.vertices.push_back(Vertex(float(x), float(y), 0.0f));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            g.faces.insert(g.faces.end(), {a, b, d, a, d, c});
        }
    return g;
}

} // namespace scene_test
