// The built-in flare and glow textures, loaded from the program's own "TexFile" resources.

#include <windows.h>

#include <vector>

#include "engine/render/render_globals.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

namespace {

// A texture from an embedded PNG with the built-in texture parameters, or null.
Texture_* LoadBuiltinTexture(const void* bytes, uint32_t size) {
    const TextureParamsStruct_TYP params{
        0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE, 0xFF000000u};
    Texture_* texture = nullptr;
    return SUCCEEDED(LoadTextureFromMemory(bytes, size, &params, &texture, nullptr)) ? texture : nullptr;
}

Texture_* LoadTexFileResource(int id) {
    // A null name means the executable of the process, so the resources have to be linked into it
    // and not into a DLL.
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "TexFile");
    if (!found)
        return nullptr;
    HGLOBAL handle = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    // Resource memory belongs to the module and stays mapped while it is loaded, so nothing is
    // freed here.
    const void* data = handle ? LockResource(handle) : nullptr;
    if (size == 0 || !data)
        return nullptr;
    return LoadBuiltinTexture(data, size);
}

void FillOnce(std::vector<Texture_*>& list, int firstId, int count) {
    // Failed loads are stored as null entries, so after one pass the list is not empty and they
    // are not tried again.
    if (!list.empty())
        return;
    // Each position matches its id: if resource 201 fails, flare entry 1 is null and resource 202
    // is still entry 2.
    for (int i = 0; i < count; ++i)
        list.push_back(LoadTexFileResource(firstId + i));
}

} // namespace

void LoadBuiltinFlareTextures() {
    if (RenderGlobals_* context = CurrentRenderContext())
        FillOnce(context->flareTextures, 200, 3);
}

void LoadBuiltinGlowTextures() {
    if (RenderGlobals_* context = CurrentRenderContext())
        FillOnce(context->glowTextures, 203, 4);
}

} // namespace ZTX
