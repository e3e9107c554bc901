/*
 * Tells which subsets act as mirrors, copies group numbers from the frame's mirror list into the
 * model, and draws a texture as a flat quad in pixel coordinates. Both mirror tests take the
 * material from SubsetMaterial, so an object's override counts before the model's own.
 */
#include "engine/frame/reflection/mirrors.h"

#include <d3dx9.h>

#include <cstring>

#include "engine/core/com_ref.h"
#include "engine/frame/frame_states.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/material/material.h"
#include "engine/render/material/material_setup.h"
#include "engine/render/render_params.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

// The override list may be shorter than the subset list or hold nulls; both fall back to the
// model's material. The callers check the index and the model first.
Material_* SubsetMaterial(const Object_* o, uint32_t i) {
    Material_* m = i < o->overrides.size() ? o->overrides[i] : nullptr;
    return m ? m : o->model->subsets[i].material;
}

} // namespace

bool IsMirrorSubset(uint32_t i, Material_** material, const float* eye, Object_* o,
                    const RenderParamsStruct_TYP* P) {
    if (!o || !o->model || !o->model->subsets || i >= o->model->subsetCount || !P)
        return false;
    const SubsetStruct_TYP& s = o->model->subsets[i];
    if (!s.mirror)
        return false;
    Material_* m = SubsetMaterial(o, i);
    // Written before the level and eye tests, so the caller can receive a material together with
    // false. No reference is added for it.
    if (material)
        *material = m;
    if (!m || !IsMirrorAtLevel(m, s.materialClass, P->reflectionLevel, P->reflectivityThreshold))
        return false;
    const float* p = s.mirrorPlane;
    // For the plane (0, 1, 0, -2) an eye at y = 3 gives 1 and passes, one at y = 1 gives -1 and
    // fails; an eye on the plane passes.
    return !eye || p[0] * eye[0] + p[1] * eye[1] + p[2] * eye[2] + p[3] >= 0.0f;
}

// Asks only about materials, not the subset's mirror flag or the eye, so it can be true where
// IsMirrorSubset is false for each subset.
bool HasMirrorSubset(Object_* o, const RenderParamsStruct_TYP* P) {
    if (!o || !o->model || !o->model->subsets || !P)
        return false;
    for (uint32_t i = 0; i < o->model->subsetCount; ++i) {
        Material_* m = SubsetMaterial(o, i);
        if (m && IsMirrorAtLevel(m, o->model->subsets[i].materialClass, P->reflectionLevel,
                                 P->reflectivityThreshold))
            return true;
    }
    return false;
}

// The numbers are stored in the model, so objects sharing one overwrite each other's; they hold
// for an object only until the next call for another with the same model.
void SetSubsetGroupNumbers(Object_* o, const MirrorList* list) {
    if (!o || !o->model || !o->model->subsets || !list)
        return;
    for (const MirrorStruct_TYP& r : *list) {
        if (r.object != o)
            continue;
        if (r.subset >= o->model->subsetCount)
            break;
        o->model->subsets[r.subset].groupNumber = r.groupNumber;
    }
}

void DrawPartTexture(const RECT& rect, IDirect3DDevice9* d, IDirect3DTexture9* texture) {
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    const float w = float(rect.right - rect.left), h = float(rect.bottom - rect.top);
    // Only the rectangle's size counts: the quad starts at 0, 0 whatever its left and top are.
    const Vertex quad[4] = {{0, 0, 0, 1, 0, 0}, {w, 0, 0, 1, 1, 0}, {w, h, 0, 1, 1, 1}, {0, h, 0, 1, 0, 1}};
    ComRef<IDirect3DVertexBuffer9> vb;
    if (FAILED(d->CreateVertexBuffer(sizeof quad, 0, D3DFVF_XYZRHW | D3DFVF_TEX1, D3DPOOL_MANAGED, vb.Out(),
                                     nullptr)))
        return;
    {
        // The inner block ends the lock before the buffer is drawn from.
        VertexBufferLock lock(vb.Get(), 0);
        if (!lock.Ok())
            return;
        std::memcpy(lock.Data(), quad, sizeof quad);
    }
    d->SetVertexShader(nullptr);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    // These states, and the stencil test switched off at the end, are not restored here; later
    // drawing must set what it needs.
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    SetBlendedTextureStates(d, texture);
    d->SetStreamSource(0, vb.Get(), 0, sizeof(Vertex));
    d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    // The device keeps a reference to the buffer while it is bound, so it is unbound before the
    // local one goes.
    d->SetStreamSource(0, nullptr, 0, 0);
    ClearBlendedTextureStates(d);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

} // namespace ZTX
