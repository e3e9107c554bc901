// A frame with reflections: the visible mirror subsets collected and grouped by plane, the semi-transparent
// mirrors' see-through picture rendered into each part's scene texture, the stencil mask of the groups, the
// reflected scene once per group through the mask, and the composite pass over them.
#include <d3dx9.h>

#include <vector>

#include "engine/core/com_ref.h"
#include "engine/core/guarded_call.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/reflection/mirror_groups.h"
#include "engine/frame/reflection/mirrors.h"
#include "engine/render/material/material.h"
#include "engine/render/render_globals.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

// What a call changes on the caller's parameters, on the view and on the mirrors' materials, put back
// however the call ends.
struct CallState {
    RenderParamsStruct_TYP* params;
    uint32_t mode;
    IquilVector<Object_*>* masks;
    MirrorList records;
    std::vector<MirrorPlane> groupPlanes;
    ~CallState() {
        params->displayMode = mode;
        params->maskObjects = masks;
        for (const MirrorStruct_TYP& r : records)
            if (r.material) {
                r.material->colors.Diffuse.a = r.opacity;
                r.material->flags = r.savedFlags;
            }
    }
};

HRESULT Plain(RenderParamsStruct_TYP* P, uint32_t objectCount, Object_** objects, uint32_t lightCount,
              Light_** lights, void* lightView) {
    P->displayMode &= ~kModeFlagReflections;
    return RenderFrame(P, objectCount, objects, lightCount, lights, nullptr, 0, nullptr, lightView);
}

// Every visible mirror subset of the call's objects, with its plane in world space.
void Collect(CallState& c, uint32_t objectCount, Object_** objects, uint32_t* semiTransparent) {
    float eye[3];
    c.params->view->GetEyeAtUp(eye, nullptr, nullptr);
    *semiTransparent = 0;
    for (uint32_t k = 0; k < objectCount; ++k) {
        Object_* o = objects ? objects[k] : nullptr;
        if (!o || !o->model || !o->model->subsets)
            continue;
        const D3DXMATRIX& inverse = *reinterpret_cast<const D3DXMATRIX*>(o->inverse->m);
        D3DXVECTOR3 world(eye[0], eye[1], eye[2]), local;
        D3DXVec3TransformCoord(&local, &world, &inverse);
        D3DXMATRIX planeMatrix;
        D3DXMatrixTranspose(&planeMatrix, &inverse);
        for (uint32_t i = 0; i < o->model->subsetCount; ++i) {
            SubsetStruct_TYP& s = o->model->subsets[i];
            s.groupNumber = 0;
            Material_* m = nullptr;
            if (!IsMirrorSubset(i, &m, &local.x, o, c.params))
                continue;
            const D3DXPLANE own(s.mirrorPlane[0], s.mirrorPlane[1], s.mirrorPlane[2], s.mirrorPlane[3]);
            D3DXPLANE plane;
            D3DXPlaneTransform(&plane, &own, &planeMatrix);
            MirrorStruct_TYP r{};
            r.object = o;
            r.subset = i;
            r.plane[0] = plane.a;
            r.plane[1] = plane.b;
            r.plane[2] = plane.c;
            r.plane[3] = plane.d;
            r.material = m;
            r.opacity = m ? m->colors.Diffuse.a : 1.0f;
            r.savedFlags = m ? m->flags : 0;
            if (m && m->colors.Diffuse.a < 1.0f)
                ++*semiTransparent;
            c.records.push_back(r);
        }
    }
}

void Group(CallState& c) {
    std::vector<MirrorPlane> planes;
    for (const MirrorStruct_TYP& r : c.records)
        planes.push_back({r.plane[0], r.plane[1], r.plane[2], r.plane[3]});
    const std::vector<int32_t> numbers = GroupMirrorPlanes(planes, &c.groupPlanes);
    for (size_t i = 0; i < c.records.size(); ++i) {
        c.records[i].groupNumber = numbers[i];
        c.records[i].grouped = 1;
    }
}

// Render target 0 and the depth-stencil surface of a device, put back when the scope ends.
struct TargetRestore {
    explicit TargetRestore(IDirect3DDevice9* device) : d(device) {
        d->GetRenderTarget(0, target.Out());
        d->GetDepthStencilSurface(depth.Out());
    }
    ~TargetRestore() {
        d->SetRenderTarget(0, target.Get());
        d->SetDepthStencilSurface(depth.Get());
    }
    IDirect3DDevice9* d;
    ComRef<IDirect3DSurface9> target, depth;
};

// The semi-transparent mirrors' see-through picture of each part: the scene drawn into the part's scene
// texture with those mirrors drawn as plain surfaces. False when no mirror is left to reflect.
bool SeeThroughPictures(CallState& c, uint32_t objectCount, Object_** objects, uint32_t lightCount,
                        Light_** lights) {
    RenderParamsStruct_TYP* P = c.params;
    std::vector<BackBufferPart_*>& parts = P->backBuffer->parts;
    for (BackBufferPart_* p : parts)
        if (p && p->texture) {
            p->texture->Release();
            p->texture = nullptr;
        }
    for (BackBufferPart_* part : parts) {
        IDirect3DDevice9* d = part && part->device ? part->device->D3DDevice() : nullptr;
        if (!d)
            continue;
        if (FAILED(D3DXCreateTexture(d, UINT(part->Width()), UINT(part->Height()), 1, D3DUSAGE_RENDERTARGET,
                                     D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &part->texture)) ||
            !part->texture) {
            part->texture = nullptr;
            // Without a picture the semi-transparent mirrors are drawn as plain surfaces.
            MirrorList kept;
            for (const MirrorStruct_TYP& r : c.records)
                if (r.opacity >= 1.0f)
                    kept.push_back(r);
            c.records.swap(kept);
            if (c.records.empty())
                return false;
            continue;
        }
        ComRef<IDirect3DSurface9> level;
        part->texture->GetSurfaceLevel(0, level.Out());
        TargetRestore restore(d);
        d->SetRenderTarget(0, level.Get());
        d->SetDepthStencilSurface(restore.depth.Get());
        for (const MirrorStruct_TYP& r : c.records)
            if (r.material && r.opacity < 1.0f)
                r.material->flags &= ~kMatFlagMirror;
        // The picture is drawn for no one: neither presented nor read back, and every part's texture is
        // kept out of the nested call, which would release them.
        const uint8_t noPresent = P->noPresent;
        const ReadBackCallback readBack = P->readBack;
        std::vector<IDirect3DTexture9*> hidden;
        for (BackBufferPart_* p : parts) {
            hidden.push_back(p ? p->texture : nullptr);
            if (p)
                p->texture = nullptr;
        }
        P->noPresent = 1;
        P->readBack = nullptr;
        struct Back {
            RenderParamsStruct_TYP* P;
            std::vector<BackBufferPart_*>& parts;
            std::vector<IDirect3DTexture9*>& hidden;
            CallState& c;
            uint8_t noPresent;
            ReadBackCallback readBack;
            ~Back() {
                for (size_t i = 0; i < parts.size(); ++i)
                    if (parts[i])
                        parts[i]->texture = hidden[i];
                for (const MirrorStruct_TYP& r : c.records)
                    if (r.material)
                        r.material->flags = r.savedFlags;
                P->noPresent = noPresent;
                P->readBack = readBack;
                P->displayMode = c.mode;
            }
        } back{P, parts, hidden, c, noPresent, readBack};
        RenderWithReflections(P, objectCount, objects, lightCount, lights, nullptr);
    }
    for (const MirrorStruct_TYP& r : c.records)
        if (r.material)
            r.material->colors.Diffuse.a = 1.0f;
    return true;
}

} // namespace

HRESULT RenderWithReflections(RenderParamsStruct_TYP* P, uint32_t objectCount, Object_** objects,
                              uint32_t lightCount, Light_** lights, void* lightView) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!P || !P->backBuffer || !P->view)
        return E_INVALIDARG;
    // A frame that runs out of memory ends its parts (RenderFrame) and gives everything back (CallState).
    return GuardedCall([&]() -> HRESULT {
        CallState c{P, P->displayMode, P->maskObjects, {}, {}};
        if (P->mirrorGroupCount)
            *P->mirrorGroupCount = 0;
        if (!ReflectionsProcessed(c.mode))
            return Plain(P, objectCount, objects, lightCount, lights, lightView);

        uint32_t semiTransparent = 0;
        Collect(c, objectCount, objects, &semiTransparent);
        Group(c);
        if (P->mirrorGroupCount) {
            *P->mirrorGroupCount = uint32_t(c.groupPlanes.size());
            return S_OK;
        }
        if (c.records.empty())
            return Plain(P, objectCount, objects, lightCount, lights, nullptr);
        if (!TranslucentMirrorsAllowed())
            semiTransparent = 0;
        if (semiTransparent && !SeeThroughPictures(c, objectCount, objects, lightCount, lights))
            return Plain(P, objectCount, objects, lightCount, lights, nullptr);
        const uint32_t mode = c.mode & ~kModeFlagReflections;

        // The stencil mask of the groups.
        P->displayMode = kModeMirrorMask;
        RenderFrame(P, objectCount, objects, lightCount, lights, nullptr, 0, &c.records, nullptr);

        // The reflected scene of each group, fitted in depth, without mask objects.
        {
            View_* view = P->view;
            ViewDescStruct_TYP desc;
            view->GetDesc(&desc);
            const uint8_t autoNearFar = desc.autoNearFar;
            desc.autoNearFar = 1;
            view->SetDesc(desc);
            struct RestoreAuto {
                View_* view;
                uint8_t value;
                ~RestoreAuto() {
                    ViewDescStruct_TYP d;
                    view->GetDesc(&d);
                    d.autoNearFar = value;
                    view->SetDesc(d);
                }
            } restoreAuto{view, autoNearFar};
            P->maskObjects = nullptr;
            P->displayMode = mode;
            for (size_t k = 0; k < c.groupPlanes.size(); ++k)
                RenderFrame(P, objectCount, objects, lightCount, lights, c.groupPlanes[k].data(),
                            int32_t(k + 2), &c.records, nullptr);
        }

        // The mirror surfaces over their reflections, then the rest of the scene.
        P->maskObjects = c.masks;
        P->displayMode = mode | kModeFlagComposite;
        return RenderFrame(P, objectCount, objects, lightCount, lights, nullptr, 0, &c.records, nullptr);
    });
}

} // namespace ZTX
