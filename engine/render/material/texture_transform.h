#pragma once
// Texture-coordinate transforms of a material's texture stages: matrix, coordinate count, addressing and
// magnification from the texture's transform record, animated by its texture effect.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "formats/material/material_records.h"

namespace ZTX {

class CTexEffect;

// Whether the record addresses its texture with projective coordinates (row 0 column 3 non-zero).
inline bool IsProjective(const TexTrafStruct_TYP* t) {
    return t && t->matrix[0][3] != 0.0f;
}

// The effect of the engine's table that a record selects (index 0 without a record); null without a table.
CTexEffect* TexEffectFor(const TexTrafStruct_TYP* record);

// Sets the transform, coordinate flags and sampler states of stage base + a and, when b differs from a,
// of stage base + b. objectMatrix: the inverse world matrix of the object drawn (16 floats, or null for
// the identity); timeOrigin: the material's creation time; animatedFlag (or null) is set to 1 when a
// running animation is applied. nowMs: the multimedia time to animate at.
void ApplyTextureTransform(const CTexEffect* effect, const float* objectMatrix, IDirect3DDevice9* device,
                           uint32_t timeOrigin, const TexTrafStruct_TYP* record, uint8_t* animatedFlag,
                           uint32_t base, uint32_t a, uint32_t b, uint32_t nowMs);
// The same at the current multimedia time.
void ApplyTextureTransform(const CTexEffect* effect, const float* objectMatrix, IDirect3DDevice9* device,
                           uint32_t timeOrigin, const TexTrafStruct_TYP* record, uint8_t* animatedFlag,
                           uint32_t base, uint32_t a, uint32_t b);

} // namespace ZTX
