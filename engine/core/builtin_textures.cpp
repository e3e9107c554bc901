// The built-in flare and glow textures, loaded from the program's own "TexFile" resources.

#include <windows.h>

#include <vector>

#include "engine/core/all_globals.h"
#include "engine/core/default_loaders.h"

namespace ZTX {

namespace {

// Fills the current context's flare and glow lists from "TexFile" resources in the program's own
// module. Without a current context both loads do nothing. LockResource yields a pointer into the
// loaded module, so there is nothing to free here.
Texture_* LoadTexFileResource(int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "TexFile");
    if (!found)
        return nullptr;
    HGLOBAL handle = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (size == 0 || !data)
        return nullptr;
    return LoadBuiltinTexture(data, size);
}

// A list with entries is left alone, so a repeated call loads nothing. A failed load still pushes
// null: index i stands for resource firstId + i.
void FillOnce(std::vector<Texture_*>& list, int firstId, int count) {
    if (!list.empty())
        return;
    for (int i = 0; i < count; ++i)
        list.push_back(LoadTexFileResource(firstId + i));
}

} // namespace

void LoadBuiltinFlareTextures() {
    if (AllGlobals_* context = CurrentContext())
        FillOnce(context->flareTextures, 200, 3);
}

void LoadBuiltinGlowTextures() {
    if (AllGlobals_* context = CurrentContext())
        FillOnce(context->glowTextures, 203, 4);
}

} // namespace ZTX
