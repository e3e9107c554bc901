#pragma once
// Small models in one colour and a directional light for frame tests under Wine.

#include <cstdint>
#include <vector>

#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"

namespace solid_models {

struct Mesh {
    std::vector<ZTX::ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
};

// One square of half size h around c, with tangents u and v (u x v is the outward normal), split into n x n
// quads.
inline void AddFace(Mesh& m, const float c[3], const float u[3], const float v[3], float h, uint32_t n = 1) {
    const float normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const uint32_t base = uint32_t(m.vertices.size());
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i) {
            const float s = -1 + 2 * float(i) / float(n), t = -1 + 2 * float(j) / float(n);
            ZTX::ModelVertexStruct_TYP vx{};
            for (int k = 0; k < 3; ++k) {
                vx.position[k] = c[k] + h * (s * u[k] + t * v[k]);
                vx.normal[k] = normal[k];
            }
            vx.u = (s + 1) / 2;
            vx.v = (1 - t) / 2;
            m.vertices.push_back(vx);
        }
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t a = base + j * (n + 1) + i;
            for (uint32_t k : {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1})
                m.faces.push_back(k);
        }
}

// A cube of half size h around c; each face split into n x n quads (12 n^2 triangles).
inline Mesh Cube(const float c[3], float h, uint32_t n = 1) {
    Mesh m;
    const float axes[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& a : axes) {
        const float centre[3] = {c[0] + h * a[0][0], c[1] + h * a[0][1], c[2] + h * a[0][2]};
        AddFace(m, centre, a[1], a[2], h, n);
    }
    return m;
}

// A model of one subset in one colour material; released by the caller.
inline ZTX::Model_* ColourModel(const Mesh& mesh, float r, float g, float b, float a = 1.0f) {
    ZTX::Material_* mat = nullptr;
    if (ZTX::CreateMaterialFromColor(r, g, b, a, &mat) != S_OK)
        return nullptr;
    ZTX::SubsetStruct_TYP s = ZTX::MakeEmptySubset();
    s.faceCount = uint32_t(mesh.faces.size() / 3);
    s.material = mat;
    HRESULT hr = E_FAIL;
    auto* model = new ZTX::Model_(mesh.vertices.data(), uint32_t(mesh.vertices.size()), mesh.faces.data(),
                                  s.faceCount, nullptr, 0, &s, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 1);
    ZTX::LoadedPart_* p = mat;
    ZTX::ReleaseLoadedPart(&p); // the subset holds its own reference
    if (hr != S_OK) {
        model->Release();
        return nullptr;
    }
    return model;
}

// A white directional light along the direction, without ambient.
inline ZTX::Light_* DirectionalLight(float x, float y, float z) {
    ZTX::LightDescStruct_TYP desc;
    ZTX::SetLightDescDefaults(&desc);
    desc.light.Type = 3;
    desc.light.Ambient = {0, 0, 0, 1};
    ZTX::Light_* light = nullptr;
    ZTX::CreateLight(&desc, &light);
    const float dir[3] = {x, y, z};
    if (light)
        ZTX::SetLightDirection(light, dir);
    return light;
}

} // namespace solid_models
