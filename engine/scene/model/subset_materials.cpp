/*
 * Tests for null before touching a material, so that callers can pass an empty subset entry as it
 * is. Creation uses the non-throwing new, so a failed allocation of the material gives null
 * instead of an exception.
 */
#include "engine/scene/model/subset_materials.h"

#include <new>

#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

void AddRefMaterial(Material_* material) {
    if (material)
        material->AddRef();
}

void ReleaseMaterial(Material_* material) {
    if (material)
        material->Release();
}

float MaterialDiffuseAlpha(const Material_* material) {
    return material ? material->colors.Diffuse.a : 1.0f;
}

Material_* CreateXFileMaterial(const D3DMATERIAL9& colors, Texture_* baseTexture) {
    return new (std::nothrow) Material_(&colors, baseTexture, nullptr, nullptr, false, false, false, 1.0f,
                                        1.0f, false, false, nullptr);
}

} // namespace ZTX
