#pragma once
// The few things the scene model does with a subset's material: counting references, reading its diffuse
// alpha, and making the material of a .x subset.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

namespace ZTX {

class Material_;
class Texture_;

void AddRefMaterial(Material_* material);
// Releases one reference (null is fine).
void ReleaseMaterial(Material_* material);
// Diffuse alpha of the material's colours; 1.0 for null.
float MaterialDiffuseAlpha(const Material_* material);
// A new material from a .x material record and an optional base texture (the texture gets its own
// reference from the material); null when it cannot be made.
Material_* CreateXFileMaterial(const D3DMATERIAL9& colors, Texture_* baseTexture);

} // namespace ZTX
