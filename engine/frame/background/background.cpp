/*
 * Paints what lies behind a frame's scene: a plain colour, a backdrop picture fixed to the window,
 * or geometry centred on the eye, with an overlay picture, a separate scene model and a fog clear
 * as extras. The constructor copies the description, takes its own texture references and builds
 * the sky model once. Each Draw then clears or fills the target, swaps in a temporary view, draws
 * that model and puts the view back. The drawing functions share the device's render states and
 * the pass's mirror plane, which they set and reset by hand, so the order of their calls matters.
 */
#include "engine/frame/background/background.h"

#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/com_ref.h"
#include "engine/frame/frame_states.h"
#include "engine/core/guarded_call.h"
#include "engine/core/resource_manager.h"
#include "engine/frame/background/background_geometry.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/material/material.h"
#include "engine/render/render_globals.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view.h"
#include "engine/scene/constructor/model_constructor.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

using namespace smath;

namespace {

// The field order must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, the format passed to DrawFan with it.
// The rhw member marks positions as finished pixel coordinates, so no matrix applies.
struct ColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
struct TexturedVertex {
    float x, y, z, rhw;
    float u, v;
};

// Copies four corners into a one-off buffer and draws them as triangles 0-1-2 and 0-2-3, so the
// corners must go round the rectangle in order. Blend, depth, stencil and texture states are the
// caller's. Failure means that the buffer could not be created or locked.
template <class Vertex> HRESULT DrawFan(IDirect3DDevice9* d, const Vertex (&vertices)[4], DWORD fvf) {
    ComRef<IDirect3DVertexBuffer9> vb;
    if (FAILED(d->CreateVertexBuffer(sizeof vertices, 0, fvf, D3DPOOL_MANAGED, vb.Out(), nullptr)) || !vb)
        return E_FAIL;
    {
        VertexBufferLock lock(vb.Get(), 0);
        if (!lock.Ok())
            return E_FAIL;
        std::memcpy(lock.Data(), vertices, sizeof vertices);
    }
    // Without a vertex shader the FVF alone describes the vertices to the fixed-function pipeline.
    d->SetVertexShader(nullptr);
    d->SetFVF(fvf);
    d->SetStreamSource(0, vb.Get(), 0, sizeof(Vertex));
    d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    // A bound stream holds a reference to its buffer; unbinding lets the buffer go when vb leaves
    // scope.
    d->SetStreamSource(0, nullptr, 0, 0);
    return S_OK;
}

Mat4 Scaling(float x, float y, float z) {
    Mat4 m = Identity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

// The eye reflected in the mirror plane.
Vec3 Reflected(Vec3 p, const float* plane) {
    // The plane is read as four floats a, b, c, d. For the plane 0, 0, 1, 0 the point (1, 2, 3)
    // becomes (1, 2, -3).
    D3DXMATRIX r;
    D3DXMatrixReflect(&r, reinterpret_cast<const D3DXPLANE*>(plane));
    D3DXVECTOR3 in(p.x, p.y, p.z), out;
    D3DXVec3TransformCoord(&out, &in, &r);
    return {out.x, out.y, out.z};
}

// Both sizes are zeroed first, so a null texture yields 0 by 0 and callers can test the numbers as
// well as the result.
bool TextureSize(Texture_* t, uint32_t* w, uint32_t* h) {
    *w = *h = 0;
    return t && SUCCEEDED(t->GetImageSize(w, h)) && *w != 0;
}

} // namespace

// A null source gives an all-zero description, whose mode 0 is still mapped like any other.
Background_::Background_(const BackgroundDescStruct_TYP* source) {
    if (source)
        desc = *source;
    else
        std::memset(&desc, 0, sizeof desc);
    // This comes first because the texture cap, the gradient and the geometry test below all read
    // the mapped mode.
    desc.mode = MappedBackgroundMode(desc.mode);
    clearColor = BackgroundColor(desc.color1);
    overlay = desc.overlay;
    if (overlay)
        AddRefTexture(overlay);
    // A null texture array counts as no textures, whatever textureCount says.
    const uint32_t count = source && source->textures ? CappedTextureCount(desc.mode, desc.textureCount) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        Texture_* t = source->textures[i];
        if (t)
            AddRefTexture(t);
        // Null entries keep their slot, so the texture indices of the geometry pieces still match
        // the list; FaceMaterial shows such faces in colour 1.
        textures.push_back(t);
    }
    // The gradient is a generated 1 by 512 texture. Its creation reference goes straight into the
    // list, so no AddRef is needed. If creation fails, the list simply lacks it.
    if (desc.mode == kBackgroundGradientDome) {
        uint32_t pixels[512];
        BackgroundGradient(desc, pixels);
        Texture_* gradient = nullptr;
        if (SUCCEEDED(CreateTextureFromPixels(pixels, nullptr, 1, 512, nullptr, &gradient)))
            textures.push_back(gradient);
    }
    desc.textureCount = uint32_t(textures.size());
    // Until here desc.textures is still the caller's array. It may be pointed at the background's
    // own list only after the last push_back, since growing the vector can move its storage.
    desc.textures = textures.empty() ? nullptr : textures.data();
    if (desc.mode != kBackgroundColor)
        BuildGeometry();
}

Background_::~Background_() {
    ReleaseResources();
}

// Everything is left null or empty, so a second call, such as the destructor's after an earlier
// explicit one, does nothing.
void Background_::ReleaseResources() {
    for (Texture_*& t : textures)
        if (t)
            ReleaseTexture(&t);
    textures.clear();
    desc.textures = nullptr;
    desc.textureCount = 0;
    if (overlay)
        ReleaseTexture(&overlay);
    for (Model_** m : {&skyModel, &sceneModel})
        if (*m) {
            (*m)->Release();
            *m = nullptr;
        }
}

// Textured faces show their texture, the others colour 1. The frame draws the background with lighting
// off, where the material's colours are not used: the draw switches lighting on, and the emissive colour
// (white under a texture, else colour 1) is then the whole colour. Diffuse is black and, on the faces in
// colour 1, so is ambient, so that no light (nor the headlight's ambient share) adds to it.
Material_* Background_::FaceMaterial(uint32_t index) const {
    // An index past the end is treated like an empty slot.
    Texture_* texture = index < textures.size() ? textures[index] : nullptr;
    // Value initialisation leaves specular, power and the colours not set below at zero.
    D3DMATERIAL9 colors{};
    colors.Diffuse = {0, 0, 0, 1};
    if (texture) {
        colors.Ambient = {1, 1, 1, 1};
        colors.Emissive = {1, 1, 1, 1};
    } else {
        colors.Emissive = {desc.color1[0], desc.color1[1], desc.color1[2], desc.color1[3]};
    }
    return new Material_(&colors, texture, nullptr, nullptr, false, false, false, 1.0f, 1.0f, false, false);
}

// Turns the computed pieces into one model, each piece with its own material. Without a first
// texture the geometry is computed with an image size of 0 by 0.
void Background_::BuildGeometry() {
    uint32_t w = 0, h = 0;
    TextureSize(textures.empty() ? nullptr : textures[0], &w, &h);
    const BackgroundGeometry geometry = BuildBackgroundGeometry(desc, w, h);
    if (geometry.pieces.empty())
        return;
    ModelConstructor_ constructor;
    for (const BackgroundPiece& p : geometry.pieces) {
        constructor.SetMaterial(FaceMaterial(p.texture));
        switch (p.kind) {
        case BackgroundPiece::Kind::polygon:
            // Positions hold three floats per vertex, so 12 floats make a polygon of 4 corners.
            constructor.AddPolygon(p.positions.data(), uint32_t(p.positions.size() / 3), p.uv.data());
            break;
        case BackgroundPiece::Kind::triangles:
            constructor.AddTriangles(p.positions.data(), p.indices.data(), p.FaceCount(), p.uv.data());
            break;
        case BackgroundPiece::Kind::quads:
            constructor.AddQuads(p.positions.data(), p.indices.data(), p.FaceCount(), p.uv.data());
            break;
        }
    }
    // A failed build is not reported: the null model makes Draw fall back to the plain colour.
    if (constructor.CreateModel(&skyModel, 0, 1) != 0)
        skyModel = nullptr;
    // The vertical offset is a fraction of the half height: 0.5 with a half height of 2 raises the
    // geometry by 1 before it turns about z. Backdrops keep their initial placement, because Draw
    // fits them to the window instead.
    if (!IsBackdropMode(desc.mode))
        placement =
            Multiply(Translation(0, 0, desc.verticalOffset * geometry.halfHeight), RotationZ(desc.heading));
}

// Without a view, the model is drawn with the identity matrix and the view-dependent steps are
// skipped. Without a device, only the matrix work remains.
HRESULT Background_::Draw(View_* view, BackBufferPart_* part, RenderParamsStruct_TYP* P,
                          RenderPassStruct_TYP* pass, float* outMatrix) {
    IDirect3DDevice9* d = part && part->device ? part->device->D3DDevice() : nullptr;
    // Kept in a local because the pass's own pointer may be nulled below, while the eye must still
    // be reflected further down.
    float* mirrorPlane = pass ? pass->mirrorPlane : nullptr;
    const bool backdrop = IsBackdropMode(desc.mode);
    // A background without geometry (the colour mode, an unknown mode, a failed build) is its colour.
    const bool fill = (P && P->maskObjects && P->maskObjects->Size() > 0) || desc.mode == kBackgroundColor ||
                      backdrop || !skyModel;
    if (d) {
        if (!fill) {
            // Only depth is cleared, since the sky model drawn below supplies the colour.
            d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        } else {
            // Clear ignores the stencil test and would overwrite pixels belonging to other
            // mirrors, so these passes draw a stencil-tested quad instead.
            if (pass && (pass->composite || pass->stencilTest))
                FillViewportColor(d, clearColor, pass);
            else
                d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clearColor, 1.0f,
                         0);
            if (pass)
                pass->mirrorPlane = nullptr;
        }
    }
    // Puts the mirror plane back on every way out, including the early return below and an
    // exception from the object's Draw.
    struct RestorePlane {
        RenderPassStruct_TYP* pass;
        float* plane;
        ~RestorePlane() {
            if (pass)
                pass->mirrorPlane = plane;
        }
    } restorePlane{pass, mirrorPlane};
    if (!skyModel)
        return S_OK;

    Mat4 world = Identity();
    ViewDescStruct_TYP saved{};
    bool changed = false;
    if (view) {
        view->GetDesc(&saved);
        ViewDescStruct_TYP v = saved;
        // The model sits close around the eye, so the scene's own clip planes could cut it away.
        v.nearPlane = 0.001f;
        v.farPlane = 100.0f;
        float sy = 1.0f, sz = 1.0f;
        if (backdrop) {
            // A backdrop ignores where the camera looks: the temporary view always faces +x with z
            // up, so an eye at (0, 0, 5) looks at (1, 0, 5).
            v.up[0] = v.up[1] = 0.0f;
            v.up[2] = 1.0f;
            for (int i = 0; i < 3; ++i)
                v.target[i] = v.eye[i] + (i == 0 ? 1.0f : 0.0f);
            const float W = saved.copyRight - saved.copyLeft, H = saved.copyTop - saved.copyBottom;
            uint32_t iw = 0, ih = 0;
            const bool sized = TextureSize(textures.empty() ? nullptr : textures[0], &iw, &ih);
            const float fw = iw ? float(iw) : 1.0f, fh = ih ? float(ih) : 1.0f;
            const bool angled =
                desc.mode == kBackgroundBackdrop && !desc.textureWindow && desc.horizontalAngle != 0;
            if (angled) {
                const float dx = saved.target[0] - saved.eye[0], dy = saved.target[1] - saved.eye[1],
                            dz = saved.target[2] - saved.eye[2];
                // The window edges stay as saved in this branch, so the eye-to-target distance is
                // kept too: an offset of (3, 4, 0) becomes (5, 0, 0).
                v.target[0] = v.eye[0] + std::sqrt(dx * dx + dy * dy + dz * dz);
                // Angles are in radians and the tangent of half the angle is the half extent at
                // distance 1, so 90 degrees gives 1. With no vertical angle the image's
                // proportions decide: 800 by 400 makes sz half of sy.
                sy = std::tan(desc.horizontalAngle / 2.0f);
                sz = desc.verticalAngle != 0 ? std::tan(desc.verticalAngle / 2.0f)
                                             : (sized ? fh / fw : 1.0f) * sy;
            } else if (W != 0 && H != 0) {
                // The view window mapped to -1 .. 1 of a 90-degree view at distance 1.
                v.left = (saved.left - saved.copyLeft) * 2.0f / W - 1.0f;
                // With a copy window from 0 to 800 and a view window from 200 to 600, left becomes
                // -0.5 and right 0.5, so a partial view shows the matching part of the backdrop.
                v.right = (saved.right - saved.copyLeft) * 2.0f / W - 1.0f;
                v.top = (saved.top - saved.copyBottom) * 2.0f / H - 1.0f;
                v.bottom = (saved.bottom - saved.copyBottom) * 2.0f / H - 1.0f;
                const float wr = W / fw, hr = H / fh;
                // Fits the picture by width and keeps its proportions. An 800 by 600 window with a
                // 400 by 400 image has wr = 2 and hr = 1.5, so top and bottom shrink to 0.75 and
                // the middle three quarters of the height show.
                if (desc.mode == kBackgroundBackdrop && !desc.textureWindow && !desc.stretch && sized) {
                    v.top *= hr / wr;
                    v.bottom *= hr / wr;
                } else if (desc.mode != kBackgroundBackdrop && !desc.pan && sized) {
                    // Here the picture covers the window and the excess is cut. A 600 by 600
                    // window with an 800 by 400 image has wr / hr = 0.5, so the middle half of the
                    // width shows. Neither branch's factor exceeds 1.
                    if (W / H <= fw / fh) {
                        v.left *= wr / hr;
                        v.right *= wr / hr;
                    } else {
                        v.top *= hr / wr;
                        v.bottom *= hr / wr;
                    }
                }
            }
            // Must precede the drawing below, which uses the material changed here, and is
            // repeated on each draw because the shift follows the camera's direction.
            if (desc.mode != kBackgroundBackdrop && desc.pan)
                SetPanTransform(saved, W, H, iw, ih);
            if (saved.orthographic) {
                // The factor is the larger window side divided by the square root of 2: a 4 by 2
                // window gives about 2.83. sx below uses the same factor, so all three axes grow
                // alike.
                const float k = std::fmax(std::fabs(W), std::fabs(H)) * 0.70710678f;
                sy *= k;
                sz *= k;
            }
        }
        // The temporary description has to be in the view before SetupDeviceForPart prepares the
        // device from it.
        view->SetDesc(v);
        changed = true;
        if (part)
            view->SetupDeviceForPart(part);
        // Centring on the eye keeps the background equally far away however the camera moves; in a
        // mirror the reflected eye takes that role.
        Vec3 centre = Load3(saved.eye);
        if (mirrorPlane)
            centre = Reflected(centre, mirrorPlane);
        const float sx = backdrop && saved.orthographic
                             ? std::fmax(std::fabs(saved.copyRight - saved.copyLeft),
                                         std::fabs(saved.copyTop - saved.copyBottom)) *
                                   0.70710678f
                             : 1.0f;
        // With row vectors the leftmost matrix applies first. Translating last keeps the eye
        // position itself from being scaled.
        world = Multiply(Multiply(placement, Scaling(sx, sy, sz)), Translation(centre.x, centre.y, centre.z));
    }
    // Restores the caller's view even when drawing throws. It runs at the end of the function,
    // after outMatrix has been computed from the temporary view.
    struct RestoreView {
        View_* view;
        const ViewDescStruct_TYP& saved;
        bool changed;
        ~RestoreView() {
            if (changed)
                view->SetDesc(saved);
        }
    } restoreView{view, saved, changed};

    if (part && d) {
        Object_* object = nullptr;
        if (SUCCEEDED(CreateObject(skyModel, &object, &world.m[0][0])) && object) {
            const uint32_t mode = P ? ModeOf(NormalizeModeWord(P->displayMode)) : 0;
            // With ZENABLE off the background neither tests nor writes depth, so it cannot hide
            // the scene by its nearness.
            d->SetRenderState(D3DRS_ZENABLE, FALSE);
            d->SetRenderState(D3DRS_LIGHTING, TRUE);
            try {
                object->Draw(part, view ? saved.eye : nullptr, mode, P, nullptr, pass, nullptr);
            } catch (...) {
                ReleaseObject(&object);
                throw;
            }
            d->SetRenderState(D3DRS_LIGHTING, FALSE);
            d->SetRenderState(D3DRS_ZENABLE, TRUE);
            ReleaseObject(&object);
        }
    }
    if (outMatrix && view) {
        // Maps model space to clip space as the background was just drawn. outMatrix stays
        // untouched when there is no sky model or no view.
        float vp[16];
        view->GetViewProjectionMatrix(vp);
        Mat4 m;
        std::memcpy(m.m, vp, sizeof vp);
        const Mat4 r = Multiply(world, m);
        std::memcpy(outMatrix, r.m, sizeof r.m);
    }
    return S_OK;
}

// The panning backdrop's texture follows the view: the transform of its material's base texture.
void Background_::SetPanTransform(const ViewDescStruct_TYP& view, float W, float H, uint32_t iw,
                                  uint32_t ih) {
    Material_* m = skyModel ? skyModel->GetSubsetMaterial(0) : nullptr;
    if (!m)
        return;
    // The transform is allocated on first use, stays with the material, and is refilled on later
    // draws.
    if (!m->baseTransform)
        m->baseTransform = new TexTrafStruct_TYP{};
    TexTrafStruct_TYP* t = m->baseTransform;
    std::memset(t, 0, sizeof *t);
    const float direction[3] = {view.target[0] - view.eye[0], view.target[1] - view.eye[1],
                                view.target[2] - view.eye[2]};
    uint32_t address = 0;
    BackdropPanTransform(desc, direction, W, H, iw, ih, &t->matrix[0][0], &address);
    t->addressU = t->addressV = address;
    // GetSubsetMaterial handed out a reference, which goes back here through a base-class pointer;
    // m must not be used afterwards.
    LoadedPart_* p = m;
    ReleaseLoadedPart(&p);
}

// Draws the separate scene model from the frame's camera with a depth range of its own, 1 to 1000,
// and then puts the view's description back.
void Background_::DrawSceneObjects(RenderParamsStruct_TYP* P, BackBufferPart_* part,
                                   RenderPassStruct_TYP* pass) {
    if (!sceneModel || !part || !part->device || !part->device->D3DDevice() || !P || !P->view)
        return;
    IDirect3DDevice9* d = part->device->D3DDevice();
    View_* view = P->view;
    ViewDescStruct_TYP saved;
    view->GetDesc(&saved);
    ViewDescStruct_TYP v = saved;
    v.nearPlane = 1.0f;
    v.farPlane = 1000.0f;
    view->SetDesc(v);
    view->SetupDeviceForPart(part);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    Object_* object = nullptr;
    if (SUCCEEDED(CreateObject(sceneModel, &object, nullptr)) && object) {
        object->Draw(part, saved.eye, ModeOf(NormalizeModeWord(P->displayMode)), P, nullptr, pass, nullptr);
        ReleaseObject(&object);
    }
    view->SetDesc(saved);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// Places the overlay by its lower left corner in the part's viewport at its own pixel size,
// without scaling.
void Background_::DrawOverlay(IDirect3DDevice9* d, const D3DVIEWPORT9& pv) {
    uint32_t w = 0, h = 0;
    if (!overlay || !d || !TextureSize(overlay, &w, &h) || h == 0)
        return;
    IDirect3DTexture9* texture = overlay->TextureForDevice(d);
    if (!texture)
        return;
    // In the part's pixels; the viewport is the overlay's rectangle cut to the part.
    const float x0 = float(desc.overlayLeft),
                y0 = float(int64_t(pv.Height) - desc.overlayBottom - int64_t(h));
    // overlayBottom counts up while pixel rows count down: height 600, overlayBottom 10 and an
    // image 100 high give y0 = 490. The 64-bit arithmetic keeps negative offsets from wrapping
    // against unsigned sizes.
    const int64_t left = int64_t(pv.X) + desc.overlayLeft, top = int64_t(pv.Y) + int64_t(y0);
    const int64_t x1 = std::min<int64_t>(left + w, int64_t(pv.X) + pv.Width);
    const int64_t y1 = std::min<int64_t>(top + h, int64_t(pv.Y) + pv.Height);
    // Cuts the rectangle to the part. With pv.X = 0, an overlayLeft of -20 and a width of 100, vx
    // is 0 and x1 is 80.
    const int64_t vx = std::max<int64_t>(left, pv.X), vy = std::max<int64_t>(top, pv.Y);
    if (x1 <= vx || y1 <= vy)
        return;
    const float ox = float(pv.X), oy = float(pv.Y);
    // The quad keeps the uncut rectangle and leaves the cutting to the viewport, so a partly
    // visible overlay is cropped and not squeezed.
    const TexturedVertex quad[4] = {{ox + x0, oy + y0, 0, 1, 0, 0},
                                    {ox + x0 + float(w), oy + y0, 0, 1, 1, 0},
                                    {ox + x0 + float(w), oy + y0 + float(h), 0, 1, 1, 1},
                                    {ox + x0, oy + y0 + float(h), 0, 1, 0, 1}};
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // The device keeps this viewport and the states above on return; a caller that goes on drawing
    // must set its own.
    D3DVIEWPORT9 vp{DWORD(vx), DWORD(vy), DWORD(x1 - vx), DWORD(y1 - vy), 0.0f, 1.0f};
    d->SetViewport(&vp);
    SetBlendedTextureStates(d, texture);
    DrawFan(d, quad, D3DFVF_XYZRHW | D3DFVF_TEX1);
    ClearBlendedTextureStates(d);
}

// A null desc is allowed. Because running out of memory also returns S_OK, callers must test the
// pointer in out as well as the result.
HRESULT CreateBackground(const BackgroundDescStruct_TYP* desc, Background_** out) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    const HRESULT hr = GuardedCall([&]() -> HRESULT {
        *out = new Background_(desc);
        return S_OK;
    });
    // Out of memory: no background, and still a result of 0.
    return hr == E_OUTOFMEMORY ? S_OK : hr;
}

// Gives up one reference and deletes the background when none is left. The caller's pointer is
// cleared even if others still hold the object, and a pointer that is already null is accepted.
HRESULT ReleaseBackground(Background_** background) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!background)
        return E_INVALIDARG;
    if (Background_* b = *background)
        if (--b->refCount <= 0)
            delete b;
    *background = nullptr;
    return S_OK;
}

// A null fog record means that nothing happens, not even the clear.
void ApplyFogClear(const FogRecordStruct_TYP* fog, IDirect3DDevice9* d, const RenderPassStruct_TYP* pass) {
    if (!fog || !d)
        return;
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    if (pass && pass->stencilTest)
        FillViewportColor(d, fog->color, pass);
    else
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, fog->color, 1.0f, 0);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGCOLOR, fog->color);
    float start = fog->start, end = fog->end;
    DWORD s, e;
    // SetRenderState takes a DWORD but expects the float's bit pattern here: 1.0 goes in as
    // 0x3F800000, not as 1.
    std::memcpy(&s, &start, sizeof s);
    std::memcpy(&e, &end, sizeof e);
    d->SetRenderState(D3DRS_FOGSTART, s);
    d->SetRenderState(D3DRS_FOGEND, e);
}

// Fills the viewport with the colour and clears depth. Inside a reflection pass the fill keeps to the pixels
// the pass draws and leaves the stencil as it is: a group pass fills its own mirror pixels (stencil = its
// level), the composite pass the pixels outside every mirror (stencil 0). Elsewhere it fills every pixel
// but those under mask objects (stencil 1) and zeroes the stencil.
HRESULT FillViewportColor(IDirect3DDevice9* d, D3DCOLOR color, const RenderPassStruct_TYP* pass) {
    D3DVIEWPORT9 vp{};
    d->GetViewport(&vp);
    d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // With stage 0 disabled the vertex colour reaches the target unchanged, whatever texture is
    // bound.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    if (pass && pass->composite) {
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        d->SetRenderState(D3DRS_STENCILREF, 0);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    } else if (pass && pass->stencilTest) {
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        d->SetRenderState(D3DRS_STENCILREF, DWORD(pass->stencilLevel));
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    } else {
        // Pixels with stencil 1 fail the test and keep both colour and stencil; a pixel with 0 or
        // 2 is painted and ends at 0.
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
        d->SetRenderState(D3DRS_STENCILREF, 1);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);
    }
    // The quad lies at z = 0, so without this it would replace the depth of 1.0 just cleared. It
    // also rules out a depth failure, leaving STENCILPASS to apply to each pixel that passes the
    // stencil test.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    const float x0 = float(vp.X), y0 = float(vp.Y), x1 = x0 + float(vp.Width), y1 = y0 + float(vp.Height);
    const ColorVertex quad[4] = {
        {x0, y0, 0, 1, color}, {x1, y0, 0, 1, color}, {x1, y1, 0, 1, color}, {x0, y1, 0, 1, color}};
    const HRESULT hr = DrawFan(d, quad, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Depth and stencil switches are reset, but the cull mode and the disabled texture stage 0
    // stay as set here.
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    return hr;
}

} // namespace ZTX
