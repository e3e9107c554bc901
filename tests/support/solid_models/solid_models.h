#pragma once
// Scenes of flat-coloured squares, rectangles, cubes and boxes for frame tests under Wine: meshes built in
// memory, models of one colour material, objects, and a white directional light.

#include <cstdint>
#include <vector>

#include "engine/core/loaded_part.h"
#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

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

// One rectangle around c spanning c +- hu x u +- hv x v; u x v is its outward normal.
inline void AddRectFace(Mesh& m, const float c[3], const float u[3], const float v[3], float hu, float hv) {
    const uint32_t base = uint32_t(m.vertices.size());
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corner) {
        ZTX::ModelVertexStruct_TYP vx{};
        for (int i = 0; i < 3; ++i) {
            vx.position[i] = c[i] + k[0] * hu * u[i] + k[1] * hv * v[i];
            vx.normal[i] = n[i];
        }
        m.vertices.push_back(vx);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.faces.push_back(base + i);
}

// The rectangle (x0, y0)-(x1, y1) at height z, facing +z.
inline Mesh Rect(float x0, float y0, float x1, float y1, float z) {
    Mesh m;
    const float c[3] = {(x0 + x1) / 2, (y0 + y1) / 2, z}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    AddRectFace(m, c, u, v, (x1 - x0) / 2, (y1 - y0) / 2);
    return m;
}

// A box between the two corners, faces outward.
inline Mesh Box(const float lo[3], const float hi[3]) {
    Mesh m;
    const float c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const float h[3] = {(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
    // Per face: the axis of its normal, its sign, and the two tangent axes in the order that gives u x v
    // along the outward normal.
    const int faces[6][4] = {{2, 1, 0, 1},  {2, -1, 1, 0}, {0, 1, 1, 2},
                             {0, -1, 2, 1}, {1, 1, 2, 0},  {1, -1, 0, 2}};
    for (const auto& f : faces) {
        float centre[3] = {c[0], c[1], c[2]}, u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
        centre[f[0]] += float(f[1]) * h[f[0]];
        u[f[2]] = 1;
        v[f[3]] = 1;
        AddRectFace(m, centre, u, v, h[f[2]], h[f[3]]);
    }
    return m;
}

// A model of one subset in one colour material; null when it cannot be made. Released by the caller.
inline ZTX::Model_* ColourModel(const Mesh& mesh, float r, float g, float b, float a = 1.0f) {
    ZTX::Material_* mat = nullptr;
    if (ZTX::CreateMaterialFromColor(r, g, b, a, &mat) != S_OK || !mat)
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

// A white directional light without ambient term, shining along (x, y, z).
inline ZTX::Light_* DirectionalLight(float x, float y, float z) {
    ZTX::LightDescStruct_TYP desc;
    ZTX::SetLightDescDefaults(&desc);
    desc.light.Type = 3;
    desc.light.Ambient = {0, 0, 0, 1};
    ZTX::Light_* light = nullptr;
    ZTX::CreateLight(&desc, &light);
    const float dir[3] = {x, y, z};
    if (light)
        ZTX::SetLightDirection(light, dir); // the light's frame follows the direction
    return light;
}

// Objects of models, each model's reference handed to its object, and lights; released with the scene.
class Scene {
  public:
    Scene() = default;
    ~Scene() {
        for (ZTX::Object_*& o : objects)
            ZTX::ReleaseObject(&o);
        for (ZTX::Light_*& l : lights)
            ZTX::ReleaseLight(&l);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // False when the model or the object cannot be made.
    bool Add(ZTX::Model_* model) {
        if (!model)
            return false;
        ZTX::Object_* object = nullptr;
        const bool made = ZTX::CreateObject(model, &object, nullptr) == S_OK && object;
        model->Release(); // the object keeps its own reference
        if (made)
            objects.push_back(object);
        return made;
    }
    bool AddLight(ZTX::Light_* light) {
        if (!light)
            return false;
        lights.push_back(light);
        return true;
    }
    uint32_t ObjectCount() const { return uint32_t(objects.size()); }
    ZTX::Object_** Objects() { return objects.empty() ? nullptr : objects.data(); }
    uint32_t LightCount() const { return uint32_t(lights.size()); }
    ZTX::Light_** Lights() { return lights.empty() ? nullptr : lights.data(); }

    std::vector<ZTX::Object_*> objects;
    std::vector<ZTX::Light_*> lights;
};

} // namespace solid_models
