/*
 * Finds which object, subset and face lie under a point, by asking each visible object for its own
 * hit and keeping the best distance. PickObject turns the screen point into a normalised one and
 * hands over to PickObjectsInView, which does the work under the engine lock and inside a guarded
 * call. That call first rewrites the objects' visible bytes, through the portal cells or by
 * marking them all, then loops over them. Only after the loop does it read the winning triangle
 * through Model_::GetFaceVertices, to interpolate texture coordinates from the barycentric pair.
 */
#include "engine/frame/picking.h"

#include <d3d9.h>

#include <cstring>

#include "engine/core/engine_lock.h"
#include "engine/core/guarded_call.h"
#include "engine/core/resource_manager.h"
#include "engine/frame/portal/portal_cull.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/material/material.h"
#include "engine/render/render_globals.h"
#include "engine/render/view/view.h"
#include "engine/scene/model/model.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/object/object.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

namespace {

// 12 bytes of position, 12 of normal and 2 * 8 of texture coordinates make 40, so the first
// texture pair starts at byte 24, where PickObjectsInView reads it.
constexpr uint32_t kFaceVertexBytes = 40; // position, normal, two texture-coordinate pairs

} // namespace

// Copies the three corners of a face, in index order, to out as packed 40-byte records. faceIndex
// counts through the whole mesh that holds the subset, not from the subset's first face. When a
// later corner fails its check, out already holds the earlier ones, so it is meaningful only on
// S_OK.
HRESULT Model_::GetFaceVertices(uint32_t subsetIndex, uint32_t faceIndex, uint8_t currentVariant,
                                uint8_t out[3 * 40]) {
    const std::vector<ZMXMesh_*>* meshes = PrimaryMeshes();
    if (!meshes || !subsets || subsetIndex >= subsetCount)
        return E_FAIL;
    const uint32_t bucket = subsets[subsetIndex].bucket;
    if (bucket >= meshes->size())
        return E_FAIL;
    ZMXMesh_* m = (*meshes)[bucket];
    if (!m || !m->mesh || faceIndex >= m->mesh->GetNumFaces())
        return E_FAIL;
    // The current buffer is used only if asked for and present; otherwise the mesh's own vertex
    // buffer serves.
    IDirect3DVertexBuffer9* vb =
        currentVariant && m->currentVertexBuffer ? m->currentVertexBuffer : m->vertexBuffer;
    const uint32_t stride = m->vertexSize;
    const uint32_t vertexCount = m->VertexCount();
    // Each copy below reads 40 bytes from the start of a vertex; with a smaller stride it would
    // run into the next vertex, and past the buffer's end at the last one.
    if (!vb || !m->indexBuffer || stride < kFaceVertexBytes)
        return E_FAIL;
    VertexBufferLock vertices(vb, D3DLOCK_READONLY);
    IndexBufferLock indices(m->indexBuffer, D3DLOCK_READONLY);
    if (!vertices.Ok() || !indices.Ok())
        return E_FAIL;
    for (uint32_t k = 0; k < 3; ++k) {
        uint16_t index;
        // Indices are 16 bits wide, three to a face: corner 1 of face 5 is at byte 2 * (3 * 5 + 1)
        // = 32.
        std::memcpy(&index, indices.Data<const uint8_t>() + 2 * (3 * size_t(faceIndex) + k), 2);
        // The index comes from buffer data, so it is checked before it becomes an offset into the
        // vertices.
        if (index >= vertexCount)
            return E_FAIL;
        std::memcpy(out + k * kFaceVertexBytes, vertices.Data<const uint8_t>() + size_t(index) * stride,
                    kFaceVertexBytes);
    }
    return S_OK;
}

// Maps the left and top edges to -1 and the right and bottom edges to 1. With a rectangle from 100
// to 300, x = 150 gives 2 * 50 / 200 - 1 = -0.5. Nothing is clamped: a point outside the rectangle
// gives values beyond that range. On false, out is left untouched.
bool NormalisePickPoint(const RECT& r, POINT p, float out[3]) {
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    out[0] = 2.0f * float(p.x - r.left) / float(r.right - r.left) - 1.0f;
    out[1] = 2.0f * float(p.y - r.top) / float(r.bottom - r.top) - 1.0f;
    out[2] = 0.0f;
    return true;
}

HRESULT PickObject(RenderParamsStruct_TYP* params, uint32_t count, Object_** objects, const POINT* point,
                   uint8_t skipTransparent, uint8_t* hit, int32_t* objectIndex, int32_t* subset,
                   int32_t* face, float* barycentric, float* texCoords, Material_** material, int32_t* extra,
                   float* hitPoint) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!params || !params->backBuffer || !params->view || !hit || !point)
        return E_INVALIDARG;
    // The client rectangle starts as zeros, so if the window cannot supply one it stays empty and
    // the pick ends with no hit. Both corners are moved to screen coordinates because point is
    // given in them.
    RECT client{};
    ::GetClientRect(params->backBuffer->window, &client);
    POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    ::ClientToScreen(params->backBuffer->window, &corners[0]);
    ::ClientToScreen(params->backBuffer->window, &corners[1]);
    float p[3] = {0, 0, 0};
    // A window without area has no point to pick: nothing is hit.
    if (!NormalisePickPoint({corners[0].x, corners[0].y, corners[1].x, corners[1].y}, *point, p))
        count = 0;
    // Called even with a count of 0, so that hit and material are still reset and the index
    // outputs written. The two zeros ask for the nearest hit and for the whole window's
    // projection.
    return PickObjectsInView(0, params->view, 0, params->userClipPlane, params->cellSystem, count, objects, p,
                             skipTransparent, hit, objectIndex, subset, face, barycentric, texCoords,
                             material, extra, hitPoint);
}

HRESULT PickObjectsInView(uint8_t farthest, View_* view, uint8_t partProjection, const float* clipPlane,
                          void* cellSystem, uint32_t count, Object_** objects, const float* point,
                          uint8_t skipTransparent, uint8_t* hit, int32_t* objectIndex, int32_t* subset,
                          int32_t* face, float* barycentric, float* texCoords, Material_** material,
                          int32_t* extra, float* hitPoint) {
    // Tells the cleanup at the end that *material was set by this call. Before that it may hold
    // any value the caller left there, which must not be released.
    bool materialCleared = false;
    const HRESULT hr = GuardedCall([&]() -> HRESULT {
        if (!StartedRenderContext())
            return E_FAIL;
        if (!view || !hit || !point)
            return E_INVALIDARG;
        // A private copy, so that writing hitPoint in the loop cannot move the point if the caller
        // passes the same array for both.
        const float p[3] = {point[0], point[1], point[2]};
        EngineLockGuard lock;
        *hit = 0;
        if (material)
            *material = nullptr;
        materialCleared = true;
        float best = farthest ? -1e20f : 1e20f;
        // Either branch overwrites the visible bytes the objects had before. The loop below trusts
        // them, so this must come first.
        if (cellSystem) {
            CullPortals(static_cast<PortalCell_*>(cellSystem), view, objects, count, partProjection != 0);
        } else if (objects) {
            for (uint32_t i = 0; i < count; ++i)
                if (objects[i])
                    objects[i]->visible = 1;
        }
        // These zeros are also what the caller gets without a hit, so object 0 or face 0 means
        // something only when hit is 1. extra and hitPoint are not written at all in that case.
        int32_t keptObject = 0, keptSubset = 0, keptFace = 0;
        float keptU = 0, keptV = 0;
        for (uint32_t i = 0; objects && i < count; ++i) {
            Object_* o = objects[i];
            if (!o || !o->visible)
                continue;
            ObjectPickResultStruct_TYP r{};
            o->Pick(farthest, view, partProjection, clipPlane, p, skipTransparent, &r);
            if (!r.hit)
                continue;
            *hit = 1;
            // The negated comparisons also skip a distance that is not a number. On equal
            // distances the nearest search keeps the earlier object (5 < 5 is false), the farthest
            // search takes the later one (5 >= 5 is true).
            if (farthest ? !(r.distance >= best) : !(r.distance < best))
                continue;
            best = r.distance;
            keptU = r.u;
            keptV = r.v;
            keptObject = int32_t(i);
            keptSubset = r.subset;
            keptFace = r.face;
            if (extra)
                *extra = int32_t(r.extra);
            if (hitPoint)
                std::memcpy(hitPoint, r.point, sizeof r.point);
            if (material) {
                // The material of the hit just beaten is given up before the new one is stored;
                // the one left after the loop passes to the caller, who has to release it.
                if (*material) {
                    LoadedPart_* old = *material;
                    ReleaseLoadedPart(&old);
                }
                *material = o->GetSubsetMaterial(uint32_t(r.subset), nullptr);
            }
        }
        if (objectIndex)
            *objectIndex = keptObject;
        if (subset)
            *subset = keptSubset;
        if (face)
            *face = keptFace;
        // The first value is the weight of the face's second corner, the second that of its third;
        // the first corner has the rest, 1 - u - v.
        if (barycentric) {
            barycentric[0] = keptU;
            barycentric[1] = keptV;
        }
        if (texCoords) {
            // Texture coordinates stay 0, 0 without a hit or when the face cannot be read; the
            // pick itself still succeeds.
            texCoords[0] = texCoords[1] = 0;
            Object_* o = *hit ? objects[keptObject] : nullptr;
            if (o && o->model) {
                Model_* m = o->model;
                // The current object and frame belong to the model, not to the object, so they are
                // set to the winner's before the variant is selected and its vertices are read.
                m->currentObject = o;
                m->currentFrameIndex = o->frameIndex;
                m->SelectVariant(o);
                uint8_t v[3 * kFaceVertexBytes];
                if (keptSubset >= 0 &&
                    SUCCEEDED(m->GetFaceVertices(uint32_t(keptSubset), uint32_t(keptFace), 1, v))) {
                    float t[3][2];
                    for (int k = 0; k < 3; ++k)
                        std::memcpy(t[k], v + k * kFaceVertexBytes + 24, 8);
                    // With corner values 0.2, 0.6 and 0.4, u = 0.5 and v = 0.25 the result is 0.2
                    // + 0.5 * 0.4 + 0.25 * 0.2 = 0.45.
                    for (int c = 0; c < 2; ++c)
                        texCoords[c] = t[0][c] + keptU * (t[1][c] - t[0][c]) + keptV * (t[2][c] - t[0][c]);
                }
            }
        }
        return S_OK;
    });
    // A pick that threw hands out no material.
    if (FAILED(hr) && materialCleared && material && *material) {
        LoadedPart_* held = *material;
        ReleaseLoadedPart(&held);
        *material = nullptr;
    }
    return hr;
}

} // namespace ZTX
