/*
 * Goes through every pairing of an object's shadow lights with its shadow planes and draws the
 * model once for each, through a matrix that squashes it onto the plane as seen from the light.
 * Each draw uses a temporary object and material, which ShadowTemporaries gives up at the end of
 * that pairing. The original object is only read, for its model, draw matrix, lights and planes.
 */
#include "engine/frame/planar_shadows.h"

#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

// Far along the direction for a directional light, else the light's place; w = 1 either way.
D3DXVECTOR4 ShadowPosition(const LightRecordStruct_TYP& l) {
    // A direction of (0, -1, 0) gives the position (0, 200, 0): 200 units back against the way the
    // light travels.
    if (l.Type == 3)
        return {-200.0f * l.Direction[0], -200.0f * l.Direction[1], -200.0f * l.Direction[2], 1.0f};
    return {l.Position[0], l.Position[1], l.Position[2], 1.0f};
}

// Temporaries of one shadow, given up however the draw ends.
struct ShadowTemporaries {
    Material_* material = nullptr;
    Object_* object = nullptr;
    // The object goes first because it was built with the material. Either may still be null if
    // its construction threw.
    ~ShadowTemporaries() {
        if (object)
            object->Release();
        LoadedPart_* p = material;
        if (p)
            ReleaseLoadedPart(&p);
    }
};

} // namespace

void DrawPlanarShadows(Object_** objects, uint32_t count, BackBufferPart_* part, const float* eye,
                       uint32_t mode, RenderParamsStruct_TYP* params, Light_* shadowLight,
                       RenderPassStruct_TYP* pass, const D3DXMATRIX* mirror) {
    for (uint32_t i = 0; i < count; ++i) {
        Object_* o = objects ? objects[i] : nullptr;
        if (!o || !o->model || o->planarShadowLights.empty() || o->planarShadowPlanes.size() < 4)
            continue;
        for (Light_* light : o->planarShadowLights) {
            if (!light)
                continue;
            const LightRecordStruct_TYP& l = light->desc.light;
            // Planes lie as runs of four floats; an incomplete run at the end is ignored, so 10
            // floats give two planes.
            for (size_t k = 0; k + 4 <= o->planarShadowPlanes.size(); k += 4) {
                D3DXVECTOR4 position = ShadowPosition(l);
                D3DXMATRIX draw;
                o->GetDrawMatrix(&draw._11);
                if (mirror) {
                    D3DXVec4Transform(&position, &position, mirror);
                    draw = draw * *mirror;
                }
                const float* p = &o->planarShadowPlanes[k];
                const D3DXPLANE plane(p[0], p[1], p[2], p[3]);
                D3DXMATRIX flatten;
                D3DXMatrixShadow(&flatten, &position, &plane);
                // Vectors are rows here, so the left matrix applies first: the model is placed in
                // the world, then flattened.
                const D3DXMATRIX world = draw * flatten;
                ShadowTemporaries t;
                // A light of (1, 0.9, 0.2) gives a shadow colour of (0, 0.1, 0.8), at half
                // opacity.
                t.material =
                    new Material_(1.0f - l.Diffuse.r, 1.0f - l.Diffuse.g, 1.0f - l.Diffuse.b, 0.5f, true);
                t.object = new Object_(o->model, &world._11, t.material);
                t.object->Draw(part, eye, mode, params, shadowLight, pass, nullptr);
            }
        }
    }
}

} // namespace ZTX
