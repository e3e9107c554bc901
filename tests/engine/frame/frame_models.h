#pragma once
// Small scenes for the frame tests: a cube and quads of the solid models' faces as models in one material or
// in several subsets, and the solid models' directional light.

#include <vector>

#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "tests/support/solid_models/solid_models.h"

namespace frame_test {

using namespace ZTX;

using solid_models::DirectionalLight;
using solid_models::Mesh;

using solid_models::AddRectFace;

inline Mesh Cube() {
    Mesh m;
    const float axes[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& a : axes)
        AddRectFace(m, a[0], a[1], a[2], 1.0f, 1.0f);
    return m;
}

// A square facing +z at height z.
inline Mesh Quad(float z, float h) {
    return solid_models::Rect(-h, -h, h, h, z);
}

// A model of one subset in the material, whose reference it takes over; released by the caller.
inline Model_* MakeModel(const Mesh& mesh, Material_* mat) {
    SubsetStruct_TYP s = MakeEmptySubset();
    s.faceCount = uint32_t(mesh.faces.size() / 3);
    s.material = mat;
    HRESULT hr = E_FAIL;
    auto* model = new Model_(mesh.vertices.data(), uint32_t(mesh.vertices.size()), mesh.faces.data(),
                             s.faceCount, nullptr, 0, &s, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    LoadedPart_* p = mat;
    ReleaseLoadedPart(&p); // the subset holds its own reference
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

// The same in one colour material.
inline Model_* MakeModel(const Mesh& mesh, float r, float g, float b, float a, bool twoSided = false) {
    Material_* mat = nullptr;
    if (CreateMaterialFromColor(r, g, b, a, &mat) != S_OK)
        return nullptr;
    if (twoSided)
        mat->flags |= kMatFlagTwoSided;
    return MakeModel(mesh, mat);
}

// A model of several subsets: subset k takes the next faces[k] faces of the mesh in materials[k], whose
// references it takes over. Released by the caller.
inline Model_* MakeModel(const Mesh& mesh, const std::vector<uint32_t>& faces,
                         const std::vector<Material_*>& materials) {
    std::vector<SubsetStruct_TYP> subsets;
    uint32_t first = 0;
    for (size_t k = 0; k < faces.size(); ++k) {
        SubsetStruct_TYP s = MakeEmptySubset();
        s.firstFace = first;
        s.faceCount = faces[k];
        s.material = materials[k];
        first += faces[k];
        subsets.push_back(s);
    }
    HRESULT hr = E_FAIL;
    auto* model =
        new Model_(mesh.vertices.data(), uint32_t(mesh.vertices.size()), mesh.faces.data(), first, nullptr, 0,
                   subsets.data(), uint32_t(subsets.size()), nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    for (Material_* m : materials) {
        LoadedPart_* p = m;
        ReleaseLoadedPart(&p);
    }
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

} // namespace frame_test
