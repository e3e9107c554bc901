// The render side of the engine context and the current context.

#include "engine/render/render_globals.h"

#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

namespace {
RenderGlobals_* g_current = nullptr;
}

// The parameter hides the member of the same name, so this-> hands the device manager the
// context's own settings. If the manager fails, started is 0 and StartedRenderContext returns
// null.
RenderGlobals_::RenderGlobals_(const EngineSettingsStruct_TYP& settings)
    : CoreGlobals_(settings), devices(&this->settings) {
    started = devices.ok() ? 1 : 0;
}

RenderGlobals_::~RenderGlobals_() noexcept(false) {
    loaders.DestroyAll();
}

Material_* RenderGlobals_::GetDefaultMaterial() {
    // A failed creation leaves the pointer null, so the next call tries again.
    if (!defaultMaterial && FAILED(CreateMaterialFromColor(0.5f, 0.5f, 0.5f, 1.0f, &defaultMaterial)))
        defaultMaterial = nullptr;
    return defaultMaterial;
}

void RenderGlobals_::ReleaseBuiltins() {
    // The release function takes the address of a base-class pointer, hence the local copy.
    LoadedPart_* material = defaultMaterial;
    ReleaseLoadedPart(&material);
    defaultMaterial = nullptr;
    for (Texture_*& texture : flareTextures)
        ReleaseTexture(&texture);
    for (Texture_*& texture : glowTextures)
        ReleaseTexture(&texture);
    // Empty lists allow the built-in textures to be loaded again, because their loaders skip a
    // list that has entries.
    glowTextures.clear();
    flareTextures.clear();
    if (IDirect3DSurface9* surface = bakeDepthSurface) {
        bakeDepthSurface = nullptr;
        surface->Release();
    }
}

RenderGlobals_* CurrentRenderContext() {
    return g_current;
}

RenderGlobals_* StartedRenderContext() {
    return g_current && g_current->started ? g_current : nullptr;
}

void SetCurrentRenderContext(RenderGlobals_* context) {
    g_current = context;
    SetCurrentCoreContext(context);
}

} // namespace ZTX
