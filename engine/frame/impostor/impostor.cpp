// The impostor atlas made by rendering the model from every cell's direction, and the impostor pass.
#include "engine/frame/impostor/impostor.h"

#include <d3dx9.h>

#include <cstring>

#include "engine/core/com_ref.h"
#include "engine/core/engine_lock.h"
#include "engine/frame/frame_states.h"
#include "engine/frame/impostor/impostor_atlas.h"
#include "engine/frame/offscreen_window.h"
#include "engine/render/device/device.h"
#include "engine/render/render_globals.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_device.h"
#include "engine/scene/object/object.h"

namespace ZTX {

using namespace smath;

namespace {

constexpr uint32_t kBillboardFVF = 0x212; // position, normal, two texture-coordinate pairs
// Ten floats of 4 bytes: 3 + 3 + 2 + 2. The FVF, this stride and the vertex array in
// BeginImpostors must change together.
constexpr uint32_t kBillboardStride = 40;

// Holds only while Mat4 has the layout of D3DMATRIX: sixteen floats, rows first, with the
// translation in row 3 as DrawImpostor fills it.
const D3DMATRIX* AsD3D(const Mat4& m) {
    return reinterpret_cast<const D3DMATRIX*>(&m);
}

// The object's world matrix, inverse and determinant, put back when the scope ends.
class WorldScope {
  public:
    // Copies the matrix values, not the pointers, so the object and its matrices must outlive the
    // scope.
    explicit WorldScope(Object_* o) : o_(o), world_(*o->world), inverse_(*o->inverse), det_(o->determinant) {}
    ~WorldScope() {
        *o_->world = world_;
        *o_->inverse = inverse_;
        o_->determinant = det_;
    }
    // A second copy would write the saved matrices back a second time, at its own scope end.
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;
    void Set(const Mat4& world) {
        *o_->world = world;
        float det = 1.0f;
        // A matrix without an inverse gets the identity, so the inverse of the previous world
        // never stays beside the new one.
        if (!Inverse(world, *o_->inverse, &det))
            *o_->inverse = Identity();
        o_->determinant = det;
    }

  private:
    Object_* o_;
    Mat4 world_, inverse_;
    float det_;
};

// The model turned for the picture of a cell, about its centre c: the view looks at c along +x.
Mat4 CellTurn(uint32_t column, uint32_t row, Vec3 c) {
    // With row vectors the product reads left to right: centre to the origin, turn about z, turn
    // about y, back to the centre. For row 4 the elevation is pi / 2 and row 2 of turnY becomes
    // (-1, 0, 0), so the model's top (+z) swings to -x, where CreateImpostor puts the eye. That is
    // why row 4 holds the view from above.
    const float e = ImpostorElevation(row);
    Mat4 turnY = Identity();
    turnY.m[0][0] = std::cos(-e);
    turnY.m[0][2] = -std::sin(-e);
    turnY.m[2][0] = std::sin(-e);
    turnY.m[2][2] = std::cos(-e);
    const Mat4 turn = Multiply(RotationZ(-ImpostorAzimuth(column)), turnY);
    return Multiply(Multiply(Translation(-c.x, -c.y, -c.z), turn), Translation(c.x, c.y, c.z));
}

// The view's eye and target; an orthographic view looks from far back along its own line, as frames do.
void EyeAndTarget(View_* view, float eye[3], float target[3]) {
    view->GetEyeAtUp(eye, target, nullptr);
    // At that distance the direction toward the eye hardly differs from object to object, as a
    // parallel projection needs. The line from eye to target keeps its direction.
    if (view->Desc().orthographic)
        for (int i = 0; i < 3; ++i)
            eye[i] = target[i] + (eye[i] - target[i]) * 100000000.0f;
}

} // namespace

// Draws and presents part by part on whatever render target the device has set; no target is
// chosen here, which lets CreateImpostor redirect the picture into its texture. Busy parts, lost
// devices and a failed BeginScene are passed over without an error, so a result of 0 does not
// prove that something was drawn.
HRESULT RenderSingleObject(BackBuffer_* buffer, View_* view, uint32_t mode, D3DCOLOR clearColor, Object_* o) {
    if ((mode & ~(kModeFlagWireFill | kModeFlagReflections)) > 5)
        return E_FAIL;
    EngineLockGuard lock;
    RenderGlobals_* ctx = StartedRenderContext();
    if (!ctx)
        return E_FAIL;
    if (!buffer)
        return E_INVALIDARG;
    if (!view || !o)
        return E_INVALIDARG;
    float eye[3], target[3];
    EyeAndTarget(view, eye, target);
    // The headlight shines from the eye toward the target, so the side facing the viewer is lit.
    const Vec3 toTarget = Normalize(Sub(Load3(target), Load3(eye)));
    const uint32_t drawMode = mode & ~(kModeFlagWireFill | kModeFlagReflections);
    HRESULT result = 0;
    for (BackBufferPart_* part : buffer->parts) {
        if (!part || part->busy || !part->device || !part->device->D3DDevice())
            continue;
        // The destructor clears the mark at the end of the iteration, also on each continue below.
        struct Busy {
            BackBufferPart_* p;
            ~Busy() { p->busy = 0; }
        } busy{part};
        part->busy = 1;
        IDirect3DDevice9* d = part->device->D3DDevice();
        const HRESULT level = d->TestCooperativeLevel();
        if (level == D3DERR_DEVICELOST)
            continue;
        // A reset cannot succeed while the caller's default-pool targets exist: the part is left undrawn.
        if (level == D3DERR_DEVICENOTRESET) {
            result = E_FAIL;
            continue;
        }
        d->SetViewport(&part->viewport);
        if (FAILED(d->BeginScene()))
            continue;
        D3DLIGHT9 head{};
        head.Type = D3DLIGHT_DIRECTIONAL;
        head.Diffuse = head.Specular = head.Ambient = {1, 1, 1, 1};
        head.Direction = {toTarget.x, toTarget.y, toTarget.z};
        d->SetLight(0, &head);
        d->LightEnable(0, TRUE);
        // The baseline switches lighting off and the fill mode to solid, so the lighting and
        // wireframe settings have to come after it.
        SetFrameStates(d, ctx, drawMode);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColor, 1.0f, 0);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        if (mode & kModeFlagWireFill)
            d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        view->SetupDeviceForPart(part);
        // An all-zero pass record, with no parameters, light or light-view record: the object is
        // drawn on its own, outside a scene.
        const RenderPassStruct_TYP pass{};
        o->Draw(part, eye, drawMode, nullptr, nullptr, &pass, nullptr);
        d->LightEnable(0, FALSE);
        d->EndScene();
        // A windowed device copies the part's source rectangle to its place in the window; a
        // full-screen one presents the whole buffer.
        if (part->device->PresentParams().Windowed)
            d->Present(&part->sourceRect, &part->clientRect, buffer->window, nullptr);
        else
            d->Present(nullptr, nullptr, buffer->window, nullptr);
    }
    return result;
}

// Turns the object in front of a fixed view, draws it once for each of the 8 x 5 cells into a
// small render target and copies each picture into the atlas. Direct3D 9 refuses a nested
// BeginScene, so the device must not be inside an open scene when this is called, or the pictures
// stay undrawn.
void CreateImpostor(Object_* o, uint32_t modeWord) {
    if (!o || !o->model)
        return;
    // Set to none first, so that an early return below does not leave an outdated picture on the
    // object.
    o->SetImpostor(nullptr, int32_t(modeWord));
    IDirect3DDevice9* device = PrimaryModelDevice();
    if (!device)
        return;
    // Declared first and therefore destroyed last: the object gets its placement back after the
    // targets, view, buffer and window are gone, on every return path.
    WorldScope world(o);
    world.Set(Identity());
    CZXBackBWnd window(kImpostorPictureSize, kImpostorPictureSize);
    if (!window.m_hWnd)
        return;
    BackBuffer_* buffer = nullptr;
    int32_t status = 0;
    if (FAILED(CreateBackBuffer(window.m_hWnd, &buffer, &status)) || !buffer)
        return;
    struct BufferScope {
        BackBuffer_*& b;
        ~BufferScope() { ReleaseBackBuffer(&b); }
    } bufferScope{buffer};
    const Model_* m = o->model;
    const Vec3 c = Load3(m->centre);
    // A model without a radius is framed with 1, since 0 would give a view of no width or depth.
    const float r = m->radius > 0.0f ? m->radius : 1.0f;
    const float eye[3] = {c.x - 10, c.y, c.z}, target[3] = {c.x, c.y, c.z}, up[3] = {0, 0, 1};
    View_* view = nullptr;
    // The eye stands 10 units from the centre, so distances 10 - r to 10 + r enclose the bounding
    // sphere and 2r spans it. Radius 2 gives 4, 4, 8 and 12.
    if (FAILED(CreateView(eye, target, up, 1, 2 * r, 2 * r, 10 - r, 10 + r, &view)) || !view)
        return;
    struct ViewScope {
        View_*& v;
        ~ViewScope() { ReleaseView(&v); }
    } viewScope{view};

    // The device's targets, put back however the pictures end.
    ComRef<IDirect3DSurface9> keptTarget, keptDepth;
    if (FAILED(device->GetRenderTarget(0, keptTarget.Out())) || !keptTarget)
        return;
    device->GetDepthStencilSurface(keptDepth.Out());
    D3DSURFACE_DESC targetDesc{}, depthDesc{};
    keptTarget->GetDesc(&targetDesc);
    if (keptDepth)
        keptDepth->GetDesc(&depthDesc);
    ComRef<IDirect3DSurface9> depth;
    // Direct3D 9 wants a depth buffer at least as large as the render target and of the same
    // multisample type, so the picture gets its own in the kept format. A device that had none
    // goes on without.
    if (keptDepth &&
        FAILED(device->CreateDepthStencilSurface(kImpostorPictureSize, kImpostorPictureSize, depthDesc.Format,
                                                 D3DMULTISAMPLE_NONE, 0, FALSE, depth.Out(), nullptr)))
        return;
    ComRef<IDirect3DTexture9> picture;
    ComRef<IDirect3DSurface9> pictureSurface;
    if (FAILED(device->CreateTexture(kImpostorPictureSize, kImpostorPictureSize, 1, D3DUSAGE_RENDERTARGET,
                                     targetDesc.Format, D3DPOOL_DEFAULT, picture.Out(), nullptr)) ||
        FAILED(picture->GetSurfaceLevel(0, pictureSurface.Out())))
        return;
    // Declared after the picture and depth references, so its destructor runs before theirs and
    // the device has its own targets back before the temporary ones are released.
    struct TargetScope {
        IDirect3DDevice9* d;
        IDirect3DSurface9* target;
        IDirect3DSurface9* depth;
        ~TargetScope() {
            d->SetRenderTarget(0, target);
            d->SetDepthStencilSurface(depth);
        }
    } targets{device, keptTarget.Get(), keptDepth.Get()};
    device->SetRenderTarget(0, pictureSurface.Get());
    if (depth)
        device->SetDepthStencilSurface(depth.Get());
    ComRef<IDirect3DTexture9> atlas;
    ComRef<IDirect3DSurface9> atlasSurface;
    // A managed texture survives a device reset, unlike the default-pool target the pictures are
    // drawn into.
    if (FAILED(device->CreateTexture(kImpostorAtlasWidth, kImpostorAtlasHeight, 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, atlas.Out(), nullptr)) ||
        FAILED(atlas->GetSurfaceLevel(0, atlasSurface.Out())))
        return;
    D3DSURFACE_DESC atlasDesc{};
    atlasSurface->GetDesc(&atlasDesc);
    for (uint32_t i = 0; i < kImpostorColumns; ++i)
        for (uint32_t j = 0; j < kImpostorRows; ++j) {
            // The one picture surface serves all cells, so turn, draw and copy must finish for a
            // cell before the next one starts. The clear colour has to equal the colour key of the
            // copy, otherwise the background would stay opaque. Cells are smaller than the
            // 128-pixel picture, and the copy shrinks it with point sampling, which does not mix
            // the background into the model's edge.
            world.Set(CellTurn(i, j, c));
            RenderSingleObject(buffer, view, modeWord, 0xFF000000, o);
            const AtlasRect a = ImpostorCellRect(i, j, atlasDesc.Width, atlasDesc.Height);
            const RECT cell{LONG(a.left), LONG(a.top), LONG(a.right), LONG(a.bottom)};
            // Black is the picture's background: keyed out, it leaves the cell transparent around the model.
            D3DXLoadSurfaceFromSurface(atlasSurface.Get(), nullptr, &cell, pictureSurface.Get(), nullptr,
                                       nullptr, D3DX_FILTER_POINT, 0xFF000000);
        }
    atlasSurface.Reset();
    Texture_* texture = new Texture_(nullptr, atlas.Get(), nullptr, 0, 0);
    // Gives up this reference without releasing it; the Texture_ made above carries it on.
    atlas.Detach();
    o->SetImpostor(texture, int32_t(modeWord));
    texture->Release(); // the object holds its own reference
}

// Changes device states before it creates the buffer, so EndImpostors is due even after a failure,
// when the returned buffer is null. On success the caller owns one reference to the buffer.
HRESULT BeginImpostors(IDirect3DDevice9* d, IDirect3DVertexBuffer9** out) {
    *out = nullptr;
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Together with the NOTEQUAL function from SetFrameStates this drops pixels of alpha 0. The
    // keyed-out background then writes neither colour nor depth, and things behind the billboard
    // stay visible around the model.
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // The picture's colour is multiplied by the vertex lighting, while alpha comes from the
    // texture alone so that the cut-out is unaffected by light.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    D3DMATERIAL9 white{};
    white.Diffuse = white.Ambient = {1, 1, 1, 1};
    d->SetMaterial(&white);
    ComRef<IDirect3DVertexBuffer9> vb;
    HRESULT hr = d->CreateVertexBuffer(kImpostorFanVertices * kBillboardStride, 0, kBillboardFVF,
                                       D3DPOOL_MANAGED, vb.Out(), nullptr);
    if (FAILED(hr))
        return hr;
    void* data = nullptr;
    if (FAILED(hr = vb->Lock(0, 0, &data, 0)))
        return hr;
    auto* v = static_cast<float*>(data);
    for (uint32_t k = 0; k < kImpostorFanVertices; ++k, v += kBillboardStride / sizeof(float)) {
        const FanVertex f = ImpostorFanVertex(k);
        // The fan lies in the plane z = 0 with its normal on +z, which DrawImpostor's matrix turns
        // toward the eye. That matrix also scales by the radius; D3DRS_NORMALIZENORMALS from
        // SetFrameStates keeps the lighting independent of it.
        const float vertex[10] = {f.x, f.y, 0, 0, 0, 1, f.s, f.t, f.s, f.t};
        std::memcpy(v, vertex, sizeof vertex);
    }
    vb->Unlock();
    // The FVF vertices and the world and texture transforms need the fixed-function pipeline.
    d->SetVertexShader(nullptr);
    d->SetFVF(kBillboardFVF);
    d->SetStreamSource(0, vb.Get(), 0, kBillboardStride);
    *out = vb.Detach();
    return S_OK;
}

// Needs the states and the fan that BeginImpostors has set.
bool DrawImpostor(Object_* o, IDirect3DDevice9* d, const float eye[3]) {
    if (!o || !o->impostorTexture || !o->model)
        return false;
    // In model space: the billboard stands at the centre, facing the eye.
    float mn[3], mx[3];
    o->GetBounds(mn, mx); // the world centre is computed with the bounds
    // Working in model space makes the cell follow the object's own rotation: an object turned on
    // the spot shows another picture to the same eye.
    const Vec3 c = TransformCoord(Load3(o->boundsCentre), *o->inverse);
    const Vec3 e = TransformCoord(Load3(eye), *o->inverse);
    Vec3 r, u, dir;
    ImpostorBillboardAxes(Sub(e, c), &r, &u, &dir);
    const AtlasCell cell = ImpostorCellForDirection(dir);
    IDirect3DTexture9* texture = o->impostorTexture->TextureForDevice(d);
    if (!texture)
        return false;
    d->SetTexture(0, texture);
    const float R = o->model->radius;
    Mat4 billboard = Identity();
    // The rows carry the fan's x to the right axis, y to up, z toward the eye, and its origin to
    // the centre. The unit octagon thus reaches the model's radius, the same extent the pictures
    // were framed with.
    Store3(Scale(r, R), billboard.m[0]);
    Store3(Scale(u, R), billboard.m[1]);
    Store3(Scale(dir, R), billboard.m[2]);
    Store3(c, billboard.m[3]);
    const Mat4 world = Multiply(billboard, *o->world);
    d->SetTransform(D3DTS_WORLD, AsD3D(world));
    // Two-component texture coordinates enter the transform as (s, t, 1), so the offset belongs in
    // row 2, not row 3. For column 3, row 2, the cell's middle (0.5, 0.5) maps to 0.5 / 8 + 3 / 8
    // = 0.4375 and 0.5 / 5 + 2 / 5 = 0.5.
    Mat4 cellMap = Identity();
    cellMap.m[0][0] = 1.0f / kImpostorColumns;
    cellMap.m[1][1] = 1.0f / kImpostorRows;
    cellMap.m[2][0] = float(cell.column) / kImpostorColumns;
    cellMap.m[2][1] = float(cell.row) / kImpostorRows;
    d->SetTransform(D3DTS_TEXTURE0, AsD3D(cellMap));
    d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, kImpostorFanVertices - 2);
    return true;
}

bool DrawImpostor(Object_* o, IDirect3DDevice9* d, View_* view) {
    if (!view)
        return false;
    float eye[3], target[3];
    EyeAndTarget(view, eye, target);
    return DrawImpostor(o, d, eye);
}

// Accepts the null buffer of a failed BeginImpostors. The device keeps its own reference to the
// bound stream until it is unbound below.
void EndImpostors(IDirect3DDevice9* d, IDirect3DVertexBuffer9* vb) {
    if (vb)
        vb->Release();
    // Back to the reference value of SetFrameStates, with the test off again.
    d->SetRenderState(D3DRS_ALPHAREF, 254);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void DrawImpostorPass(IDirect3DDevice9* d, const std::vector<Object_*>& impostors, const float eye[3]) {
    if (impostors.empty())
        return;
    IDirect3DVertexBuffer9* vb = nullptr;
    // Objects without an impostor are passed over; the result of each draw does not stop the pass.
    if (SUCCEEDED(BeginImpostors(d, &vb)))
        for (Object_* o : impostors)
            DrawImpostor(o, d, eye);
    EndImpostors(d, vb);
}

} // namespace ZTX
