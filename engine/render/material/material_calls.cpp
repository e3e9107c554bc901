// The engine's material calls and the default material-file loader.

#include <cstring>
#include <new>
#include <string>

#include "engine/core/guarded_call.h"
#include "engine/core/quil_vector.h"
#include "engine/core/resource_load.h"
#include "engine/core/resource_manager.h"
#include "engine/render/render_globals.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/core/file_loader.h"
#include "formats/material/material_record.h"

namespace ZTX {
namespace {

// A material record becomes a material; anything else is tried as an image, which becomes the base texture
// of a material.
HRESULT BuildMaterial(LoadedItemStruct_TYP* item, const char* name, Material_** part) {
    // Passing size 0 with null bytes keeps the decoder from getting a length without a buffer. An
    // item whose bytes do not decode as a record goes on to the image attempt below.
    MaterialDescStruct_TYP* desc = nullptr;
    if (SUCCEEDED(DecodeMaterialDesc(item->rawBytes, item->rawBytes ? item->size : 0, &desc))) {
        // The description is needed only while the constructor runs, so it is freed on both ways
        // out; without the rethrow, the caller would take a failed build for a success.
        try {
            *part = new Material_(*desc, item);
        } catch (...) {
            FreeMaterialDesc(&desc);
            throw;
        }
        FreeMaterialDesc(&desc);
        return S_OK;
    }
    Texture_* image = nullptr;
    // An item without bytes has nothing to try as an image, so it ends here with E_FAIL.
    const HRESULT hr =
        item->rawBytes ? LoadTextureFromMemory(item->rawBytes, item->size, nullptr, &image, name) : E_FAIL;
    if (FAILED(hr))
        return hr;
    // Null colours select the defaults, and both strengths are 1. The constructor takes its own
    // reference to the image, so the one from loading must be given up here whether or not it
    // throws.
    try {
        *part = new Material_(nullptr, image, nullptr, nullptr, false, false, false, 1.0f, 1.0f, false, false,
                              item);
    } catch (...) {
        ReleaseTexture(&image);
        throw;
    }
    ReleaseTexture(&image); // the material holds the only reference
    return S_OK;
}

// Shared by LoadMaterial and by the loading of alternatives. isAlternative stops the recursion
// after one level: an alternative never looks for alternatives of its own.
HRESULT LoadMaterialByName(const char* name, Material_** out, bool isAlternative) {
    if (out)
        *out = nullptr;
    // The engine check comes after out is nulled and before the arguments are tested, so bad
    // arguments before engine start give E_FAIL, not E_INVALIDARG.
    RenderGlobals_* context = StartedRenderContext();
    if (!context)
        return E_FAIL;
    if (!name || !out)
        return E_INVALIDARG;
    // The directory of the name is searched for what it refers to; a bare name searches none.
    const std::string path(name);
    // Only backslashes separate directories: "models\car\red" gives "models\car", while
    // "models/car/red" counts as a bare name. The directory has to be set before the item is
    // looked for below.
    const size_t slash = path.rfind('\\');
    SetMaterialLoadDirectory(slash == std::string::npos ? nullptr : path.substr(0, slash).c_str());

    LoadedItemStruct_TYP* item = nullptr;
    const int32_t found = context->loaders.FindOrLoadSharedItem(kKindMaterial, name, &item);
    // A positive result would pass for success as an HRESULT, so it becomes E_FAIL; negative
    // results are handed on unchanged.
    if (found != 0 || !item)
        return found < 0 ? found : E_FAIL;
    bool built = false;
    const HRESULT hr = PartOfItem(context->loaders, item, out, &built,
                                  [name](LoadedItemStruct_TYP* item, Material_** part) -> HRESULT {
                                      return BuildMaterial(item, name, part);
                                  });
    // Alternatives are gathered only when this call built the material, so loading the same item
    // again does not append them a second time.
    if (built && !isAlternative) {
        Material_* material = *out;
        // Each nested load sets the loader's directory from its own name, so the directory in
        // force afterwards is that of the last alternative loaded.
        LoadAlternativesOf<Material_>(
            context->loaders, kKindMaterial, ItemName(item),
            [](const char* n, Material_** m) { return LoadMaterialByName(n, m, true); },
            [material](Material_* alternative, uint32_t tag) {
                material->alternatives.push_back({alternative, tag});
            });
    }
    return hr;
}

// Null when there is no texture or when the texture did not come from a loaded item, which is how
// CreateMaterialDesc recognises a generated bump texture.
const char* ResolvedName(const Texture_* texture) {
    const LoadedItemStruct_TYP* item = texture ? texture->Item() : nullptr;
    return item ? ItemName(item) : nullptr;
}

} // namespace

HRESULT CreateMaterialFromColor(float r, float g, float b, float a, Material_** out) {
    return GuardedCall([&]() -> HRESULT {
        if (out)
            *out = nullptr;
        if (!StartedRenderContext())
            return E_FAIL;
        if (!out)
            return E_INVALIDARG;
        *out = new (std::nothrow) Material_(r, g, b, a, false);
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

// Unlike the colour call, which reports E_OUTOFMEMORY, a failed allocation here gives E_FAIL.
HRESULT CreateMaterialFromDesc(const MaterialDescStruct_TYP* desc, Material_** out) {
    return GuardedCall(
        [&]() -> HRESULT {
            if (out)
                *out = nullptr;
            if (!StartedRenderContext())
                return E_FAIL;
            if (!desc || !out)
                return E_INVALIDARG;
            *out = new (std::nothrow) Material_(*desc, nullptr);
            return *out ? S_OK : E_FAIL;
        },
        kEFail);
}

HRESULT LoadMaterial(const char* name, Material_** out) {
    return GuardedCall([&]() -> HRESULT { return LoadMaterialByName(name, out, false); });
}

HRESULT ReleaseMaterialArray(Material_*** materials, uint32_t count) {
    // A count of 0 is refused before the array is touched, so the pointer keeps its value. This
    // fits LoadMaterialLibrary, which returns a null array when there are no slots.
    if (!materials || !count)
        return E_INVALIDARG;
    // A null array is accepted and gives S_OK. The array must come from new[], as the one from
    // LoadMaterialLibrary does.
    if (Material_** array = *materials) {
        for (uint32_t i = 0; i < count; ++i)
            if (array[i])
                array[i]->Release();
        delete[] array;
    }
    *materials = nullptr;
    return S_OK;
}

HRESULT CreateMaterialDesc(const Material_* m, MaterialDescStruct_TYP** out) {
    return GuardedCall([&]() -> HRESULT {
        if (out)
            *out = nullptr;
        if (!m || !out)
            return E_INVALIDARG;
        MaterialDescStruct_TYP* d = AllocMaterialDesc();
        if (!d)
            return E_OUTOFMEMORY;
        // All colours are copied first, then the diffuse is replaced by the one from before the
        // texture rules. A material rebuilt from the description can then apply those rules to the
        // same starting colour; the order of the two lines matters.
        std::memcpy(&d->material, &m->colors, sizeof d->material);
        d->material.Diffuse = {m->ownDiffuse.r, m->ownDiffuse.g, m->ownDiffuse.b, m->ownDiffuse.a};
        d->reflectionStrength = m->reflectionStrength;
        d->bumpStrength = m->bumpStrength;
        d->mirrorReflectivity = m->mirrorReflectivity;
        const uint32_t f = m->flags;
        d->keepColor = (f & kMatFlagKeepColor) != 0;
        d->alphaTest = (f & kMatFlagAlphaTest) != 0;
        d->twoSided = (f & kMatFlagTwoSided) != 0;
        d->bumpFromBase = (f & kMatFlagBumpFromBase) != 0;
        // The flag alone is not enough: the data is copied through the pointer further down, so
        // both must be there. The three transforms follow the same rule.
        d->hasMergeRules = (f & kMatFlagMergeRules) != 0 && m->mergeRules;
        d->hasBaseTransform = (f & kMatFlagBaseTransform) != 0 && m->baseTransform;
        d->hasBumpTransform = (f & kMatFlagBumpTransform) != 0 && m->bumpTransform;
        d->hasReflectionTransform = (f & kMatFlagReflectionTransform) != 0 && m->reflectionTransform;
        d->additiveReflection = (f & kMatFlagAdditiveReflection) != 0;
        d->mirror = (f & kMatFlagMirror) != 0;
        d->heightBlend = (f & kMatFlagHeightBlend) != 0;
        d->heightBlendVariant = (f & kMatFlagHeightBlendVariant) != 0;
        d->reflectionVector = (f & kMatFlagReflectionVector) != 0;
        d->reflectionOnly = m->reflectionOnly;

        d->baseTextureName = AllocDescString(ResolvedName(m->baseTexture));
        d->reflectionTextureName = AllocDescString(ResolvedName(m->reflectionTexture));
        // With bumpFromBase set, no bump name is written, since the base texture already
        // determines the bump.
        if (!d->bumpFromBase && m->bumpTexture) {
            // A generated bump texture has no item: it is named by the image it was made from.
            const char* bumpName = ResolvedName(m->bumpTexture);
            if (!bumpName)
                bumpName = ResolvedName(m->bumpTexture->BumpSource());
            d->bumpTextureName = AllocDescString(bumpName);
        }
        d->name = AllocDescString(m->name);
        if (d->hasMergeRules)
            std::memcpy(d->mergeRules, m->mergeRules, sizeof d->mergeRules);
        if (d->hasBaseTransform)
            d->baseTransform = *m->baseTransform;
        if (d->hasBumpTransform)
            d->bumpTransform = *m->bumpTransform;
        if (d->hasReflectionTransform)
            d->reflectionTransform = *m->reflectionTransform;
        // The first carried byte is stored inverted: the default pair {1, 0} gives extraByte 0 and
        // noExtraFlag 0, and a first byte of 0 gives noExtraFlag 1.
        d->extraByte = m->carried[1];
        d->noExtraFlag = m->carried[0] ? 0 : 1;
        *out = d;
        return S_OK;
    });
}

int32_t RegisterMaterialFileLoader(const char* searchPath, uint8_t flag) {
    return RegisterDefaultFileLoaderOfKind(kKindMaterial, searchPath, flag);
}
// LoadMaterialByName calls this on each load, so a directory set by hand lasts only until the next
// load by name.
int32_t SetMaterialLoadDirectory(const char* path) {
    return SetDefaultLoaderDirectoryOfKind(kKindMaterial, path);
}
int32_t UnregisterMaterialFileLoader() {
    return UnregisterDefaultFileLoaderOfKind(kKindMaterial);
}

} // namespace ZTX
