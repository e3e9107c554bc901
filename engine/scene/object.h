#pragma once
// Object_: a placed, reference-counted instance of a model with its world matrix, per-subset material
// overrides, lights on the model's light points and its world bounds.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"
#include "engine/scene/scene_records.h"

namespace ZTX {

class Model_;
class Material_;
class Light_;
class Texture_;

#pragma pack(push, 1)
// One owned record: seven words, of which words 0, 2, 3, 4 and 5 are heap buffers (malloc) it owns.
struct OwnedRecordStruct_TYP {
    void* words[7];
};
#pragma pack(pop)

class Object_ {
  public:
    // One reference on the model; override, when given, fills every subset's slot (one reference each).
    Object_(Model_* model, const float* matrix, Material_* override);
    virtual ~Object_();
    Object_(const Object_&) = delete;
    Object_& operator=(const Object_&) = delete;

    void SetTransform(const float* matrix);
    // prefix x [half turn] x world.
    void GetDrawMatrix(float out[16]) const;
    bool HasTransparency() const;
    // Merges the changes into a private copy of the subset's override (or of the model's material) and
    // drops the impostor. E_FAIL for an index not below the model's subset count.
    HRESULT SetSubsetMaterial(Material_* changes, uint32_t index);
    // The subset's material with one reference added, or null; fromModel: 1 when the model's is used.
    Material_* GetSubsetMaterial(uint32_t index, uint8_t* fromModel) const;
    // The world box (recomputed when not valid).
    void GetBounds(float outMin[3], float outMax[3]);
    void ComputeBounds();

    int32_t AddRef() { return ++refCount; }
    void Release();

    smath::Mat4* world;
    smath::Mat4* inverse;
    smath::Mat4* base;
    smath::Mat4* drawPrefix;
    Model_* model;
    std::vector<Material_*> overrides;
    std::vector<void*> shadowBakes;
    int32_t refCount = 1;
    float determinant = 1.0f;
    uint8_t visible = 0;
    uint8_t portalMarker = 0;
    std::vector<void*> lightSets;
    uint8_t colorOverrideOn = 0;
    float colorFactors[3] = {1.0f, 1.0f, 1.0f};
    uint8_t alphaOverrideOn = 0;
    float alpha = 1.0f;
    uint32_t frameIndex = 0;
    std::vector<DeformationStruct_TYP> deformations;
    std::vector<Light_*> planarShadowLights;
    std::vector<float> planarShadowPlanes; // four floats a plane
    uint8_t lightPointsOn = 0;
    Light_** lightPointSlots = nullptr;
    void* instanceList = nullptr;
    float boundsMin[3] = {}, boundsMax[3] = {};
    uint8_t boundsValid = 0;
    float boundsCentre[3] = {};
    float boundsRadius = 0.0f;
    float animationTime = 0.0f;
    uint8_t unclipped = 0;
    uint8_t billboard = 0;
    void* ownedBlock = nullptr; // 16-byte aligned
    uint32_t ownedRecordCount = 0;
    OwnedRecordStruct_TYP* ownedRecords = nullptr; // malloc
    Light_* ownerLight = nullptr;
    void* animationClip = nullptr;
    Texture_* impostorTexture = nullptr;
    int32_t impostorMode = -1;
    uint8_t castsNoShadow = 0;
    uint8_t sectionPlaneOn = 0;
    float sectionPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
};

// Engine calls.
HRESULT CreateObject(Model_* model, Object_** out, const float* matrix);
HRESULT ReleaseObject(Object_** object);
HRESULT GetObjectModel(Object_* object, Model_** out);
HRESULT SetObjectLight(Object_* object, uint32_t lightPointIndex, Light_* light);
HRESULT GetObjectBounds(Object_* object, float* outMin, float* outMax);
// Frees the buffers of count records, then the array, and clears *records. 0 for no array and count 0;
// E_FAIL for no array with a count, or an array with count 0 (nothing is freed).
HRESULT FreeOwnedRecordArray(OwnedRecordStruct_TYP** records, uint32_t count);

} // namespace ZTX
