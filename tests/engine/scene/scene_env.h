#pragma once
// Starts the engine once for the scene tests and gives a few model fixtures.

#include <gtest/gtest.h>

#include <vector>

#include "engine/context/engine.h"
#include "tests/support/engine_env/engine_env.h"
#include "engine/scene/model/model.h"
#include "tests/engine/scene/model/scene_fixtures.h"

namespace scene_wine {

using engine_env::EngineEnvironment;

// The shared scene fixtures with normals along +z.
inline ZTX::ModelVertexStruct_TYP V(float x, float y, float z) {
    ZTX::ModelVertexStruct_TYP v = scene_test::Vertex(x, y, z);
    v.normal[2] = 1.0f;
    return v;
}

inline ZTX::SubsetStruct_TYP S(uint32_t first, uint32_t count, uint32_t firstLine = 0, uint32_t lines = 0) {
    return scene_test::Subset(first, count, firstLine, lines);
}

using GridModel = scene_test::Grid;

// w x h quads in z = 0 (two faces each), x from 0 to w, y from 0 to h.
inline GridModel Grid(uint32_t w, uint32_t h) {
    GridModel g = scene_test::MakeGrid(w, h);
    for (auto& v : g.vertices)
        v.normal[2] = 1.0f;
    return g;
}

} // namespace scene_wine
