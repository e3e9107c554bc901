#pragma once
// Engine calls on models.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "engine/scene/scene_records.h"

namespace vi::geometry {
struct GeometryContainer;
}

namespace ZTX {

class Model_;
class Object_;
class Material_;
class Animation_;
struct PreparedGeometryStruct_TYP;

// The model's chunk list (owned by the model; null when empty) and its length.
HRESULT GetModelChunks(Model_* model, ModelChunkStruct_TYP** chunks, uint32_t* count);
// Replaces the string list; strings is read up to its closing empty string, at most limit bytes.
HRESULT SetModelStringList(Model_* model, const char* strings, size_t limit = SIZE_MAX);
HRESULT SetModelSubsetReflection(Model_* model, uint32_t subsetIndex, uint32_t classWord,
                                 const SubsetReflectionStruct_TYP* record);
HRESULT SetModelAnimation(Model_* model, Animation_* animation);
// Merges change i into subset i for the subsets below both counts. E_FAIL before engine start;
// E_INVALIDARG for a null model or array or a count of 0.
HRESULT SetModelSubsetMaterials(Model_* model, Material_* const* materials, uint32_t count);
// A model from geometry container bytes (mesh streams up to version 2). E_INVALIDARG for null bytes, size 0
// or a null out (out untouched). Otherwise *out receives the new model even when its build failed, and the
// build's result is returned; E_OUTOFMEMORY (with *out null) when no model could be allocated.
HRESULT CreateModelFromGeometry(const void* bytes, uint32_t size, uint8_t skipSmoothing,
                                Animation_* animation, Model_** out);
// The same for a container decoded beforehand (ReadGeometryContainer with mesh streams up to version 2 gave
// it kGeomOk): the model CreateModelFromGeometry builds from the container's bytes.
HRESULT CreateModelFromDecodedGeometry(const vi::geometry::GeometryContainer& container,
                                       uint8_t skipSmoothing, Animation_* animation, Model_** out);
// The same with the container's parts prepared ahead (PrepareGeometryParts of that container, on any
// thread), which leaves only the device work to this call; the build takes what it uses of them.
HRESULT CreateModelFromPreparedGeometry(const vi::geometry::GeometryContainer& container,
                                        PreparedGeometryStruct_TYP& prepared, uint8_t skipSmoothing,
                                        Animation_* animation, Model_** out);

// Subset materials of models and objects: changes are merged into private copies.
HRESULT GetModelSubsetCount(Model_* model, uint32_t* count);
// E_FAIL for an index not below the subset count.
HRESULT SetModelSubsetMaterial(Model_* model, uint32_t subsetIndex, Material_* material);
// The subset's material with one reference (null when it has none); E_FAIL out of range.
HRESULT GetModelSubsetMaterial(Model_* model, uint32_t subsetIndex, Material_** out);
// Sets the material on every subset of the object whose material slot is `slot`; E_FAIL for a slot not
// below the model's subset count.
HRESULT SetObjectSlotMaterial(Object_* object, uint32_t slot, Material_* material);

} // namespace ZTX
