#pragma once
// Scenes of flat-coloured boxes and rectangles for frame tests under Wine: meshes built in memory, models of
// one colour material, objects, and a directional light.

#include <cstdint>
#include <vector>

#include "engine/frame/frame_renderer.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace solid_models {

struct Mesh {
    std::vector<ZTX::ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
};

// One rectangle around centre c spanning c +- hu x u +- hv x v; u x v is its outward normal.
void AddFace(Mesh& m, const float c[3], const float u[3], const float v[3], float hu, float hv);
// The rectangle (x0, y0)-(x1, y1) at height z, facing +z.
Mesh Rect(float x0, float y0, float x1, float y1, float z);
// A box between the two corners, faces outward.
Mesh Box(const float lo[3], const float hi[3]);

// A model of one subset in one colour material; null when it cannot be made. Released by the caller.
ZTX::Model_* ColourModel(const Mesh& mesh, float r, float g, float b, float a = 1.0f);

// A white directional light without ambient term, shining along (x, y, z).
ZTX::Light_* DirectionalLight(float x, float y, float z);

// Objects of models, each model's reference handed to its object; released with the scene.
class Scene {
  public:
    Scene() = default;
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // False when the model or the object cannot be made.
    bool Add(ZTX::Model_* model);
    bool AddLight(ZTX::Light_* light);
    uint32_t ObjectCount() const { return uint32_t(objects.size()); }
    ZTX::Object_** Objects() { return objects.empty() ? nullptr : objects.data(); }
    uint32_t LightCount() const { return uint32_t(lights.size()); }
    ZTX::Light_** Lights() { return lights.empty() ? nullptr : lights.data(); }

    std::vector<ZTX::Object_*> objects;
    std::vector<ZTX::Light_*> lights;
};

} // namespace solid_models
