#pragma once
// Small scenes for the frame tests: square faces, a cube and quads as models in one material, a directional
// light.

#include <vector>

#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"

namespace frame_test {

using namespace ZTX;

struct Mesh {
    std::vector<ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
};

// One square face of half size h around c, with tangents u and v (u x v is the outward normal).
inline void AddFace(Mesh& m, const float c[3], const float u[3], const float v[3], float h) {
    const uint32_t base = uint32_t(m.vertices.size());
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corner) {
        ModelVertexStruct_TYP vx{};
        for (int i = 0; i < 3; ++i) {
            vx.position[i] = c[i] + h * (k[0] * u[i] + k[1] * v[i]);
            vx.normal[i] = n[i];
        }
        m.vertices.push_back(vx);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.faces.push_back(base + i);
}

inline Mesh Cube() {
    Mesh m;
    const float axes[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& a : axes)
        AddFace(m, a[0], a[1], a[2], 1.0f);
    return m;
}

// A square facing +z at height z.
inline Mesh Quad(float z, float h) {
    Mesh m;
    const float c[3] = {0, 0, z}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    AddFace(m, c, u, v, h);
    return m;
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

inline Light_* DirectionalLight(float x, float y, float z) {
    LightDescStruct_TYP desc;
    SetLightDescDefaults(&desc);
    desc.light.Type = 3;
    desc.light.Ambient = {0, 0, 0, 1};
    Light_* light = nullptr;
    CreateLight(&desc, &light);
    const float dir[3] = {x, y, z};
    if (light)
        SetLightDirection(light, dir); // the light's frame follows the direction
    return light;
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
