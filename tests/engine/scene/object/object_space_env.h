#pragma once
// The started engine and small models of stacked squares for the object tests under Wine.

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/context/engine.h"
#include "tests/support/engine_env/engine_env.h"
#include "engine/render/material/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace object_test {

using engine_env::EngineEnvironment;

struct Layer {
    float z;        // a square at this height, facing +z
    uint32_t faces; // a fan of this many triangles around the centre (4: the square itself)
    float alpha;
    bool twoSided;
    float r = 0.5f, g = 0.5f, b = 0.5f;
    float x = 0.0f, y = 0.0f, half = 1.0f; // centre and half size
};

// A model with one subset per layer, each in its own grey material; null when it cannot be built.
inline ZTX::Model_* MakeLayers(const std::vector<Layer>& layers) {
    std::vector<ZTX::ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
    std::vector<ZTX::SubsetStruct_TYP> subsets;
    for (const Layer& l : layers) {
        ZTX::SubsetStruct_TYP s = ZTX::MakeEmptySubset();
        s.firstFace = uint32_t(faces.size() / 3);
        s.faceCount = l.faces;
        // A fan around the square's centre over its border, counter-clockwise seen from +z.
        const uint32_t centre = uint32_t(vertices.size());
        ZTX::ModelVertexStruct_TYP c{{l.x, l.y, l.z}, 0, 0, {0, 0, 1}};
        vertices.push_back(c);
        for (uint32_t k = 0; k <= l.faces; ++k) {
            const float a = 6.2831853f * float(k) / float(l.faces) + 0.7853982f;
            const float radius = 1.41421356f * l.half;
            ZTX::ModelVertexStruct_TYP v{
                {l.x + radius * std::cos(a), l.y + radius * std::sin(a), l.z}, 0, 0, {0, 0, 1}};
            vertices.push_back(v);
        }
        for (uint32_t k = 0; k < l.faces; ++k)
            for (uint32_t i : {centre, centre + 1 + k, centre + 2 + k})
                faces.push_back(i);
        ZTX::Material_* m = nullptr;
        ZTX::CreateMaterialFromColor(l.r, l.g, l.b, l.alpha, &m);
        if (m && l.twoSided)
            m->flags |= ZTX::kMatFlagTwoSided;
        s.material = m;
        s.extraWord = 100 + uint32_t(subsets.size());
        subsets.push_back(s);
    }
    HRESULT hr = E_FAIL;
    auto* model = new ZTX::Model_(vertices.data(), uint32_t(vertices.size()), faces.data(),
                                  uint32_t(faces.size() / 3), nullptr, 0, subsets.data(),
                                  uint32_t(subsets.size()), nullptr, nullptr, &hr, 0, 0, nullptr, 0, 1);
    for (auto& s : subsets) {
        ZTX::LoadedPart_* p = s.material;
        ZTX::ReleaseLoadedPart(&p); // the model keeps its own references
    }
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

} // namespace object_test
