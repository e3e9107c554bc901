/*
 * Runs the shadow bake over a list of objects and offers the entry points for clearing bakes and
 * for finding visible subsets. ComputeShadowsForObjects builds the shared bake models, optionally
 * draws an id pass to learn which subsets a view sees, and then bakes object by object until one
 * call asks to stop. The models and the context's bake depth surface are released once the loop is
 * over. The id pass draws object and subset ids and gathers them through a read-back callback,
 * with a collector that lives on the stack for the length of the draw.
 */
#include "engine/frame/shadow/shadow_compute.h"

#include <algorithm>

#include "engine/core/loaded_part.h"
#include "engine/core/resource_manager.h"
#include "engine/frame/frame_renderer.h"
#include "engine/frame/offscreen_window.h"
#include "engine/frame/shadow/bake_geometry.h"
#include "engine/frame/shadow/bake_object.h"
#include "engine/render/render_globals.h"
#include "engine/render/view/back_buffer.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

constexpr uint32_t kVisibilityWindowSize = 725;
constexpr uint32_t kDirectionalLight = 3;

// Returns a model with one subset and no material, or null. SubsetBake puts its bake material on
// that subset for the length of each bake.
Model_* BuildBakeModel(const BakeModelArrays& a) {
    SubsetStruct_TYP s = MakeEmptySubset();
    // Three indices make a face, so 6 indices give a count of 2.
    s.faceCount = uint32_t(a.faces.size() / 3);
    HRESULT hr = E_FAIL;
    auto* model = new Model_(a.vertices.data(), uint32_t(a.vertices.size()), a.faces.data(), s.faceCount,
                             nullptr, 0, &s, 1, nullptr, nullptr, &hr, 0, 0, nullptr, 1, 0);
    // The constructor reports failure through hr, and the half-built object still has to be
    // released.
    if (FAILED(hr)) {
        model->Release();
        return nullptr;
    }
    return model;
}

// Goes through a base-class pointer because ReleaseLoadedPart needs its address, then clears the
// caller's variable.
void ReleaseModel(Model_*& model) {
    LoadedPart_* part = model;
    ReleaseLoadedPart(&part);
    model = nullptr;
}

// Draws the id pass through a hidden window of the given size from the view.
void VisibilityPass(uint32_t objectCount, Object_** objects, View_* view, uint32_t width, uint32_t height,
                    std::vector<ShadowVisibilityStruct_TYP>* seen) {
    // If either side is zero both are replaced, so 0 by 300 becomes 725 by 725 and not 725 by 300.
    if (width == 0 || height == 0)
        width = height = kVisibilityWindowSize;
    CZXBackBWnd window(width, height);
    BackBuffer_* buffer = nullptr;
    int32_t status = -1;
    if (window.m_hWnd && SUCCEEDED(CreateBackBuffer(window.m_hWnd, &buffer, &status)) && buffer) {
        RenderParamsStruct_TYP block{};
        block.backBuffer = buffer;
        block.view = view;
        // The right and bottom edges are the last pixels themselves: a width of 725 gives 724.
        const int32_t rect[4] = {0, 0, int32_t(width) - 1, int32_t(height) - 1};
        RenderShadowIdPass(&block, objectCount, objects, rect, 0, seen);
    }
    // Done while the window still exists, since the window is destroyed only at the end of the
    // function. If nothing could be drawn, the list stays as it was passed in.
    if (buffer)
        ReleaseBackBuffer(&buffer);
}

} // namespace

// An empty list succeeds even with a null array, and null entries are passed over.
HRESULT ClearComputedShadows(uint32_t objectCount, Object_** objects) {
    if (objectCount == 0)
        return S_OK;
    if (!objects)
        return E_INVALIDARG;
    for (uint32_t i = 0; i < objectCount; ++i)
        if (objects[i])
            objects[i]->FreeShadowBakes();
    return S_OK;
}

// Gives both models or neither. If the quad fails, the grid is released and both outputs are null
// on return.
HRESULT BuildShadowBakeModels(Model_** grid, Model_** quad) {
    *grid = BuildBakeModel(BakeGridArrays());
    *quad = *grid ? BuildBakeModel(BakeQuadArrays()) : nullptr;
    if (*grid && *quad)
        return S_OK;
    if (*grid)
        ReleaseModel(*grid);
    return E_FAIL;
}

HRESULT RenderShadowIdPass(RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                           const int32_t rect[4], uint8_t opaqueOnly,
                           std::vector<ShadowVisibilityStruct_TYP>* result) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!params || !params->backBuffer || !params->view || !rect || !result)
        return E_INVALIDARG;
    // One entry for each object, with 0 for a null object or one without a model, so that
    // positions here match the positions in the object list.
    std::vector<uint32_t> limits(objectCount, 0);
    for (uint32_t i = 0; i < objectCount && objects; ++i)
        if (objects[i] && objects[i]->model)
            limits[i] = objects[i]->model->subsetCount;
    IdCollector_ collector(rect, objects ? objectCount : 0, objects, std::move(limits));
    // Comes before the copy of the parameters is made. The copy then takes the id mode, callback
    // and collector, and the caller's block keeps its own settings.
    params->backBuffer->Update();
    RenderParamsStruct_TYP block = *params;
    // The callback finds the collector through this value. It points to a local variable, so it is
    // valid only until this function returns.
    block.userData = reinterpret_cast<uintptr_t>(&collector);
    block.displayMode = opaqueOnly ? kModeOpaqueObjectIds : kModeObjectIds;
    block.fog = nullptr;
    block.readBack = &ShadowIdReadBack;
    RenderWithReflections(&block, objects ? objectCount : 0, objects, 0, nullptr, nullptr);
    CollectVisibility(collector, result);
    return S_OK;
}

// Returns S_OK even when the loop was stopped early, so the result does not tell whether every
// object was baked.
HRESULT ComputeShadowsForObjects(uint32_t objectCount, Object_** objects, uint32_t lightCount,
                                 Light_** lights, float* lightFactor,
                                 const ShadowSettingsStruct_TYP* settings, ProgressCallback progress,
                                 uintptr_t userData, uint8_t castersOnly, View_* visibilityView,
                                 uint32_t visibilityWidth, uint32_t visibilityHeight) {
    if (objectCount == 0)
        return S_OK;
    if (!objects)
        return E_INVALIDARG;
    RenderGlobals_* context = StartedRenderContext();
    if (!context)
        return E_FAIL;
    // The grid is lit in place of a subset by point and spot lights only; directional light needs the quad.
    bool pointLights = false;
    // Null lights are ignored. One light that is not directional is enough to need the grid.
    for (uint32_t j = 0; j < lightCount && lights; ++j)
        pointLights = pointLights || (lights[j] && lights[j]->desc.light.Type != kDirectionalLight);
    Model_* grid = nullptr;
    Model_* quad = nullptr;
    // Without such a light only the quad is built and grid stays null, which SubsetBake accepts.
    // On failure BuildShadowBakeModels has already released what it made.
    if (pointLights ? FAILED(BuildShadowBakeModels(&grid, &quad))
                    : !(quad = BuildBakeModel(BakeQuadArrays())))
        return E_FAIL;

    std::vector<ShadowVisibilityStruct_TYP> seen;
    if (visibilityView)
        VisibilityPass(objectCount, objects, visibilityView, visibilityWidth, visibilityHeight, &seen);
    for (uint32_t i = 0; i < objectCount; ++i) {
        Object_* object = objects[i];
        if (!object)
            continue;
        const std::vector<uint32_t>* subsets = nullptr;
        if (visibilityView) {
            auto it = std::find_if(seen.begin(), seen.end(),
                                   [i](const ShadowVisibilityStruct_TYP& r) { return r.objectIndex == i; });
            // The view sees nothing of this object, so it is not baked. Its old bakes are dropped
            // unless the settings ask to keep them; without settings they are dropped.
            if (it == seen.end()) {
                if (!settings || !settings->keepExistingBakes)
                    object->FreeShadowBakes();
                continue;
            }
            // Limits the bake to the subsets that were seen. Without a visibility view the pointer
            // stays null.
            subsets = &it->subsets;
        }
        // A false result ends the whole run, not just this object, and the cleanup below still
        // takes place.
        if (!BakeShadowTextures(object, grid, quad, i, objectCount, objects, lightCount, lights, lightFactor,
                                settings, progress, userData, castersOnly, subsets, nullptr))
            break;
    }
    // Only after the loop, because each bake places its objects on these same two models.
    if (grid)
        ReleaseModel(grid);
    ReleaseModel(quad);
    // The bake depth surface lives in the device's default pool, where it would keep the device from being
    // reset: it goes with the computation.
    if (context->bakeDepthSurface) {
        context->bakeDepthSurface->Release();
        context->bakeDepthSurface = nullptr;
    }
    return S_OK;
}

// The same computation with a square visibility window: one size is passed as both width and
// height, and 0 selects the default size.
HRESULT ComputeShadows(uint32_t objectCount, Object_** objects, uint32_t lightCount, Light_** lights,
                       float* lightFactor, const ShadowSettingsStruct_TYP* settings,
                       ProgressCallback progress, uintptr_t userData, uint8_t castersOnly,
                       View_* visibilityView, uint32_t visibilityWindowSize) {
    return ComputeShadowsForObjects(objectCount, objects, lightCount, lights, lightFactor, settings, progress,
                                    userData, castersOnly, visibilityView, visibilityWindowSize,
                                    visibilityWindowSize);
}

} // namespace ZTX
