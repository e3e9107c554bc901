// ZT3D and Q3DD models as engine models: the bundled animation and materials (a material library, or
// materials by name and the name's companion chunks), and the model built from the geometry container.

#include <vector>

#include "engine/render/material/material.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/import/companion_chunks.h"
#include "engine/scene/import/model_format_hooks.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "formats/geometry/geometry_records.h"
#include "formats/zt3d/zt3d_parts.h"

namespace ZTX {

namespace {

// The animation and materials a build holds until the model has taken references of its own; released on
// every path out.
struct BuildReferences {
    // ZT3D builds fill library and Q3DD builds fill named; the destructor handles either, and
    // skips the null entries of named.
    Animation_* animation = nullptr;
    Material_** library = nullptr;
    uint32_t libraryCount = 0;
    std::vector<Material_*> named;
    BuildReferences() = default;
    BuildReferences(const BuildReferences&) = delete;
    BuildReferences& operator=(const BuildReferences&) = delete;
    ~BuildReferences() {
        if (library)
            ReleaseMaterialArray(&library, libraryCount);
        for (Material_* m : named)
            if (m)
                m->Release();
        ReleaseAnimation(&animation);
    }
};

} // namespace

// Only the geometry is essential. The results of the animation and library calls are ignored, so a
// model whose extras cannot be read is still built.
HRESULT BuildZT3DModel(const ModelBuildRequest& request, Model_** model) {
    const uint8_t* bytes = request.bytes;
    const uint32_t size = request.size;
    const uint8_t flag = request.constructionFlag;
    LoadedItemStruct_TYP* item = request.item;
    Zt3dParts p;
    if (!ReadZT3D(bytes, size, p) || p.geometry.empty())
        return E_FAIL;
    BuildReferences held;
    if (!p.animation.empty())
        CreateAnimationFromChunk(p.animation.data(), uint32_t(p.animation.size()), &held.animation, nullptr);
    if (!p.materials.empty())
        LoadMaterialLibrary(p.materials.data(), p.materials.size(), &held.library, &held.libraryCount,
                            nullptr);
    // Starts as a failure that the constructor has to overwrite. *model is set whatever hr says,
    // so after an error the caller may still have a model to dispose of.
    HRESULT hr = E_FAIL;
    *model = new Model_(flag, vi::geometry::kMaxMeshStreamVersion, p.geometry.data(),
                        uint32_t(p.geometry.size()), held.animation, item, &hr);
    // Materials are attached after construction, because this constructor is given only geometry
    // and animation.
    if (SUCCEEDED(hr) && held.library && held.libraryCount)
        SetModelSubsetMaterials(*model, held.library, held.libraryCount);
    return hr;
}

// Differs from the ZT3D build in where materials come from: they are loaded one by one by name,
// and further chunks are looked up through the loaders under the model's own name.
HRESULT BuildQ3DDModel(AllLoaders_& loaders, const char* name, bool useCache,
                       const ModelBuildRequest& request, Model_** model) {
    const uint8_t* bytes = request.bytes;
    const uint32_t size = request.size;
    const uint8_t flag = request.constructionFlag;
    LoadedItemStruct_TYP* item = request.item;
    Q3ddParts p;
    if (!ReadQ3DD(bytes, size, p))
        return E_FAIL;
    BuildReferences held;
    if (!p.animation.empty())
        CreateAnimationFromChunk(p.animation.data(), uint32_t(p.animation.size()), &held.animation, nullptr);
    std::vector<Material_*>& materials = held.named;
    // One slot per name, null until loaded. A name that fails keeps its null slot so that later
    // ones do not shift: A, B, C with B failing gives A, null, C.
    materials.assign(p.materialNames.size(), nullptr);
    for (size_t i = 0; i < materials.size(); ++i)
        if (FAILED(LoadMaterial(p.materialNames[i].c_str(), &materials[i])))
            materials[i] = nullptr;
    CompanionChunks companions;
    // Loaded into a local that lives until the function returns, so the chunk data is still there
    // when SetChunk reads it below.
    LoadCompanions(loaders, name, useCache, companions);
    HRESULT hr = E_FAIL;
    *model = new Model_(flag, vi::geometry::kMaxMeshStreamVersion, p.geometry.data(),
                        uint32_t(p.geometry.size()), held.animation, item, &hr);
    // Materials and chunks go only onto a model that was built; otherwise held and companions just
    // clean up.
    if (SUCCEEDED(hr)) {
        if (!materials.empty())
            SetModelSubsetMaterials(*model, materials.data(), uint32_t(materials.size()));
        for (const ModelChunkStruct_TYP& c : companions.chunks)
            (*model)->SetChunk(&c);
    }
    return hr;
}

} // namespace ZTX
