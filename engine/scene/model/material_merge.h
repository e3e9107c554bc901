#pragma once
// Merging a change material into a private material, group by group, as the change's merge rules say.

#include <windows.h>

#include <cstdint>

#include "formats/material/material_records.h"

namespace ZTX {

class Material_;

// Merge-rule words of a change material.
enum MergeRuleWord : int {
    kMergeAmbient = 0,
    kMergeOwnDiffuseRgb = 1,
    kMergeOwnDiffuseAlpha = 2,
    kMergeSpecular = 3,
    kMergeEmissive = 4,
    kMergePower = 5,
    kMergeBaseTexture = 6,
    kMergeBumpTexture = 7,
    kMergeReflectionTexture = 8,
    kMergeBaseTransform = 9,
    kMergeBumpTransform = 10,
    kMergeReflectionTransform = 11,
    kMergeReflectionStrength = 12,
    kMergeBumpStrength = 13,
    kMergeKeepColor = 14,
    kMergeAlphaTest = 15,
    kMergeTwoSided = 16,
    kMergeMirror = 17,
    kMergeHeightBlend = 18,
    kMergeHeightBlendVariant = 19,
    kMergeReflectionVector = 20,
};

// Merge-rule modes: take the change's value always, only where the target lacks the attribute, only
// where it has it, only where the target has a base texture, or when the paired texture is taken.
enum MergeMode : int32_t {
    kMergeTake = 0,
    kMergeIfMissing = 2,
    kMergeIfPresent = 3,
    kMergeIfBaseTexture = 4,
    kMergeWithPair = 5,
};

// Merges the change into the material in *slot, which must be the caller's private copy (or null).
// A null slot takes the change itself; a change without merge rules (or null) replaces the slot's
// material. Either way the slot holds one reference of what it ends with.
void MergeMaterial(Material_** slot, Material_* change);

// Makes *slot a private copy of source (when source is set; the slot's previous material is released)
// and merges the change into it. A change that replaces outright needs no copy. E_OUTOFMEMORY, with
// *slot unchanged, when the copy cannot be made.
HRESULT MergeIntoPrivateCopy(Material_** slot, const Material_* source, Material_* change);

// With a change transform: copies it into *slot (allocated when empty) and sets bit in flags. Without
// one: frees *slot, clears it and clears bit.
void CopyTexTrafBlock(TexTrafStruct_TYP** slot, const TexTrafStruct_TYP* change, uint32_t bit,
                      uint32_t* flags);

} // namespace ZTX
