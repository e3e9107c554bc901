/*
 * Applies a change material to a target material, with one rule word choosing the outcome for most
 * attributes. MergeIntoPrivateCopy clones the source so that MergeMaterial can write to it without
 * touching the original. MergeMaterial settles the base texture first, because the linked bump and
 * reflection rules, some flag rules and the drawing colour depend on it. Texture slots own one
 * reference each, and transform blocks are owned copies whose presence is mirrored by a flag bit.
 */
#include "engine/scene/model/material_merge.h"

#include <cstring>
#include <new>

#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"

namespace ZTX {

namespace {

// The slot takes `with` (one reference of its own) and gives up what it held.
void ReplaceTexture(Texture_** slot, Texture_* with) {
    // Taking the new reference first keeps the texture alive when the slot already holds the same
    // one.
    AddRefTexture(with);
    ReleaseTexture(slot);
    *slot = with;
}

// Modes 0, 2 and 3: always, where the target lacks the attribute, where it has it.
bool Applies(int32_t mode, bool targetHas) {
    // Any other mode leaves the target's attribute as it is.
    switch (mode) {
    case kMergeTake:
        return true;
    case kMergeIfMissing:
        return !targetHas;
    case kMergeIfPresent:
        return targetHas;
    default:
        return false;
    }
}

// Modes 0 to 5 of the linked bump and reflection groups; pair: the other texture's decision.
bool AppliesLinked(int32_t mode, bool targetHas, bool targetHasBase, bool pair) {
    // Unlike LinkedDecision, this says whether to copy the change's value, which under the take
    // mode happens even when that value is null.
    switch (mode) {
    case kMergeIfBaseTexture:
        return targetHasBase;
    case kMergeWithPair:
        return pair;
    default:
        return Applies(mode, targetHas);
    }
}

// Whether the merge leaves the target with the change's texture of a linked group.
bool LinkedDecision(int32_t mode, bool changeHas, bool targetHas, bool targetHasBase) {
    // Only the take mode asks whether the change has a texture; the others answer from the target
    // alone. The pair mode ends as false here and is settled in MergeMaterial.
    switch (mode) {
    case kMergeTake:
        return changeHas;
    case kMergeIfMissing:
        return !targetHas;
    case kMergeIfPresent:
        return targetHas;
    case kMergeIfBaseTexture:
        return targetHasBase;
    default:
        return false;
    }
}

void CopyBit(uint32_t* flags, uint32_t from, uint32_t bit) {
    *flags = (*flags & ~bit) | (from & bit);
}

// Swaps the target's texture between the base and the reflection slot when the change's
// reflection-only byte says the texture should be used the other way.
void MatchReflectionOnly(Material_* t, const Material_* c) {
    // A target that has a reflection texture beside its base role has no free slot to swap into
    // and stays as it is.
    if (t->reflectionTexture && !t->reflectionOnly)
        return;
    // Compared as truth values, so two different non-zero bytes count as equal.
    if ((t->reflectionOnly != 0) == (c->reflectionOnly != 0))
        return;
    if (t->reflectionOnly) {
        ReleaseTexture(&t->baseTexture);
        // The reference moves with the pointer, so no count changes; clearing the old slot keeps
        // it from being released twice.
        t->baseTexture = t->reflectionTexture;
        t->reflectionTexture = nullptr;
        t->reflectionOnly = 0;
    } else {
        ReleaseTexture(&t->reflectionTexture);
        t->reflectionTexture = t->baseTexture;
        t->baseTexture = nullptr;
        t->reflectionOnly = 1;
    }
}

void MergeColors(Material_* t, const Material_* c, const int32_t* m) {
    if (m[kMergeAmbient] == kMergeTake)
        t->colors.Ambient = c->colors.Ambient;
    if (m[kMergeOwnDiffuseRgb] == kMergeTake) {
        t->ownDiffuse.r = c->ownDiffuse.r;
        t->ownDiffuse.g = c->ownDiffuse.g;
        t->ownDiffuse.b = c->ownDiffuse.b;
    }
    if (m[kMergeOwnDiffuseAlpha] == kMergeTake)
        t->ownDiffuse.a = c->ownDiffuse.a;
    if (m[kMergeSpecular] == kMergeTake)
        t->colors.Specular = c->colors.Specular;
    // The target counts as emissive when red, green or blue is non-zero; alpha is not looked at.
    const D3DCOLORVALUE& e = t->colors.Emissive;
    const bool emissive = e.r != 0.0f || e.g != 0.0f || e.b != 0.0f;
    if (Applies(m[kMergeEmissive], emissive))
        t->colors.Emissive = c->colors.Emissive;
    if (m[kMergePower] == kMergeTake)
        t->colors.Power = c->colors.Power;
}

} // namespace

void CopyTexTrafBlock(TexTrafStruct_TYP** slot, const TexTrafStruct_TYP* change, uint32_t bit,
                      uint32_t* flags) {
    if (change) {
        // An existing block is overwritten in place, so a new one is allocated only for an empty
        // slot.
        if (!*slot)
            *slot = new TexTrafStruct_TYP;
        std::memcpy(*slot, change, sizeof(TexTrafStruct_TYP));
        *flags |= bit;
    } else {
        delete *slot;
        *slot = nullptr;
        *flags &= ~bit;
    }
}

void MergeMaterial(Material_** slot, Material_* change) {
    Material_* t = *slot;
    if (!t || !change || !change->mergeRules) {
        // The new reference is taken before the old one is released, since change may be the
        // material already in the slot. Here the slot shares the change itself, not a copy, and a
        // null change empties it.
        if (change)
            change->AddRef();
        if (t)
            t->Release();
        *slot = change;
        return;
    }
    Material_* c = change;
    const int32_t* m = c->mergeRules;

    // Runs before the rules because it decides which slot holds the texture that their tests for
    // presence look at.
    MatchReflectionOnly(t, c);
    // A bump texture that is the base image itself (bump made from the base) goes stale when the
    // merge drops that bump mode.
    const bool hadBumpFromBase = (t->flags & kMatFlagBumpFromBase) != 0;
    // Kept only for comparing addresses later; the merge may release this texture, so it must not
    // be dereferenced.
    const Texture_* baseBefore = t->baseTexture;

    MergeColors(t, c, m);

    if (Applies(m[kMergeBaseTexture], t->baseTexture != nullptr))
        ReplaceTexture(&t->baseTexture, c->baseTexture);
    if (Applies(m[kMergeBaseTransform], t->baseTransform != nullptr))
        CopyTexTrafBlock(&t->baseTransform, c->baseTransform, kMatFlagBaseTransform, &t->flags);

    // Read after the base merge, so a base texture that the change just brought in counts.
    const bool hasBase = t->baseTexture != nullptr;
    const int32_t bumpMode = m[kMergeBumpTexture];
    const int32_t reflMode = m[kMergeReflectionTexture];
    // Both decisions are taken before either slot changes, or the second would see the result of
    // the first.
    bool b = LinkedDecision(bumpMode, c->bumpTexture != nullptr, t->bumpTexture != nullptr, hasBase);
    bool r =
        LinkedDecision(reflMode, c->reflectionTexture != nullptr, t->reflectionTexture != nullptr, hasBase);
    // With both set to follow the other there is nothing to follow, so both are taken. If only the
    // bump follows, and the reflection rule is take with a texture in the change, r is true and so
    // b is too.
    if (bumpMode == kMergeWithPair && reflMode == kMergeWithPair)
        b = r = true;
    else if (reflMode == kMergeWithPair)
        r = b;
    else if (bumpMode == kMergeWithPair)
        b = r; // the bump follows the reflection, so its decision is the reflection's

    if (AppliesLinked(bumpMode, t->bumpTexture != nullptr, hasBase, r))
        ReplaceTexture(&t->bumpTexture, c->bumpTexture);
    // The transform has its own mode. When that is the pair mode it follows the reflection's
    // decision r, not the bump's b.
    if (AppliesLinked(m[kMergeBumpTransform], t->bumpTransform != nullptr, hasBase, r))
        CopyTexTrafBlock(&t->bumpTransform, c->bumpTransform, kMatFlagBumpTransform, &t->flags);
    if (AppliesLinked(reflMode, t->reflectionTexture != nullptr, hasBase, b))
        ReplaceTexture(&t->reflectionTexture, c->reflectionTexture);
    if (AppliesLinked(m[kMergeReflectionTransform], t->reflectionTransform != nullptr, hasBase, b))
        CopyTexTrafBlock(&t->reflectionTransform, c->reflectionTransform, kMatFlagReflectionTransform,
                         &t->flags);

    // Mode 2 here asks whether the merged target has a reflection texture, not whether the
    // strength is missing. The bump strength below works the same way with the bump texture.
    if (m[kMergeReflectionStrength] == kMergeTake ||
        (m[kMergeReflectionStrength] == kMergeIfMissing && t->reflectionTexture))
        t->reflectionStrength = c->reflectionStrength;
    if (m[kMergeBumpStrength] == kMergeTake || (m[kMergeBumpStrength] == kMergeIfMissing && t->bumpTexture))
        t->bumpStrength = c->bumpStrength;

    // The reflectivity travels with the flag, so both come from the same material.
    if (Applies(m[kMergeMirror], (t->flags & kMatFlagMirror) != 0)) {
        t->mirrorReflectivity = c->mirrorReflectivity;
        CopyBit(&t->flags, c->flags, kMatFlagMirror);
    }
    if (Applies(m[kMergeHeightBlend], (t->flags & kMatFlagHeightBlend) != 0))
        CopyBit(&t->flags, c->flags, kMatFlagHeightBlend);
    if (m[kMergeHeightBlendVariant] == kMergeTake)
        CopyBit(&t->flags, c->flags, kMatFlagHeightBlendVariant);
    if (m[kMergeReflectionVector] == kMergeTake)
        CopyBit(&t->flags, c->flags, kMatFlagReflectionVector);
    // Has to be settled before the drawing colour below, which reads this flag. Mode 2 takes the
    // bit where the merged target has a base texture.
    if (m[kMergeKeepColor] == kMergeTake || (m[kMergeKeepColor] == kMergeIfMissing && t->baseTexture))
        CopyBit(&t->flags, c->flags, kMatFlagKeepColor);
    if (m[kMergeAlphaTest] == kMergeTake || (m[kMergeAlphaTest] == kMergeIfMissing && t->baseTexture))
        CopyBit(&t->flags, c->flags, kMatFlagAlphaTest);
    if (m[kMergeTwoSided] == kMergeTake)
        CopyBit(&t->flags, c->flags, kMatFlagTwoSided);

    // Drawing colour: white under a base texture unless the colour is kept.
    if (!t->baseTexture || (t->flags & kMatFlagKeepColor))
        t->colors.Diffuse = t->ownDiffuse;
    else
        t->colors.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, t->ownDiffuse.a};

    // Copied without consulting a rule word.
    CopyBit(&t->flags, c->flags, kMatFlagAdditiveReflection);

    // With base and bump both A, a change that brings base B but no bump leaves A in the bump
    // slot; it equals baseBefore and is released. A bump texture that matches neither base stays.
    if (!b) {
        if (hadBumpFromBase && t->bumpTexture &&
            (t->bumpTexture == baseBefore || t->bumpTexture == t->baseTexture))
            ReleaseTexture(&t->bumpTexture);
        t->flags &= ~kMatFlagBumpFromBase;
    } else if ((c->flags & kMatFlagBumpFromBase) && t->baseTexture) {
        // Uses the target's merged base, which need not be the change's, and takes a second
        // reference to it for the bump slot.
        ReplaceTexture(&t->bumpTexture, t->baseTexture);
        t->flags |= kMatFlagBumpFromBase;
    }

    // Mirrors stay opaque unless the engine lets them keep their transparency.
    if (!TranslucentMirrorsAllowed() && (c->flags & kMatFlagMirror))
        t->colors.Diffuse.a = 1.0f;
}

HRESULT MergeIntoPrivateCopy(Material_** slot, const Material_* source, Material_* change) {
    // Without a source, a change with rules is merged straight into the material already in the
    // slot.
    if (source && change && change->mergeRules) {
        Material_* copy = nullptr;
        try {
            // Cloned before the slot is released, so a failure leaves the slot intact and source
            // may be the slot's own material.
            copy = source->Clone();
        } catch (const std::bad_alloc&) {
            copy = nullptr;
        }
        // A null result and a caught allocation failure end the same way.
        if (!copy)
            return E_OUTOFMEMORY;
        if (*slot)
            (*slot)->Release();
        *slot = copy;
    }
    MergeMaterial(slot, change);
    return S_OK;
}

} // namespace ZTX
