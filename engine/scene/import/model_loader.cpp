// The model loader front end: the kind-2 lookup, the format dispatch, detail levels and alternatives.

#include "engine/scene/import/model_loader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/core_globals.h"
#include "engine/core/file_loader.h"
#include "engine/core/guarded_call.h"
#include "engine/core/resource_load.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/import/3ds_model.h"
#include "engine/scene/import/companion_chunks.h"
#include "engine/scene/import/model_format_hooks.h"
#include "engine/scene/import/model_formats.h"
#include "engine/scene/import/prepared_model_load.h"
#include "engine/scene/import/xfile_model.h"

namespace ZTX {

namespace {

// Loads a model by name, from an item the loaders already hold or from newly read bytes. The
// public functions go through LoadTopLevel, which checks the arguments and sets the user path,
// into Load. Load gets the item, has BuildModel choose a reader by the bytes, and then calls
// itself for detail levels and alternatives. The texture and material directories and the user
// path are shared engine state, so scope objects change them for the length of a load and put them
// back on every way out.
constexpr HRESULT k3DSNotAllowed = -2;

// A copy, so the text survives the setters replacing the original. Null becomes an empty string,
// which is why the scopes below also keep a flag for whether anything was set.
std::string Saved(const char* s) {
    return s ? std::string(s) : std::string();
}

// The texture and material loaders look beside the model while it loads; their previous directories come
// back afterwards, so a nested load leaves its caller's in place.
class DirectoryScope {
  public:
    DirectoryScope(CoreGlobals_& context, const char* name) {
        FileLoaderStruct_TYP* tex = context.FileLoaderFor(kKindTexture);
        FileLoaderStruct_TYP* mat = context.FileLoaderFor(kKindMaterial);
        hadTexture_ = tex && tex->secondaryDir;
        hadMaterial_ = mat && mat->secondaryDir;
        texture_ = Saved(tex ? tex->secondaryDir : nullptr);
        material_ = Saved(mat ? mat->secondaryDir : nullptr);
        std::string dir;
        // A name that begins with '*' gives no directory, and the current ones then stay in force
        // during the load.
        if (name[0] != '*') {
            const std::string n = name;
            // A forward slash is looked for when there is no backslash. "models\car.x" gives
            // "models", while "car.x" has no separator and falls back to the process's current
            // directory.
            size_t cut = n.rfind('\\');
            if (cut == std::string::npos)
                cut = n.rfind('/');
            if (cut != std::string::npos) {
                dir = n.substr(0, cut);
            } else {
                char current[260];
                // When the buffer is too small the call returns the size it needs, not a length,
                // so a value of 260 or more means there is no usable text. The directory then
                // stays empty and nothing is changed.
                DWORD length = GetCurrentDirectoryA(sizeof(current), current);
                if (length > 0 && length < sizeof(current))
                    dir.assign(current, length);
            }
        }
        if (!dir.empty()) {
            SetTextureLoadDirectory(dir.c_str());
            SetMaterialLoadDirectory(dir.c_str());
        }
    }
    // Runs even when the constructor changed nothing. A directory that was not set before goes
    // back to null, not to an empty string.
    ~DirectoryScope() {
        SetTextureLoadDirectory(hadTexture_ ? texture_.c_str() : nullptr);
        SetMaterialLoadDirectory(hadMaterial_ ? material_.c_str() : nullptr);
    }
    DirectoryScope(const DirectoryScope&) = delete;
    DirectoryScope& operator=(const DirectoryScope&) = delete;

  private:
    bool hadTexture_, hadMaterial_;
    std::string texture_, material_;
};

// The user's own path may be opened as it stands while it loads.
class UserPathScope {
  public:
    UserPathScope(CoreGlobals_& context, const char* name) : context_(context) {
        // The flag and the copy must be taken before SetUserFilePath replaces the path they
        // describe.
        had_ = context.userPath != nullptr;
        previous_ = Saved(context.userPath);
        SetUserFilePath(name);
    }
    ~UserPathScope() { SetUserFilePath(had_ ? previous_.c_str() : nullptr); }
    UserPathScope(const UserPathScope&) = delete;
    UserPathScope& operator=(const UserPathScope&) = delete;

  private:
    CoreGlobals_& context_;
    bool had_;
    std::string previous_;
};

// The format of the item's bytes decides the reader; the first that recognises them builds the model, from
// the prepared load when that holds the same bytes.
HRESULT BuildFromItem(AllLoaders_& loaders, const char* name, bool useCache, uint8_t allow3DS, uint8_t flag,
                      LoadedItemStruct_TYP* item, PreparedModelLoad* prepared, Model_** model) {
    const uint8_t* bytes = static_cast<const uint8_t*>(item->rawBytes);
    // A null buffer is given size 0 whatever the item says, so the format checks below see an
    // empty input.
    const uint32_t size = bytes ? item->size : 0;
    ModelBuildRequest request{bytes, size, flag, item, 0, {}, {}, nullptr, 0};
    if (IsZT3DModel(bytes, size))
        return BuildZT3DModel(request, model);
    if (IsQ3DDModel(bytes, size))
        return BuildQ3DDModel(loaders, name, useCache, request, model);
    if (IsXFile(bytes, size)) {
        if (prepared && prepared->XFile() && prepared->Holds(bytes, size))
            return prepared->XFile()->Build(item, model);
        // The constructor yields an object even when the build fails. It is stored in *model
        // either way, so that BuildModel can detach and delete it.
        HRESULT hr = E_FAIL;
        *model = new Model_(bytes, size, item, &hr);
        return hr;
    }
    if (Is3DSFile(bytes, size)) {
        // A code of its own, so a caller can tell a 3D Studio file that was recognised but not
        // permitted from bytes no reader knows.
        if (!allow3DS)
            return k3DSNotAllowed;
        if (prepared && prepared->Studio() && prepared->Holds(bytes, size))
            return prepared->Studio()->Build(item, model);
        return Build3DSModelFromBytes(request, model);
    }
    if (ProbeObjectContainer(bytes, size))
        return BuildObjectContainerModel(request, model);
    if (IsZCOBlob(bytes, size))
        return BuildZCOBlobModel(request, model);
    if (IsTaggedObjectContainer(bytes, size)) {
        TaggedParts parts;
        if (!ReadTaggedContainer(bytes, size, parts))
            return E_FAIL;
        // The request carries a bare pointer into this object's chunks, so it has to live until
        // BuildTaggedContainerModel returns.
        CompanionChunks companions;
        LoadCompanions(loaders, name, useCache, companions);
        request.word8 = parts.word8;
        request.textureNames = parts.textureNames;
        request.payload = parts.payload;
        request.chunks = companions.chunks.empty() ? nullptr : companions.chunks.data();
        request.chunkCount = uint32_t(companions.chunks.size());
        return BuildTaggedContainerModel(request, model);
    }
    return E_FAIL;
}

// A build that fails leaves no model behind: one its builder attached to the item is detached and deleted.
HRESULT BuildModel(AllLoaders_& loaders, const char* name, bool useCache, uint8_t allow3DS, uint8_t flag,
                   LoadedItemStruct_TYP* item, PreparedModelLoad* prepared, Model_** part) {
    // Declared outside the try so that the handler still sees a model stored before the exception.
    Model_* model = nullptr;
    HRESULT hr = E_FAIL;
    try {
        hr = BuildFromItem(loaders, name, useCache, allow3DS, flag, item, prepared, &model);
    } catch (...) {
        DeleteFailedPart(item, model); // a model built before the step that threw
        throw;
    }
    if (SUCCEEDED(hr) && model) {
        *part = model;
        return S_OK;
    }
    DeleteFailedPart(item, model);
    // A builder that reports success without giving a model counts as failed: S_OK with null
    // becomes E_FAIL.
    return FAILED(hr) ? hr : E_FAIL;
}

// The name must not be null here; LoadTopLevel checks that for outside callers. *out is null after
// a failure. Nested calls omit the prepared load, which therefore serves the top model alone.
HRESULT Load(CoreGlobals_& context, const char* name, uint8_t useCache, uint8_t allow3DS, uint8_t flag,
             Model_** out, uint8_t skipDetailLevels, uint8_t skipAlternatives,
             PreparedModelLoad* prepared = nullptr) {
    *out = nullptr;
    if (!*name)
        return E_FAIL;
    DirectoryScope directories(context, name);
    AllLoaders_& loaders = context.loaders;
    LoadedItemStruct_TYP* item = nullptr;
    const int32_t found = loaders.FindOrLoadItem(kKindModel, name, useCache != 0, &item);
    if (found == kLoaderExistingPart) {
        // The loader handed back a part of its own.
        Model_* model = dynamic_cast<Model_*>(reinterpret_cast<LoadedPart_*>(item));
        *out = model;
        return model ? S_OK : E_FAIL;
    }
    if (found != kLoaderDelivered)
        return found;
    // The item may already hold a part of another class. The load then fails instead of treating
    // it as a model.
    if (item->part && !dynamic_cast<Model_*>(item->part)) {
        item->part->Release();
        return E_FAIL;
    }
    // A shared model already built had its detail levels and alternatives loaded with it.
    Model_* model = nullptr;
    bool built = false;
    const HRESULT hr =
        PartOfItem(loaders, item, &model, &built, [&](LoadedItemStruct_TYP* item, Model_** part) {
            return BuildModel(loaders, name, useCache != 0, allow3DS, flag, item, prepared, part);
        });
    if (FAILED(hr))
        return hr;
    if (built) {
        // Nobody else holds the new model yet: a step that throws here takes its reference with it.
        try {
            // Levels and alternatives are looked up by the item's resolved name, not by the name
            // asked for. An empty one is passed on as null.
            const std::string resolved = Saved(item->resolvedName);
            const char* levelsOf = resolved.empty() ? nullptr : resolved.c_str();
            if (!skipDetailLevels)
                LoadDetailLevelsOf<Model_>(
                    loaders, kKindModel, levelsOf,
                    [&](const char* n, Model_** level) {
                        // Both skip flags are set, so a detail level gets no levels or
                        // alternatives of its own and the recursion stops there.
                        return Load(context, n, useCache, allow3DS, flag, level, 1, 1);
                    },
                    [model](Model_* level, float key) {
                        model->sizeList.push_back({level, key});
                    });
            if (!skipAlternatives)
                LoadAlternativesOf<Model_>(
                    loaders, kKindModel, levelsOf,
                    [&](const char* n, Model_** alternative) {
                        // An alternative does get its own detail levels but no further
                        // alternatives, so the deepest nesting is model, alternative, level.
                        return Load(context, n, useCache, allow3DS, flag, alternative, 0, 1);
                    },
                    [model](Model_* alternative, uint32_t tag) {
                        model->variantList.push_back({alternative, tag});
                    });
        } catch (...) {
            model->Release();
            throw;
        }
    }
    *out = model;
    return S_OK;
}

HRESULT LoadTopLevel(const char* name, uint8_t useCache, uint8_t allow3DS, uint8_t constructionFlag,
                     Model_** out, uint8_t skipDetailLevels, uint8_t skipAlternatives,
                     PreparedModelLoad* prepared) {
    CoreGlobals_* context = StartedCoreContext();
    // Tested before the arguments, so without a context even a null name gives E_FAIL. Neither of
    // these two returns writes to *out.
    if (!context)
        return E_FAIL;
    if (!out || !name)
        return E_INVALIDARG;
    *out = nullptr;
    return GuardedCall([&] {
        // Set once for the top-level name and not in Load, so nested loads run under the same user
        // path. Living inside the lambda, it restores the old path before control is back in
        // GuardedCall.
        UserPathScope user(*context, name);
        return Load(*context, name, useCache, allow3DS, constructionFlag, out, skipDetailLevels,
                    skipAlternatives, prepared);
    });
}

} // namespace

HRESULT LoadModelEx(const char* name, uint8_t useCache, uint8_t allow3DS, uint8_t constructionFlag,
                    Model_** out, uint8_t skipDetailLevels, uint8_t skipAlternatives) {
    return LoadTopLevel(name, useCache, allow3DS, constructionFlag, out, skipDetailLevels, skipAlternatives,
                        nullptr);
}

HRESULT LoadModelPrepared(const char* name, uint8_t useCache, uint8_t allow3DS, PreparedModelLoad* prepared,
                          Model_** out) {
    const HRESULT hr = LoadTopLevel(name, useCache, allow3DS, 0, out, 0, 0, prepared);
    // Cleared whatever the outcome, so a prepared load serves a single call.
    if (prepared)
        prepared->Clear();
    return hr;
}

// The plain form: construction flag 0, with detail levels and alternatives both loaded.
HRESULT LoadModel(const char* name, uint8_t useCache, uint8_t allow3DS, Model_** out) {
    return LoadModelEx(name, useCache, allow3DS, 0, out, 0, 0);
}

} // namespace ZTX
