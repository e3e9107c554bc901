/*
 * Builds small flat-coloured models in memory and owns the objects and lights made for a scene.
 * Rect and Box work out centres and half sizes and leave the vertices to AddFace; ColourModel
 * turns the mesh into a one-subset model. Scene::Add then takes over the caller's model reference,
 * and the destructor releases the objects and lights collected.
 */
#include "tests/support/solid_models/solid_models.h"

#include "engine/core/loaded_part.h"
#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"

using namespace ZTX;

namespace solid_models {

// u and v should be perpendicular unit vectors, since their cross product is stored as the normal
// without being normalised. Each face gets four vertices of its own, so neighbouring faces keep
// separate normals and hard edges.
void AddFace(Mesh& m, const float c[3], const float u[3], const float v[3], float hu, float hv) {
    const uint32_t base = uint32_t(m.vertices.size());
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : corner) {
        ModelVertexStruct_TYP vx{};
        for (int i = 0; i < 3; ++i) {
            vx.position[i] = c[i] + k[0] * hu * u[i] + k[1] * hv * v[i];
            vx.normal[i] = n[i];
        }
        m.vertices.push_back(vx);
    }
    // Two triangles share the diagonal from corner 0 to corner 2, wound counter-clockwise when
    // seen from the side the normal points to.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.faces.push_back(base + i);
}

Mesh Rect(float x0, float y0, float x1, float y1, float z) {
    Mesh m;
    const float c[3] = {(x0 + x1) / 2, (y0 + y1) / 2, z}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    AddFace(m, c, u, v, (x1 - x0) / 2, (y1 - y0) / 2);
    return m;
}

Mesh Box(const float lo[3], const float hi[3]) {
    Mesh m;
    const float c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const float h[3] = {(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
    // Per face: the axis of its normal, its sign, and the two tangent axes in the order that gives u x v
    // along the outward normal.
    const int faces[6][4] = {{2, 1, 0, 1},  {2, -1, 1, 0}, {0, 1, 1, 2},
                             {0, -1, 2, 1}, {1, 1, 2, 0},  {1, -1, 0, 2}};
    for (const auto& f : faces) {
        float centre[3] = {c[0], c[1], c[2]}, u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
        // For lo (0, 0, 0) and hi (2, 4, 6) the row {0, -1, 2, 1} moves the centre from (1, 2, 3)
        // to (0, 2, 3), with u along z, v along y and half sizes 3 and 2; z x y points to -x,
        // outward.
        centre[f[0]] += f[1] * h[f[0]];
        u[f[2]] = 1;
        v[f[3]] = 1;
        AddFace(m, centre, u, v, h[f[2]], h[f[3]]);
    }
    return m;
}

Model_* ColourModel(const Mesh& mesh, float r, float g, float b, float a) {
    Material_* mat = nullptr;
    if (CreateMaterialFromColor(r, g, b, a, &mat) != S_OK || !mat)
        return nullptr;
    SubsetStruct_TYP s = MakeEmptySubset();
    s.faceCount = uint32_t(mesh.faces.size() / 3);
    s.material = mat;
    // Starts as a failure, so only a constructor that reports S_OK yields a model.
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

Light_* DirectionalLight(float x, float y, float z) {
    LightDescStruct_TYP desc;
    // Fills the whole description first; the lines after it override single fields.
    SetLightDescDefaults(&desc);
    desc.light.Type = 3;
    desc.light.Ambient = {0, 0, 0, 1};
    Light_* light = nullptr;
    CreateLight(&desc, &light);
    const float dir[3] = {x, y, z};
    if (light)
        SetLightDirection(light, dir); // the light's frame follows the direction
    // Null when no light was made, which Scene::AddLight turns into false.
    return light;
}

Scene::~Scene() {
    for (Object_*& o : objects)
        ReleaseObject(&o);
    for (Light_*& l : lights)
        ReleaseLight(&l);
}

bool Scene::Add(Model_* model) {
    if (!model)
        return false;
    Object_* object = nullptr;
    const bool made = CreateObject(model, &object, nullptr) == S_OK && object;
    // Runs whether or not the object was made, so the caller must not release the model after Add.
    model->Release(); // the object keeps its own reference
    if (made)
        objects.push_back(object);
    return made;
}

bool Scene::AddLight(Light_* light) {
    if (!light)
        return false;
    // The scene now owns this reference and releases it in its destructor.
    lights.push_back(light);
    return true;
}

} // namespace solid_models
