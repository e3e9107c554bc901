/*
 * Puts null checks and result codes in front of the methods and constructors of Model_. The
 * setters and the chunk getter call straight through, while the material merge and the three
 * creators run inside GuardedCall. Each creator nulls *out, starts its result at E_FAIL and gives
 * the constructor the address of that result, so the build reports through hr while *out tells
 * whether a model exists at all.
 */
#include "engine/scene/model/model_calls.h"

#include <new>

#include "engine/core/guarded_call.h"
#include "engine/render/render_globals.h"
#include "engine/scene/model/model.h"
#include "formats/geometry/geometry_records.h"

namespace ZTX {

// Whichever argument is missing, *chunks is nulled if it can be written, so the caller is not left
// with an old pointer. On success the pointer leads into the model's own array, so it must not be
// kept across a change of the chunk list.
HRESULT GetModelChunks(Model_* model, ModelChunkStruct_TYP** chunks, uint32_t* count) {
    if (!model || !chunks) {
        if (chunks)
            *chunks = nullptr;
        return E_INVALIDARG;
    }
    if (!count) {
        *chunks = nullptr;
        return E_INVALIDARG;
    }
    *count = model->chunks.Count();
    *chunks = const_cast<ModelChunkStruct_TYP*>(model->chunks.Data());
    return S_OK;
}

HRESULT SetModelStringList(Model_* model, const char* strings, size_t limit) {
    if (!model)
        return E_INVALIDARG;
    model->strings.Set(strings, limit);
    return S_OK;
}

HRESULT SetModelSubsetReflection(Model_* model, uint32_t subsetIndex, uint32_t classWord,
                                 const SubsetReflectionStruct_TYP* record) {
    if (!model)
        return E_INVALIDARG;
    return model->SetSubsetReflection(subsetIndex, classWord, record);
}

HRESULT SetModelAnimation(Model_* model, Animation_* animation) {
    if (!model)
        return E_INVALIDARG;
    // The method's outcome is not looked at: any model that is not null gives S_OK.
    model->SetAnimation(animation);
    return S_OK;
}

HRESULT SetModelSubsetMaterials(Model_* model, Material_* const* materials, uint32_t count) {
    return GuardedCall([&]() -> HRESULT {
        // Tested before the arguments, so a call before engine start gives E_FAIL even when its
        // arguments are bad too.
        if (!StartedRenderContext())
            return E_FAIL;
        if (!model || !materials || count == 0)
            return E_INVALIDARG;
        return model->SetSubsetMaterials(materials, count);
    });
}

HRESULT CreateModelFromGeometry(const void* bytes, uint32_t size, uint8_t skipSmoothing,
                                Animation_* animation, Model_** out) {
    return GuardedCall([&]() -> HRESULT {
        if (!bytes || size == 0 || !out)
            return E_INVALIDARG;
        HRESULT hr = E_FAIL;
        *out = nullptr;
        *out = new (std::nothrow)
            Model_(skipSmoothing, vi::geometry::kMaxMeshStreamVersion, bytes, size, animation, nullptr, &hr);
        // With a null *out the constructor never ran and hr still holds its starting E_FAIL, so
        // the allocation failure needs its own code.
        return *out ? hr : E_OUTOFMEMORY;
    });
}

HRESULT CreateModelFromDecodedGeometry(const vi::geometry::GeometryContainer& container,
                                       uint8_t skipSmoothing, Animation_* animation, Model_** out) {
    return GuardedCall([&]() -> HRESULT {
        if (!out)
            return E_INVALIDARG;
        HRESULT hr = E_FAIL;
        *out = nullptr;
        *out = new (std::nothrow) Model_(skipSmoothing, container, animation, nullptr, &hr);
        return *out ? hr : E_OUTOFMEMORY;
    });
}

HRESULT CreateModelFromPreparedGeometry(const vi::geometry::GeometryContainer& container,
                                        PreparedGeometryStruct_TYP& prepared, uint8_t skipSmoothing,
                                        Animation_* animation, Model_** out) {
    return GuardedCall([&]() -> HRESULT {
        if (!out)
            return E_INVALIDARG;
        HRESULT hr = E_FAIL;
        *out = nullptr;
        *out = new (std::nothrow) Model_(skipSmoothing, container, animation, nullptr, &hr, &prepared);
        return *out ? hr : E_OUTOFMEMORY;
    });
}

} // namespace ZTX
