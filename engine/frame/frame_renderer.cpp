#include "engine/frame/frame_renderer.h"

#include <d3dx9.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "engine/render/render_globals.h"
#include "engine/core/com_ref.h"
#include "engine/core/engine_lock.h"
#include "engine/core/guarded_call.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/device/device.h"
#include "engine/render/device/device_suspend.h"
#include "engine/render/view/view.h"
#include "engine/frame/background/background.h"
#include "engine/frame/frame_lights.h"
#include "engine/frame/frame_scene.h"
#include "engine/frame/frame_states.h"
#include "engine/frame/impostor/impostor.h"
#include "engine/frame/planar_shadows.h"
#include "engine/frame/portal/portal_cull.h"
#include "engine/frame/reflection/mirrors.h"
#include "engine/scene/draw/edge_extract.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

uint32_t AsDword(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

const D3DLIGHT9* AsD3D(const LightRecordStruct_TYP* l) {
    static_assert(sizeof(LightRecordStruct_TYP) == sizeof(D3DLIGHT9), "light record layout");
    return reinterpret_cast<const D3DLIGHT9*>(l);
}

// A light may be enabled at index i: the limit is the device's light count, -1 for no limit.
bool BelowLightLimit(int32_t limit, uint32_t i) {
    return limit < 0 || i < uint32_t(limit);
}

// What a part's drawing undoes however it ends, also when it runs out of memory: the scene it began, its
// busy flag and the heads its draw list put on models.
class PartDrawScope {
  public:
    PartDrawScope(BackBufferPart_* part, FrameDrawList& list) : part_(part), list_(list) {}
    ~PartDrawScope() {
        EndScene();
        part_->busy = 0;
        ReleaseDrawList(list_);
    }
    PartDrawScope(const PartDrawScope&) = delete;
    PartDrawScope& operator=(const PartDrawScope&) = delete;
    void BeginScene(IDirect3DDevice9* device) {
        device->BeginScene();
        device_ = device;
    }
    void EndScene() {
        if (IDirect3DDevice9* device = std::exchange(device_, nullptr))
            device->EndScene();
    }

  private:
    BackBufferPart_* part_;
    FrameDrawList& list_;
    IDirect3DDevice9* device_ = nullptr;
};

struct NearFarRestore {
    View_* view;
    const SavedNearFar& saved;
    ~NearFarRestore() {
        if (view->Desc().autoNearFar && saved.saved)
            view->SetNearFar(saved.nearPlane, saved.farPlane);
    }
};

// Default-pool resources of a device stop its reset: the parts' scene textures go before it.
void ReleaseDefaultPoolResources(BackBuffer_* buffer, Device_* device) {
    for (BackBufferPart_* p : buffer->parts)
        if (p && p->device == device && p->texture) {
            p->texture->Release();
            p->texture = nullptr;
        }
}

// Everything one part needs while it is drawn.
struct PartFrame {
    RenderGlobals_* ctx;
    RenderParamsStruct_TYP* params;
    BackBufferPart_* part;
    IDirect3DDevice9* d;
    uint32_t mode;
    const float* eye;
    Light_* shadowLight;
    RenderPassStruct_TYP* pass;
    void* lightView;
    const D3DXMATRIX* mirror;
    uint32_t clipMask;
    bool mirrorPlane;
    // With portal culling each object switches on the lights of its light sets; L is the call's count.
    bool perObjectLights = false;
    uint32_t callLights = 0;
    const MirrorList* mirrors = nullptr;
};

// Switches on the lights of the object's light sets by the device index the part gave them.
void EnableObjectLights(const PartFrame& f, const Object_* o) {
    for (IquilVector<Light_*>* set : o->lightSets)
        for (uint32_t k = 0; set && k < set->Size(); ++k) {
            const Light_* light = *set->UncheckedAt(k);
            if (light && FAILED(f.d->LightEnable(light->deviceLightIndex, TRUE)) && f.params->allLightsOn)
                *f.params->allLightsOn = 0;
        }
}

void DrawFrameObject(const PartFrame& f, Object_* o, Model_* chosen, uint32_t mode,
                     RenderPassStruct_TYP* pass) {
    // The chosen model stands in for the draw when it has no more subsets than the object's own.
    Model_* own = o->model;
    const bool swap = chosen && chosen != own && chosen->subsetCount <= own->subsetCount;
    if (swap)
        o->model = chosen;
    const bool exempt = o->unclipped || (o->model && o->model->unclipped);
    if (exempt)
        f.d->SetRenderState(D3DRS_CLIPPLANEENABLE, f.mirrorPlane ? 2 : 0);
    if (f.perObjectLights)
        EnableObjectLights(f, o);
    SetSubsetGroupNumbers(o, f.mirrors);
    {
        // The line modes' edges depend on the eye: built for this draw only.
        ObjectEdgeLists edges(o->model, o, f.params->view, mode);
        DrawSceneObject(o, f.part, f.eye, mode, f.params, f.shadowLight, pass, f.lightView);
    }
    if (f.perObjectLights)
        for (uint32_t k = 0; k < f.callLights; ++k)
            f.d->LightEnable(k, FALSE);
    if (exempt)
        f.d->SetRenderState(D3DRS_CLIPPLANEENABLE, f.clipMask);
    if (swap)
        o->model = own;
}

// Device lights of the part; returns the count set up.
uint32_t SetUpLights(const PartFrame& f, uint32_t lightCount, Light_** lights, Object_** objects,
                     uint32_t objectCount, View_* view) {
    IDirect3DDevice9* d = f.d;
    RenderParamsStruct_TYP* P = f.params;
    const int32_t limit = f.ctx->devices.LightLimit();
    const float factor = P->lightFactor ? *P->lightFactor : 1.0f;
    const float* mirror = f.mirror ? &f.mirror->_11 : nullptr;
    auto allLightsOff = [P] {
        if (P->allLightsOn)
            *P->allLightsOn = 0;
    };
    uint32_t count = 0;
    const uint32_t mode = f.mode;
    const bool unlit = mode == kModeWireFrame || mode == kModeHiddenEdges || mode == kModeMirrorMask ||
                       mode == kModeObjectIds || mode == kModeOpaqueObjectIds;
    if (unlit) {
        count = 0;
    } else if (((!lights || lightCount == 0) && P->headlight) || mode == kModeShadowDepth) {
        float eye[3] = {0, 0, 0}, target[3] = {0, 0, 0}, dir[3] = {-1, -1, -1};
        if (view) {
            view->GetEyeAtUp(eye, target, nullptr);
            for (int i = 0; i < 3; ++i)
                dir[i] = target[i] - eye[i];
        }
        LightRecordStruct_TYP head;
        // A zero direction cannot be set: the light stays off rather than keeping an old one.
        if (BuildHeadlight(dir, mirror, &head) && SUCCEEDED(d->SetLight(0, AsD3D(&head)))) {
            d->LightEnable(0, TRUE);
            count = 1;
        }
        if (limit == 0)
            allLightsOff();
    } else if (lights) {
        for (uint32_t j = 0; j < lightCount; ++j) {
            Light_* light = lights[j];
            if (!light)
                continue; // a missing light takes no device slot
            const LightRecordStruct_TYP rec = BuildDeviceLight(light->desc, mirror, factor);
            d->SetLight(count, AsD3D(&rec));
            if (f.perObjectLights)
                d->LightEnable(count, FALSE);
            else if (BelowLightLimit(limit, count))
                d->LightEnable(count, TRUE);
            else
                allLightsOff();
            light->deviceLightIndex = count;
            ++count;
        }
    }
    if (IsLitMode(mode)) {
        for (uint32_t i = 0; i < objectCount; ++i) {
            Object_* o = objects ? objects[i] : nullptr;
            if (!o || !o->lightPointsOn || !o->model)
                continue;
            Model_* m = o->model;
            for (uint32_t t = 0; t < m->lightPointCount; ++t) {
                float world[3], pos[3];
                TransformPoint(&o->world->m[0][0], m->lightPoints[t].position, world);
                if (mirror)
                    TransformPoint(mirror, world, pos);
                else
                    std::memcpy(pos, world, sizeof pos);
                Light_* slot = o->lightPointSlots ? o->lightPointSlots[t] : nullptr;
                LightRecordStruct_TYP rec;
                if (slot) {
                    slot->SetPositionDirection(world);
                    rec = BuildDeviceLight(slot->desc, mirror, factor);
                    slot->deviceLightIndex = count;
                } else {
                    rec = BuildLightPointLight(m->lightPoints[t].color, pos, factor);
                }
                d->SetLight(count, AsD3D(&rec));
                if (BelowLightLimit(limit, count))
                    d->LightEnable(count, TRUE);
                else
                    allLightsOff();
                ++count;
            }
        }
    }
    for (uint32_t i = count; i < f.ctx->previousLightCount; ++i)
        d->LightEnable(i, FALSE);
    f.ctx->previousLightCount = count;
    P->lightsUsed = count;
    return count;
}

// Clears, the background and its scene objects.
void ClearAndBackground(const PartFrame& f) {
    IDirect3DDevice9* d = f.d;
    const uint32_t mode = f.mode;
    RenderParamsStruct_TYP* P = f.params;
    Background_* background = P->view ? P->background : nullptr;
    if (mode == kModeHiddenEdges || mode == kModeShadedEdges)
        d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    if (mode == kModeMirrorMask) {
        d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.0f, 0);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    } else {
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        if (mode == kModeObjectIds || mode == kModeOpaqueObjectIds) {
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
            return;
        }
        if (mode == kModeWhite) {
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
            if (background)
                background->DrawSceneObjects(P, f.part, f.pass);
            return;
        }
    }
    if (P->fog && P->fog->replacesBackground && P->fog->on) {
        ApplyFogClear(P->fog, d, f.pass);
        d->SetRenderState(D3DRS_ZFUNC, mode == kModeShadowDepth ? D3DCMP_GREATER : D3DCMP_LESSEQUAL);
    } else {
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        if (background) {
            background->Draw(P->view, f.part, P, f.pass, nullptr);
        } else if (mode != kModeShadowDepth) {
            // Without a background, one of the default sky colour.
            BackgroundDescStruct_TYP plain{};
            const float sky[4] = {0.227451f, 0.431373f, 0.647059f, 1.0f};
            std::memcpy(plain.color1, sky, sizeof sky);
            Background_ fallback(&plain);
            fallback.Draw(P->view, f.part, P, f.pass, nullptr);
        } else {
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 0.0f, 0);
        }
        if (P->fog && P->fog->on) {
            d->SetRenderState(D3DRS_FOGENABLE, TRUE);
            d->SetRenderState(D3DRS_FOGCOLOR, P->fog->color);
            d->SetRenderState(D3DRS_FOGSTART, AsDword(P->fog->start));
            d->SetRenderState(D3DRS_FOGEND, AsDword(P->fog->end));
        }
    }
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    if (background && !IsLineMode(mode) && mode != kModeObjectIds && mode != kModeOpaqueObjectIds)
        background->DrawSceneObjects(P, f.part, f.pass);
}

uint32_t SetClipPlanes(IDirect3DDevice9* d, const RenderParamsStruct_TYP* P, const float* mirrorPlane) {
    if (P->userClipPlane)
        d->SetClipPlane(0, P->userClipPlane);
    if (mirrorPlane) {
        const float negated[4] = {-mirrorPlane[0], -mirrorPlane[1], -mirrorPlane[2], -mirrorPlane[3]};
        d->SetClipPlane(1, negated);
    }
    const uint32_t extra = ExtraClipPlaneCount(*P);
    for (uint32_t k = 0; k < extra; ++k)
        d->SetClipPlane(k + 2, P->extraClipPlanes + 4 * k);
    const uint32_t mask = ClipPlaneMask(P->userClipPlane != nullptr, mirrorPlane != nullptr, extra);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, mask);
    return mask;
}

// Hands the part's back buffer to the read-back callback, or presents it.
void PresentPart(const PartFrame& f, uint32_t index, uint32_t partCount, bool mirrorPlane) {
    RenderParamsStruct_TYP* P = f.params;
    BackBufferPart_* part = f.part;
    IDirect3DDevice9* d = f.d;
    if (f.mode == kModeMirrorMask || mirrorPlane)
        return;
    const bool windowed = part->device->PresentParams().Windowed != FALSE;
    auto present = [&] {
        if (windowed)
            d->Present(&part->sourceRect, &part->clientRect, part->owner->window, nullptr);
        else
            d->Present(nullptr, nullptr, part->owner->window, nullptr);
    };
    if (P->readBack) {
        ComRef<IDirect3DSurface9> surface;
        if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.Out())) || !surface)
            return;
        D3DSURFACE_DESC desc{};
        if (FAILED(surface->GetDesc(&desc)))
            return;
        RectLock locked(surface.Get(), 0);
        if (locked.Ok()) {
            ReadBackStruct_TYP rb{};
            rb.partIndex = index;
            rb.partCount = partCount;
            const RECT& s = part->owner->screenRect;
            rb.bufferRect[0] = s.left;
            rb.bufferRect[1] = s.top;
            rb.bufferRect[2] = s.right;
            rb.bufferRect[3] = s.bottom;
            rb.partRect[0] = part->deviceRect.left;
            rb.partRect[1] = part->deviceRect.top;
            rb.partRect[2] = part->deviceRect.right;
            rb.partRect[3] = part->deviceRect.bottom;
            rb.format = desc.Format;
            rb.pitch = int32_t(locked.Pitch());
            rb.bits = locked.Bits();
            const bool show = P->readBack(P->userData, &rb);
            locked.Unlock();
            if (show)
                present();
        }
        return;
    }
    if (!P->noPresent)
        present();
}

// What one call reads once for all its parts: the camera, the mirror, the mode word and the shadow light.
struct FrameCall {
    RenderGlobals_* ctx;
    RenderParamsStruct_TYP* params;
    uint32_t objectCount;
    Object_** objects;
    uint32_t lightCount;
    Light_** lights;
    float* mirrorPlane;
    int32_t stencilLevel;
    void* lightView;
    View_* view;
    BackBuffer_* buffer;
    const MirrorList* mirrors = nullptr;
    float eye[3] = {};
    float target[3] = {};
    std::vector<smath::Plane> planes = {};
    smath::Mat4 viewProj = {};
    smath::Mat4 inverseViewProj = {};
    D3DXMATRIX mirror = {};
    uint32_t word = 0;
    Light_* shadowLight = nullptr;
    SavedNearFar saved = {};
};

void NumberObjects(Object_** objects, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (objects && objects[i])
            objects[i]->frameIndex = i;
}

// Eye, target, frustum and matrices of the view; the far-back eye of an orthographic view; the mirror
// matrix; the normalised mode word; in mode 3 the first light becomes the shadow light.
void ReadCamera(FrameCall& c) {
    RenderParamsStruct_TYP* P = c.params;
    c.view->GetEyeAtUp(c.eye, c.target, nullptr);
    c.view->GetFrustumPlanes(c.planes);
    c.view->GetViewProjectionMatrix(&c.viewProj.m[0][0]);
    c.view->GetInverseViewProjectionMatrix(&c.inverseViewProj.m[0][0]);
    if (P->animatedSubsetDrawn)
        *P->animatedSubsetDrawn = 0;
    if (P->textureAnimationRuns)
        *P->textureAnimationRuns = 0;
    if (c.view->Desc().orthographic)
        for (int i = 0; i < 3; ++i)
            c.eye[i] = c.target[i] + (c.eye[i] - c.target[i]) * 100000000.0f;
    if (c.mirrorPlane)
        D3DXMatrixReflect(&c.mirror, reinterpret_cast<const D3DXPLANE*>(c.mirrorPlane));
    c.word = NormalizeModeWord(P->displayMode);
    c.shadowLight = nullptr;
    if (ModeOf(c.word) == kModeShadowDepth && c.lightCount > 0 && c.lights) {
        c.shadowLight = c.lights[0];
        c.lights = nullptr;
        c.lightCount = 0;
    }
}

// Resizes every device that still needs its size; true when one was resized (the next paint draws). Each
// one is asked, not only up to the first that succeeds: a device whose need is cleared and not met would keep
// its old size, since nothing asks again.
bool ResizeDevicesFirst(const FrameCall& c) {
    Device_* primary = c.ctx->devices.MainDevice();
    std::vector<Device_*> resize;
    auto noteResize = [&resize](Device_* dev) {
        if (dev && dev->NeedsResize()) {
            dev->SetNeedsResize(false);
            resize.push_back(dev);
        }
    };
    noteResize(primary);
    for (BackBufferPart_* part : c.buffer->parts)
        noteResize(part ? part->device : nullptr);
    if (resize.empty())
        return false;
    BroadcastSuspendGraphics();
    bool anyResized = false;
    for (Device_* dev : resize) {
        ReleaseDefaultPoolResources(c.buffer, dev);
        if (SUCCEEDED(c.ctx->devices.Devices().RequestResize(dev, c.buffer->window)))
            anyResized = true;
    }
    if (anyResized)
        return true;
    c.buffer->ComputeParts();
    return false;
}

enum class DeviceState { kReady, kSkip, kResetFailed };

// The multisample change the part needs, a lost device, and a reset when the device asks for one.
DeviceState CheckDevice(const FrameCall& c, Device_* device, BackBufferPart_* part) {
    IDirect3DDevice9* d = device->D3DDevice();
    auto leave = [part] {
        if (part)
            part->busy = 0;
    };
    if (!d) {
        leave();
        return DeviceState::kSkip;
    }
    D3DPRESENT_PARAMETERS& pp = device->PresentParams();
    bool changeMultisample = false;
    D3DMULTISAMPLE_TYPE wanted = pp.MultiSampleType;
    if (c.params->readBack) {
        if (pp.MultiSampleType != D3DMULTISAMPLE_NONE) {
            changeMultisample = true;
            wanted = D3DMULTISAMPLE_NONE;
        }
    } else if (uint32_t(pp.MultiSampleType) != device->MultisampleType()) {
        changeMultisample = true;
        wanted = static_cast<D3DMULTISAMPLE_TYPE>(device->MultisampleType());
    }
    const HRESULT level = d->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) {
        leave();
        return DeviceState::kSkip;
    }
    if (level == D3DERR_DEVICENOTRESET || changeMultisample) {
        leave();
        pp.MultiSampleType = wanted;
        pp.Flags = wanted == D3DMULTISAMPLE_NONE ? (pp.Flags | D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)
                                                 : (pp.Flags & ~DWORD(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
        ReleaseDefaultPoolResources(c.buffer, device);
        if (FAILED(c.ctx->devices.Devices().RequestReset(device)))
            return DeviceState::kResetFailed;
    }
    return DeviceState::kReady;
}

// The pass record of the part; the composite flag leaves the mode word for the record.
RenderPassStruct_TYP MakePassRecord(const FrameCall& c, uint32_t* modeWord) {
    RenderPassStruct_TYP pass{};
    pass.mirrorPlane = c.mirrorPlane;
    pass.stencilTest = c.mirrorPlane ? 1 : 0;
    pass.stencilLevel = c.stencilLevel;
    if (*modeWord & kModeFlagComposite) {
        *modeWord &= ~kModeFlagComposite;
        pass.stencilTest = 1;
        pass.composite = 1;
    }
    return pass;
}

// Composite pass: the objects with mirror subsets first, only those subsets, each over its reflection;
// then everything else without its mirror subsets.
void DrawMirrorObjects(const PartFrame& f, const FrameDrawList& list) {
    RenderPassStruct_TYP& pass = *f.pass;
    if (!pass.composite)
        return;
    pass.stencilTest = 1;
    pass.mirrorsOnly = 1;
    for (const FrameDrawEntry& e : list.entries)
        if (HasMirrorSubset(e.object, f.params))
            DrawFrameObject(f, e.object, e.model, f.mode, f.pass);
    pass.mirrorsOnly = 0;
    pass.skipMirrors = 1;
    pass.stencilTest = f.mirrorPlane ? 1 : 0;
}

// Mask objects into the stencil buffer only, each in the transparent pass through its alpha override.
void DrawMaskObjects(const PartFrame& f) {
    RenderParamsStruct_TYP* P = f.params;
    IDirect3DDevice9* d = f.d;
    if (!P->maskObjects || P->maskObjects->Size() == 0)
        return;
    if (!f.pass->stencilTest)
        d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    IquilVector<Object_*>* masks = P->maskObjects;
    P->maskObjects = nullptr;
    for (uint32_t k = 0; k < masks->Size(); ++k) {
        Object_* o = *masks->At(k);
        if (!o)
            continue;
        const uint8_t alphaOverride = o->alphaOverrideOn;
        o->alphaOverrideOn = 1;
        SetSubsetGroupNumbers(o, f.mirrors);
        try {
            DrawSceneObject(o, f.part, f.eye, kModeObjectMask, P, f.shadowLight, nullptr, f.lightView);
        } catch (...) {
            o->alphaOverrideOn = alphaOverride;
            P->maskObjects = masks;
            throw;
        }
        o->alphaOverrideOn = alphaOverride;
    }
    P->maskObjects = masks;
    d->SetRenderState(D3DRS_ZFUNC, f.mode == kModeShadowDepth ? D3DCMP_GREATER : D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
}

// Minus the squared distance from the eye to the centre of the chosen model's box in the world (reflected
// in a mirror pass): the transparent map's key, farthest first.
float TransparencyKey(const PartFrame& f, const Object_* o, const Model_* chosen) {
    const float centre[3] = {(chosen->min[0] + chosen->max[0]) * 0.5f,
                             (chosen->min[1] + chosen->max[1]) * 0.5f,
                             (chosen->min[2] + chosen->max[2]) * 0.5f};
    float c[3];
    TransformPoint(&o->world->m[0][0], centre, c);
    if (f.mirror) {
        float r[3];
        TransformPoint(&f.mirror->_11, c, r);
        std::memcpy(c, r, sizeof c);
    }
    const float dx = c[0] - f.eye[0], dy = c[1] - f.eye[1], dz = c[2] - f.eye[2];
    return -(dx * dx + dy * dy + dz * dz);
}

// Opaque objects in draw-list order; those with transparency go to the map and are drawn after the planar
// shadows (when the parameters ask for them), farthest first.
void DrawOpaqueThenTransparent(const PartFrame& f, const FrameDrawList& list, Object_** objects,
                               uint32_t objectCount) {
    std::multimap<float, FrameDrawEntry> transparent;
    for (const FrameDrawEntry& e : list.entries) {
        Object_* o = e.object;
        Model_* own = o->model;
        Model_* chosen = e.model && e.model->subsetCount <= own->subsetCount ? e.model : own;
        o->model = chosen;
        const bool hasTransparency = o->HasTransparency();
        o->model = own;
        if (hasTransparency) {
            transparent.emplace(TransparencyKey(f, o, chosen), e);
            continue;
        }
        DrawFrameObject(f, o, e.model, f.mode, f.pass);
    }
    if (f.params->planarShadows)
        DrawPlanarShadows(objects, objectCount, f.part, f.eye, f.mode, f.params, f.shadowLight, f.pass,
                          f.mirror);
    for (const auto& [key, e] : transparent)
        DrawFrameObject(f, e.object, e.model, f.mode, f.pass);
}

// Lens flares and glows of the call's lights and of the lights hung on objects' light points, in the modes
// that show them.
void DrawFlaresAndGlows(const PartFrame& f, uint32_t lightCount, Light_** lights, Object_** objects,
                        uint32_t objectCount) {
    if (f.mode != kModeTextured && f.mode != kModeTexturedFlares)
        return;
    auto draw = [&f](Light_* light) {
        light->DrawLensFlare(f.d, f.params, f.pass);
        light->DrawGlow(f.d, f.params, f.pass);
    };
    for (uint32_t j = 0; lights && j < lightCount; ++j)
        if (lights[j])
            draw(lights[j]);
    for (uint32_t i = 0; objects && i < objectCount; ++i) {
        const Object_* o = objects[i];
        if (!o || !o->lightPointsOn || !o->lightPointSlots || !o->model)
            continue;
        for (uint32_t t = 0; t < o->model->lightPointCount; ++t)
            if (o->lightPointSlots[t])
                draw(o->lightPointSlots[t]);
    }
}

// One part: draw list, viewport and scene, lights, states, clears, view and clip planes, the passes, then
// read-back or present. The scope ends the scene and frees the part however the drawing ends.
void DrawPart(FrameCall& c, BackBufferPart_* part, uint32_t index) {
    RenderParamsStruct_TYP* P = c.params;
    IDirect3DDevice9* d = part->device->D3DDevice();
    const uint32_t partCount = uint32_t(c.buffer->parts.size());

    // Visibility (through the cell system's portals when there is one) and the draw list.
    const bool portals = P->cellSystem != nullptr;
    if (portals) {
        c.view->ComputePartProjection(part);
        CullPortals(static_cast<PortalCell_*>(P->cellSystem), c.view, c.objects, c.objectCount, true);
    } else {
        for (uint32_t k = 0; k < c.objectCount; ++k)
            if (c.objects && c.objects[k])
                c.objects[k]->visible = 1;
    }
    int32_t width = 0, height = 0;
    GetBackBufferSize(c.buffer, &width, &height);
    FrameDrawList list;
    PartDrawScope scope(part, list);
    GatherScene(list, P, c.objectCount, c.objects, ModeOf(c.word), c.view,
                c.mirrorPlane ? &c.mirror._11 : nullptr, c.planes, c.viewProj, c.inverseViewProj,
                uint32_t(width), uint32_t(height), c.eye, &c.saved);

    // Viewport, scene, pass record.
    d->SetViewport(&part->viewport);
    if (P->allLightsOn)
        *P->allLightsOn = 1;
    scope.BeginScene(d);
    uint32_t modeWord = c.word;
    RenderPassStruct_TYP pass = MakePassRecord(c, &modeWord);
    PartFrame f{c.ctx,
                P,
                part,
                d,
                ModeOf(modeWord),
                c.eye,
                c.shadowLight,
                &pass,
                c.lightView,
                c.mirrorPlane ? &c.mirror : nullptr,
                0,
                c.mirrorPlane != nullptr,
                false,
                0,
                c.mirrors};
    f.perObjectLights = portals;
    f.callLights = c.lightCount;

    // Lights, states, clears and background.
    const uint32_t lightsSet = SetUpLights(f, c.lightCount, c.lights, c.objects, c.objectCount, c.view);
    SetFrameStates(d, c.ctx, f.mode);
    ClearAndBackground(f);
    if (modeWord & kModeFlagWireFill)
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);

    // The view for this part, clip planes.
    c.view->SetupDeviceForPart(part);
    f.clipMask = SetClipPlanes(d, P, c.mirrorPlane);

    // Mirror objects (composite pass), mask objects, impostors, opaque objects, planar shadows, transparent
    // objects, then the lights' flares and glows.
    DrawMirrorObjects(f, list);
    DrawMaskObjects(f);
    DrawImpostorPass(d, list.impostors, c.eye);
    DrawOpaqueThenTransparent(f, list, c.objects, c.objectCount);
    for (uint32_t k = 0; k < c.lightCount && k < lightsSet; ++k)
        d->LightEnable(k, FALSE);

    // Composite pass: the semi-transparent mirrors' picture of what lies behind them.
    if (pass.composite && part->texture)
        DrawPartTexture(part->deviceRect, d, part->texture);
    DrawFlaresAndGlows(f, c.lightCount, c.lights, c.objects, c.objectCount);

    // The background's overlay image over the finished part.
    if (P->background && P->background->HasOverlay() && (IsLitMode(f.mode) || IsLineMode(f.mode)))
        P->background->DrawOverlay(d, part->viewport);

    // End, then read back or present.
    scope.EndScene();
    PresentPart(f, index, partCount, c.mirrorPlane != nullptr);
}

} // namespace

HRESULT RenderScene(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                    uint32_t lightCount, Light_** lights) {
    return RenderWithReflections(params, objectCount, objects, lightCount, lights, nullptr);
}

HRESULT RenderFrame(RenderParamsStruct_TYP* P, uint32_t objectCount, Object_** objects, uint32_t lightCount,
                    Light_** lights, float* mirrorPlane, int32_t stencilLevel, void* mirrorList,
                    void* lightView) {
    RenderGlobals_* ctx = StartedRenderContext();
    if (!ctx)
        return E_FAIL;
    // Number the objects, then the rest under the engine lock.
    NumberObjects(objects, objectCount);
    EngineLockGuard lock;

    // Camera, mirror matrix, mode word, shadow light.
    FrameCall c{ctx,        P,       objectCount,   objects,
                lightCount, lights,  mirrorPlane,   stencilLevel,
                lightView,  P->view, P->backBuffer, static_cast<const MirrorList*>(mirrorList)};
    ReadCamera(c);

    // Devices that still need their size: every one is resized, then the next paint draws.
    if (ResizeDevicesFirst(c))
        return E_FAIL;

    // Automatic near and far go back to what the view had before the first fit, however the frame ends; a
    // frame that fitted nothing leaves the view's own values, where a fixed fallback would replace them for
    // good.
    NearFarRestore restoreNearFar{c.view, c.saved};

    // Every part whose device is ready; then the device check alone for a primary device no part used.
    HRESULT result = 0;
    Device_* primary = ctx->devices.MainDevice();
    bool primaryUsed = false;
    for (uint32_t i = 0; i < uint32_t(c.buffer->parts.size()); ++i) {
        BackBufferPart_* part = c.buffer->parts[i];
        if (!part || part->busy || !part->device)
            continue;
        part->busy = 1;
        if (part->device == primary)
            primaryUsed = true;
        const DeviceState state = CheckDevice(c, part->device, part);
        if (state == DeviceState::kResetFailed)
            result = E_FAIL;
        if (state != DeviceState::kReady)
            continue;
        DrawPart(c, part, i);
    }
    if (!primaryUsed && primary && CheckDevice(c, primary, nullptr) == DeviceState::kResetFailed)
        result = E_FAIL;
    return result;
}

} // namespace ZTX
