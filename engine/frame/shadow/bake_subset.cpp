/*
 * Bakes the lighting of one model subset into a texture by drawing it with the normal renderer
 * into off-screen targets. Prepare must succeed first, because the other steps use the device,
 * targets and render block it sets up. Each LightPass draws shadow images into a mask, draws the
 * lit square, and adds the product of the two to the result target. SkyTerm reads the sky sums
 * that the light passes gather, so it belongs after them, and Finish copies the result into a
 * texture on the object's record. Scoped helpers change the scene list, the object and the light
 * only for as long as a pass needs it.
 */
#include "engine/frame/shadow/bake_subset.h"

#include <d3dx9.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/frame/frame_renderer.h"
#include "engine/frame/offscreen_window.h"
#include "engine/frame/shadow/bake_geometry.h"
#include "engine/frame/shadow/bake_passes.h"
#include "engine/frame/shadow/bake_setup.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/material/material.h"
#include "engine/render/render_globals.h"
#include "engine/render/texture/texture.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/subset_materials.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

// Compared with the light description's Type field, which uses Direct3D's numbering, where 3 is a
// directional light.
constexpr uint32_t kDirectional = 3;

// MirrorRows swaps pixels as whole 32-bit words, so it may only touch formats that pass this test.
// Channel order does not matter there, because a pixel moves as one unit.
bool Is32Bit(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8B8G8R8 || f == D3DFMT_X8B8G8R8;
}

// The bake material: the subset's colours without textures, white under a base texture that does not keep
// the material's colour, opaque.
Material_* MakeBakeMaterial(Material_* source) {
    MaterialDescStruct_TYP* desc = nullptr;
    if (source) {
        // A description can be missing even when the call reports success, so both are checked.
        // The null returned here makes Prepare fail.
        if (FAILED(CreateMaterialDesc(source, &desc)) || !desc)
            return nullptr;
    } else {
        // A subset without a material is baked as mid grey, 0.3 in each channel. The temporary
        // material is needed only to obtain a filled-in description and is released straight after
        // that.
        Material_* grey = nullptr;
        if (FAILED(CreateMaterialFromColor(0.3f, 0.3f, 0.3f, 1.0f, &grey)) || !grey)
            return nullptr;
        const HRESULT hr = CreateMaterialDesc(grey, &desc);
        // ReleaseLoadedPart takes the address of a base-class pointer, and a Material_** does not
        // convert to that, hence the separate variable.
        LoadedPart_* part = grey;
        ReleaseLoadedPart(&part);
        if (FAILED(hr) || !desc)
            return nullptr;
    }
    // The names are taken out so that the new material is made without loading textures. They stay
    // owned by the description and have to be put back before it is freed.
    char* names[3] = {desc->baseTextureName, desc->bumpTextureName, desc->reflectionTextureName};
    desc->baseTextureName = desc->bumpTextureName = desc->reflectionTextureName = nullptr;
    // The test uses the saved name, since the field in the description is already null here. A red
    // material under a base texture therefore bakes as white unless keepColor is set, and the
    // texture's own colour is not tinted twice.
    if (names[0] && !desc->keepColor)
        desc->material.Diffuse.r = desc->material.Diffuse.g = desc->material.Diffuse.b = 1.0f;
    desc->material.Diffuse.a = 1.0f;
    Material_* material = nullptr;
    if (FAILED(CreateMaterialFromDesc(desc, &material)))
        material = nullptr;
    // Restored on the failure path too, so that FreeMaterialDesc gets the description back with
    // the strings it came with.
    desc->baseTextureName = names[0];
    desc->bumpTextureName = names[1];
    desc->reflectionTextureName = names[2];
    FreeMaterialDesc(&desc);
    return material;
}

// Takes the first object whose owner light is this light (and whose model has no light points) out of the
// list for the light's passes, and puts it back.
class LightBodyOut {
  public:
    // This edits the caller's object array in place rather than a copy, so whatever draws the list
    // during the scope must accept a null entry. Without it, a lamp's own model around the light
    // could block that light.
    LightBodyOut(const BakeScene& scene, Light_* light) : objects_(scene.objects) {
        for (uint32_t i = 0; i < scene.objectCount; ++i) {
            Object_* o = scene.objects[i];
            if (o && o->ownerLight == light && o->model && o->model->lightPointCount == 0) {
                index_ = i;
                body_ = o;
                objects_[i] = nullptr;
                break;
            }
        }
    }
    // When no object matched, body_ is null and the array is left alone.
    ~LightBodyOut() {
        if (body_)
            objects_[index_] = body_;
    }
    LightBodyOut(const LightBodyOut&) = delete;
    LightBodyOut& operator=(const LightBodyOut&) = delete;

  private:
    Object_** objects_;
    uint32_t index_ = 0;
    Object_* body_ = nullptr;
};

// The object leaves the subset out of the shadow passes (so that it does not shadow itself) until the scope
// ends. Only this object does: the model's other objects still draw the subset and shadow it.
class SubsetLeftOut {
  public:
    // The object must outlive the scope. The destructor writes kNoSkippedSubset and not the
    // earlier value, so two such scopes on one object must not be nested.
    SubsetLeftOut(Object_* object, uint32_t subset) : object_(object) { object->shadowPassSubset = subset; }
    ~SubsetLeftOut() { object_->shadowPassSubset = kNoSkippedSubset; }
    SubsetLeftOut(const SubsetLeftOut&) = delete;
    SubsetLeftOut& operator=(const SubsetLeftOut&) = delete;

  private:
    Object_* object_;
};

} // namespace

// The subset index must be valid for both the model's subsets and the object's shadowBakes, and
// the record must already exist, since it is read here without a check. The grid may be null when
// no light needs it.
SubsetBake::SubsetBake(Object_* object, uint32_t subset, Model_* grid, Model_* quad, const BakeScene& scene)
    : object_(object), index_(subset), record_(object->shadowBakes[subset]),
      subset_(&object->model->subsets[subset]), grid_(grid), quad_(quad), scene_(scene) {
    panel_ = IsSingleFacePanel(subset_->faceCount, subset_->materialClass);
    // A single-face panel gets shorter light distances than other subsets: 2500 against 10000 for
    // the far distance and 100 against 200 for the near span. LightPass and SkyTerm both use these
    // values.
    farDistance_ = panel_ ? 2500.0f : 10000.0f;
    nearSpan_ = panel_ ? 100.0f : 200.0f;
    placement_ = SubsetPlacement(object, subset);
}

// May stop half way and return false. What was made up to then stays in the members, and the
// destructor tests each of them, so a failed Prepare needs no cleanup of its own.
bool SubsetBake::Prepare() {
    RenderGlobals_* context = StartedRenderContext();
    device_ = PrimaryD3DDevice();
    if (!context || !device_)
        return false;

    // Bake material on both bake models, and the two bake objects on the square.
    Material_* source = index_ < object_->overrides.size() ? object_->overrides[index_] : nullptr;
    // An override on the object wins over the model's material. The overrides list may be shorter
    // than the number of subsets, or hold null, and then the subset's own material is used.
    material_ = MakeBakeMaterial(source ? source : subset_->material);
    if (!material_)
        return false;
    const float* square = &record_->squareToWorld.m[0][0];
    // The two models are shared with other bakes and only borrow this pointer. The destructor
    // clears it again before the material is released.
    for (Model_* m : {grid_, quad_})
        if (m)
            for (uint32_t i = 0; i < m->subsetCount; ++i)
                m->subsets[i].material = material_;
    if (grid_)
        gridObject_.reset(new Object_(grid_, square, nullptr));
    quadObject_.reset(new Object_(quad_, square, nullptr));

    // The device's targets, then the light, mask and result targets (once more at half size when they
    // cannot be made) and the depth surface they share.
    if (FAILED(device_->GetRenderTarget(0, oldTarget_.Out())) || !oldTarget_ ||
        FAILED(device_->GetDepthStencilSurface(oldDepth_.Out())) || !oldDepth_)
        return false;
    D3DSURFACE_DESC targetDesc{}, depthDesc{};
    if (FAILED(oldTarget_->GetDesc(&targetDesc)) || FAILED(oldDepth_->GetDesc(&depthDesc)))
        return false;
    // From here on the destructor puts the old target and depth surface back. The flag is set only
    // after both were obtained, so it does not restore null ones.
    targetsChanged_ = true;
    format_ = targetDesc.Format;
    // At most two rounds. A 1024 by 512 record that fails is retried at 512 by 256, and the
    // smaller size stays in the record for everything that follows. A side of 1 halves to 0, which
    // the lambda rejects without asking the device.
    for (int attempt = 0;; ++attempt) {
        const UINT w = record_->width, h = record_->height;
        auto make = [&](ComRef<IDirect3DTexture9>& t) {
            return w && h &&
                   SUCCEEDED(device_->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format_, D3DPOOL_DEFAULT,
                                                    t.Out(), nullptr));
        };
        if (make(light_) && make(mask_) && make(result_))
            break;
        // Some of the three textures may have been made before one failed. They are dropped first,
        // so that their memory is available to the smaller set.
        ReleaseTargets();
        if (attempt == 1)
            return false;
        record_->width /= 2;
        record_->height /= 2;
    }
    if (FAILED(light_->GetSurfaceLevel(0, lightSurface_.Out())) ||
        FAILED(mask_->GetSurfaceLevel(0, maskSurface_.Out())) ||
        FAILED(result_->GetSurfaceLevel(0, resultSurface_.Out())))
        return false;
    // A depth surface left by an earlier bake may have another size. Direct3D 9 needs one at least
    // as large as the render target, so it is made anew for this record.
    if (context->bakeDepthSurface) {
        context->bakeDepthSurface->Release();
        context->bakeDepthSurface = nullptr;
    }
    if (FAILED(device_->CreateDepthStencilSurface(record_->width, record_->height, depthDesc.Format,
                                                  D3DMULTISAMPLE_NONE, 0, FALSE, &context->bakeDepthSurface,
                                                  nullptr)))
        context->bakeDepthSurface = nullptr;
    // A borrowed pointer: the render context holds the reference, and the destructor releases it
    // through the context.
    depth_ = context->bakeDepthSurface;
    if (!depth_)
        return false;
    // Lights may add nothing: the result starts black.
    device_->ColorFill(resultSurface_.Get(), nullptr, 0xFF000000);

    // The window the frames are drawn through, of the targets' size.
    window_ = std::make_unique<CZXBackBWnd>(record_->width, record_->height);
    // The back buffer is tied to this window, which is why the destructor releases the buffer
    // before it destroys the window.
    int32_t status = -1;
    if (!window_->m_hWnd || FAILED(CreateBackBuffer(window_->m_hWnd, &buffer_, &status)) || !buffer_)
        return false;
    block_.backBuffer = buffer_;
    return true;
}

// The depth surface is set again with each target, because drawing through the back buffer or the
// bake passes may have bound others in between.
void SubsetBake::SetTargets(IDirect3DSurface9* target) {
    device_->SetRenderTarget(0, target);
    device_->SetDepthStencilSurface(depth_);
}

// Passing a null light draws with no lights at all, which is how SkyTerm uses it. The view is
// borrowed: it is cleared from the block afterwards because the callers release it right after the
// pass.
void SubsetBake::DrawShadowPass(View_* view, Light_* light) {
    block_.view = view;
    block_.shadowStrength = scene_.settings ? scene_.settings->strength : 1.0f;
    block_.displayMode = kModeShadowDepth;
    block_.noPresent = 1;
    RenderWithReflections(&block_, scene_.objectCount, scene_.objects, light ? 1 : 0,
                          light ? &light : nullptr, scene_.lightView);
    block_.view = nullptr;
}

// Works through a system-memory copy, since a default-pool render target texture cannot be locked.
// If a step fails the surface keeps its unmirrored image, and the bake is not marked as failed.
void SubsetBake::MirrorRows(IDirect3DSurface9* surface) {
    if (!Is32Bit(format_))
        return; // other formats stay unmirrored
    const UINT w = record_->width, h = record_->height;
    ComRef<IDirect3DTexture9> copy;
    ComRef<IDirect3DSurface9> copySurface;
    if (FAILED(device_->CreateTexture(w, h, 1, D3DUSAGE_DYNAMIC, format_, D3DPOOL_SYSTEMMEM, copy.Out(),
                                      nullptr)) ||
        FAILED(copy->GetSurfaceLevel(0, copySurface.Out())) ||
        FAILED(D3DXLoadSurfaceFromSurface(copySurface.Get(), nullptr, nullptr, surface, nullptr, nullptr,
                                          D3DX_FILTER_NONE, 0)))
        return;
    D3DLOCKED_RECT locked{};
    if (FAILED(copySurface->LockRect(&locked, nullptr, 0)))
        return;
    for (UINT y = 0; y < h; ++y) {
        // Rows are found by the pitch, which may be larger than four bytes times the width.
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch);
        // The two indices move towards each other. With a width of 4 the pairs are 0 and 3, then 1
        // and 2; with a width of 5 the middle pixel stays where it is. The width is at least 1
        // here, so w - 1 does not wrap.
        for (UINT a = 0, b = w - 1; a < b; ++a, --b)
            std::swap(row[a], row[b]);
    }
    copySurface->UnlockRect();
    device_->UpdateSurface(copySurface.Get(), nullptr, surface, nullptr);
}

namespace {

// The light lit with the bake's colours until the scope ends, then exactly as it was. The description is
// put on the light directly: setting it the usual way would take the position and direction from the
// transform, which loses a direction set without one.
class BakedLight {
  public:
    // The transform is saved together with the description, because drawing with the changed light
    // may also alter it.
    BakedLight(Light_* light, const LightDescStruct_TYP& baked) : light_(light), kept_(light->desc) {
        std::memcpy(transform_, light->transform, sizeof transform_);
        light->desc = baked;
    }
    ~BakedLight() {
        light_->desc = kept_;
        std::memcpy(light_->transform, transform_, sizeof transform_);
    }
    BakedLight(const BakedLight&) = delete;
    BakedLight& operator=(const BakedLight&) = delete;

  private:
    Light_* light_;
    LightDescStruct_TYP kept_;
    float transform_[16];
};

} // namespace

// The order inside matters: the shadow passes use the light target as scratch space when there are
// several samples, so the light image is drawn into it only after the mask is complete.
bool SubsetBake::LightPass(Light_* light) {
    LightDescStruct_TYP kept{};
    // A light whose description cannot be read is skipped, and the caller's loop goes on.
    if (FAILED(GetLightDesc(light, &kept)))
        return true;
    const ShadowSettingsStruct_TYP* settings = scene_.settings;
    const bool skyOn = settings && settings->skyTerm;
    // For example, a shadowWeight of 0.5 with a light factor of 2 gives 1. A missing factor counts
    // as 1.
    const float k = kept.shadowWeight * (scene_.lightFactor ? *scene_.lightFactor : 1.0f);
    const float h = skyOn ? settings->skyShare : 0.5f;
    // Takes effect for the shadow passes as well as the light image, and ends on every return
    // below. The decisions further down read the kept copy, so they see the light as it was set.
    // The sky sums are handed in to be updated across the lights.
    BakedLight baked(light, BakeLightDesc(kept, k, skyOn, h, &sky_));
    lightShadowed_ = false;

    // Shadow passes, one for each of the light's samples.
    {
        LightBodyOut body(scene_, light);
        SubsetLeftOut leftOut(object_, index_);
        const ShadowSoftness soft = SoftnessOf(kept.shadowHardness, kept.light.Type);
        const bool directional = kept.light.Type == kDirectional;
        const smath::Vec3 position = BakeLightPosition(kept, farDistance_);
        const float p[3] = {position.x, position.y, position.z};
        bool accumulated = false;
        // The samples form an n by n grid, so n = 3 means nine views. A light that casts no
        // shadows skips the loop and is later combined without a mask.
        for (uint32_t a = 0; a < soft.n && kept.castsShadows; ++a)
            for (uint32_t b = 0; b < soft.n; ++b) {
                // Grids up to 3 by 3 get a zero here and so take no random numbers; larger ones
                // pass a random value for each axis to SampleOffset.
                const int ra = soft.n > 3 ? std::rand() : 0;
                const int rb = soft.n > 3 ? std::rand() : 0;
                const float offset[2] = {SampleOffset(soft, a, ra), SampleOffset(soft, b, rb)};
                View_* view = nullptr;
                uint8_t made = 0, mirrored = 0;
                BuildLightView(object_, p, directional, panel_, offset, nearSpan_, index_, placement_, &view,
                               &made, &mirrored);
                // No view could be made for this sample, for instance when it does not suit the
                // square. It adds nothing, and the other samples keep their weight.
                if (!made)
                    continue;
                shadowMade_ = lightShadowed_ = true;
                // A single sample is drawn straight into the mask. Several go through the light
                // target one at a time and are summed into the mask.
                IDirect3DSurface9* target = soft.n == 1 ? maskSurface_.Get() : lightSurface_.Get();
                SetTargets(target);
                DrawShadowPass(view, light);
                // Has to come before the accumulation, otherwise mirrored and unmirrored samples
                // would be mixed in one mask.
                if (mirrored)
                    MirrorRows(target);
                if (soft.n > 1) {
                    // Each sample weighs 1 / n², so 1/9 for n = 3. The last argument is 0 for the
                    // first sample that was really drawn, not for the first of the loop, because
                    // earlier ones may have been skipped.
                    if (!AccumulateBakeTexture(depth_, light_.Get(), maskSurface_.Get(),
                                               1.0f / float(soft.n * soft.n), record_->width, record_->height,
                                               accumulated ? 1 : 0))
                        failed_ = true;
                    accumulated = true;
                }
                ReleaseView(&view);
            }
    }

    if (scene_.castersOnly) {
        if (!lightShadowed_)
            return true;
        // The first light's mask is the result.
        std::swap(mask_, result_);
        std::swap(maskSurface_, resultSurface_);
        return false;
    }

    // The light image of the square, times the mask, added over the lights.
    block_.view = record_->bakeView;
    block_.lightFactor = scene_.lightFactor;
    block_.displayMode = kModeColoured;
    block_.noPresent = 1;
    SetTargets(lightSurface_.Get());
    // A panel is lit through a small model of its own. For other subsets directional light uses
    // the quad, and the other light types use the grid.
    if (panel_) {
        DrawPanelSubstitute(light);
    } else {
        Object_* bakeObject = kept.light.Type == kDirectional ? quadObject_.get() : gridObject_.get();
        if (bakeObject)
            RenderWithReflections(&block_, 1, &bakeObject, 1, &light, scene_.lightView);
    }
    // Without shadows a null mask is passed, as the mask target may still hold the image of an
    // earlier light. The flag tells whether the result already contains a light to add to.
    if (!CombineBakeTexture(depth_, light_.Get(), resultSurface_.Get(), record_->width, record_->height,
                            firstLightDone_ ? 1 : 0, lightShadowed_ ? mask_.Get() : nullptr, nullptr))
        failed_ = true;
    firstLightDone_ = true;
    block_.lightFactor = nullptr;
    block_.view = nullptr;
    return true;
}

void SubsetBake::SkyTerm() {
    // The colour the sky lights the subset with.
    Material_* m = index_ < object_->overrides.size() ? object_->overrides[index_] : nullptr;
    if (!m)
        m = subset_->material;
    // Grey stands in when there is no material, with the same 0.3 that MakeBakeMaterial uses. It
    // also remains the diffuse colour under a base texture that does not keep the material's
    // colour; ambient is still taken from the material.
    float diffuse[3] = {0.3f, 0.3f, 0.3f}, ambient[3] = {0.3f, 0.3f, 0.3f};
    if (m) {
        const bool textured = m->baseTexture && !(m->flags & kMatFlagKeepColor);
        const D3DCOLORVALUE& d = m->colors.Diffuse;
        const D3DCOLORVALUE& a = m->colors.Ambient;
        if (!textured) {
            diffuse[0] = d.r;
            diffuse[1] = d.g;
            diffuse[2] = d.b;
        }
        ambient[0] = a.r;
        ambient[1] = a.g;
        ambient[2] = a.b;
    }
    float colour[3];
    // With a diffuse of 0.5, a sky diffuse sum of 0.4, an ambient of 0.3 and a sky ambient sum of
    // 0.2, the channel is 0.2 + 0.06 = 0.26.
    for (int c = 0; c < 3; ++c)
        colour[c] = diffuse[c] * sky_.diffuse[c] + ambient[c] * sky_.ambient[c];

    bool accumulated = false;
    {
        SubsetLeftOut leftOut(object_, index_);
        const std::vector<smath::Vec3> directions =
            SkyDirections(SkyDirectionCount(record_->width, record_->height));
        // All directions weigh the same, so 50 directions give 0.02 each. Directions without a
        // view are not made up for by the others.
        const float weight = 1.0f / float(directions.size());
        for (const smath::Vec3& dir : directions) {
            // The view point lies against the direction of the light: for a direction of (0, -1,
            // 0) and a far distance of 10000 it is 10000 units up the y axis.
            const float p[3] = {-farDistance_ * dir.x, -farDistance_ * dir.y, -farDistance_ * dir.z};
            const float offset[2] = {0, 0};
            View_* view = nullptr;
            uint8_t made = 0;
            BuildLightView(object_, p, 1, 0, offset, nearSpan_, index_, placement_, &view, &made, nullptr);
            if (!made)
                continue;
            SetTargets(lightSurface_.Get());
            DrawShadowPass(view, nullptr);
            if (!AccumulateBakeTexture(depth_, light_.Get(), maskSurface_.Get(), weight, record_->width,
                                       record_->height, accumulated ? 1 : 0))
                failed_ = true;
            accumulated = true;
            ReleaseView(&view);
        }
    }
    // Only directions that reached the square add sky light: the mask holds nothing else of the sky.
    if (accumulated && !CombineBakeTexture(depth_, mask_.Get(), resultSurface_.Get(), record_->width,
                                           record_->height, firstLightDone_ ? 1 : 0, nullptr, colour))
        failed_ = true;
}

// Builds a temporary model from the panel's first triangle and draws it into the target that
// LightPass has set, with the view and mode already in the block.
void SubsetBake::DrawPanelSubstitute(Light_* light) {
    const std::vector<ZMXMesh_*>* meshes = object_->model->PrimaryMeshes();
    ZMXMesh_* mesh = meshes && subset_->bucket < meshes->size() ? (*meshes)[subset_->bucket] : nullptr;
    const D3DXATTRIBUTERANGE* range = mesh ? mesh->RangeForAttribute(index_) : nullptr;
    if (!range || !range->FaceCount || !mesh->currentVertexBuffer || !mesh->indexBuffer)
        return;
    D3DVERTEXBUFFER_DESC vbDesc{};
    D3DINDEXBUFFER_DESC ibDesc{};
    // Indices are read as 16-bit values and six floats are read from each vertex, which takes 24
    // bytes. Meshes that do not fit this are not drawn.
    if (FAILED(mesh->currentVertexBuffer->GetDesc(&vbDesc)) || FAILED(mesh->indexBuffer->GetDesc(&ibDesc)) ||
        ibDesc.Format != D3DFMT_INDEX16 || mesh->vertexSize < 24)
        return;
    PanelCorner corners[3];
    {
        VertexBufferLock vertices(mesh->currentVertexBuffer, 0);
        IndexBufferLock indices(mesh->indexBuffer, D3DLOCK_READONLY);
        if (!vertices.Ok() || !indices.Ok())
            return;
        // The range counts faces, the buffer counts indices: FaceStart 10 means indices 30 to 32,
        // so the buffer must hold at least 33. The sum is done in 64 bits so that a large start
        // cannot wrap past the check.
        const uint64_t first = uint64_t(range->FaceStart) * 3;
        if (first + 3 > ibDesc.Size / 2)
            return;
        for (int k = 0; k < 3; ++k) {
            // The index comes from mesh data, so the end of its vertex is checked against the
            // buffer size before it is read.
            const uint32_t v = indices.Data<uint16_t>()[first + k];
            if (uint64_t(v + 1) * mesh->vertexSize > vbDesc.Size)
                return;
            const float* f =
                reinterpret_cast<const float*>(vertices.Data<uint8_t>() + size_t(v) * mesh->vertexSize);
            corners[k] = {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
        }
    }
    BakeFrame frame = SubsetBakeFrame(*subset_);
    BakeModelArrays arrays = PanelSubstituteArrays(corners, frame.t);
    SubsetStruct_TYP s = MakeEmptySubset();
    s.faceCount = 3;
    s.material = material_;
    // The temporary subset takes its own reference, which is given back after the constructor has
    // run, whether or not that succeeded.
    AddRefMaterial(material_);
    HRESULT hr = E_FAIL;
    Model_* model = new Model_(arrays.vertices.data(), uint32_t(arrays.vertices.size()), arrays.faces.data(),
                               3, nullptr, 0, &s, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 0, 1);
    ReleaseMaterial(s.material);
    if (SUCCEEDED(hr)) {
        // The panel's corners are model-space points: the substitute lies where the panel does.
        Object_ panel(model, &placement_.m[0][0], nullptr);
        Object_* list = &panel;
        RenderWithReflections(&block_, 1, &list, 1, &light, scene_.lightView);
    }
    model->Release();
}

void SubsetBake::Finish() {
    // Leaves the record without a texture and with done unset, so an incomplete result is not
    // taken for a finished one.
    if (failed_ || (scene_.castersOnly && !shadowMade_) || !resultSurface_)
        return;
    ComRef<IDirect3DTexture9> texture;
    ComRef<IDirect3DSurface9> level;
    // The managed pool keeps the texture across a device reset, which the default-pool targets do
    // not survive.
    if (FAILED(device_->CreateTexture(record_->width, record_->height, 1, 0, format_, D3DPOOL_MANAGED,
                                      texture.Out(), nullptr)) ||
        FAILED(texture->GetSurfaceLevel(0, level.Out())) ||
        FAILED(D3DXLoadSurfaceFromSurface(level.Get(), nullptr, nullptr, resultSurface_.Get(), nullptr,
                                          nullptr, D3DX_FILTER_NONE, 0)))
        return;
    level.Reset();
    Texture_* bake = new Texture_(nullptr, texture.Get(), nullptr, 0, 0);
    // The new Texture_ takes over the reference held here. Detach gives it up without releasing,
    // otherwise the bake texture would lose it at the end of the function.
    texture.Detach();
    record_->bakeTexture = bake;
    record_->done = 1;
}

// Surfaces go before the textures they belong to. Prepare also calls this between its two
// attempts.
void SubsetBake::ReleaseTargets() {
    lightSurface_.Reset();
    maskSurface_.Reset();
    resultSurface_.Reset();
    light_.Reset();
    mask_.Reset();
    result_.Reset();
}

SubsetBake::~SubsetBake() {
    // The device holds references to whatever is bound, so the old surfaces are bound again before
    // the bake's own targets are released.
    if (targetsChanged_) {
        device_->SetRenderTarget(0, oldTarget_.Get());
        device_->SetDepthStencilSurface(oldDepth_.Get());
    }
    oldTarget_.Reset();
    oldDepth_.Reset();
    RenderGlobals_* context = StartedRenderContext();
    // With the vendor flag set the depth surface stays on the context after this bake. Prepare
    // replaces it for the next one, and ComputeShadowsForObjects releases it at the end.
    if (context && context->bakeDepthSurface && !context->devices.VendorFlag()) {
        context->bakeDepthSurface->Release();
        context->bakeDepthSurface = nullptr;
    }
    ReleaseTargets();
    // The models live on after this bake and would otherwise keep a pointer to the material
    // released just below.
    for (Model_* m : {grid_, quad_})
        if (m)
            for (uint32_t i = 0; i < m->subsetCount; ++i)
                m->subsets[i].material = nullptr;
    if (material_)
        ReleaseMaterial(material_);
    if (buffer_)
        ReleaseBackBuffer(&buffer_);
    window_.reset();
    gridObject_.reset();
    quadObject_.reset();
}

} // namespace ZTX
