#pragma once
// Starts the engine once for the scene tests and gives a few model fixtures.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/scene/model.h"

namespace scene_wine {

class EngineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { startResult = ZTX::ZXStart(nullptr); }
    void TearDown() override { ZTX::ZXStop(); }
    static inline int32_t startResult = -1;
};

inline ZTX::ModelVertexStruct_TYP V(float x, float y, float z) {
    ZTX::ModelVertexStruct_TYP v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[2] = 1.0f;
    return v;
}

inline ZTX::SubsetStruct_TYP S(uint32_t first, uint32_t count, uint32_t firstLine = 0, uint32_t lines = 0) {
    ZTX::SubsetStruct_TYP s = ZTX::MakeEmptySubset();
    s.firstFace = first;
    s.faceCount = count;
    s.firstLineVertex = firstLine;
    s.lineCount = lines;
    return s;
}

struct GridModel {
    std::vector<ZTX::ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
};

// w x h quads in z = 0 (two faces each), x from 0 to w, y from 0 to h.
inline GridModel Grid(uint32_t w, uint32_t h) {
    GridModel g;
    for (uint32_t y = 0; y <= h; ++y)
        for (uint32_t x = 0; x <= w; ++x)
            g.vertices.push_back(V(float(x), float(y), 0.0f));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            g.faces.insert(g.faces.end(), {a, b, d, a, d, c});
        }
    return g;
}

} // namespace scene_wine
