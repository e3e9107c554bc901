#pragma once
// Object_: a placed, reference-counted instance of a model with its world matrix, per-subset material
// overrides, lights on the model's light points and its world bounds.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/core/quil_vector.h"
#include "engine/core/scene_math.h"
#include "engine/scene/object/shadow_bake.h"
#include "engine/scene/scene_records.h"

namespace ZTX {

class Model_;
class Material_;
class Light_;
class Texture_;
class View_;
class BackBufferPart_;
struct RenderParamsStruct_TYP;
struct RenderPassStruct_TYP;

// No subset is left out of the shadow mode's draws.
constexpr uint32_t kNoSkippedSubset = 0xFFFFFFFFu;

// The record shadow baking passes through a frame; billboards face its view in mode 3.
struct LightViewRecordStruct_TYP {
    void* owner;
    View_* view;
};

// What a ray test of an object found.
struct ObjectPickResultStruct_TYP {
    uint8_t hit;
    float distance; // world space, from the eye to the hit point
    int32_t subset; // index of the subset hit
    uint32_t extra; // the subset's word after its material
    float point[3]; // hit point, world space
    int32_t face;   // face index within the subset's bucket mesh
    float u, v;     // point = p0 + u (p1 - p0) + v (p2 - p0)
};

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
    // Holds the texture (a reference added) as the impostor made for the mode word; nothing when it holds that
    // texture for that mode already.
    void SetImpostor(Texture_* texture, int32_t mode);
    // The world box (recomputed when not valid). An object of a model without vertices has the empty box
    // (min 1e10, max -1e10) and no sphere: culling, near and far fitting and picking pass it by.
    void GetBounds(float outMin[3], float outMax[3]);
    // World box, centre and radius from the vertices (posed by the animation when the model has one).
    void ComputeBounds();
    bool HasBounds();
    // The bounding sphere against planes (see SphereAgainstPlanes); an object without bounds: false.
    bool TestPlanes(const std::vector<smath::Plane>& planes, const smath::Mat4* mirror, float* nearOut,
                    float* farOut);
    // Size in pixels on a width x height screen.
    float ProjectedDiameter(uint32_t width, uint32_t height, View_* view);
    // False for models of fewer than 40 faces, which are never replaced.
    bool IsBelowPixelSize(float threshold, uint32_t width, uint32_t height, View_* view);
    // Turns the world matrix toward the view (billboards).
    void FaceView(View_* view);
    // Hands the draw to the model. eye: world space or null; lightView: the mode-3 view record or null.
    HRESULT Draw(BackBufferPart_* part, const float* eye, uint32_t mode, RenderParamsStruct_TYP* params,
                 Light_* light, const RenderPassStruct_TYP* pass, const LightViewRecordStruct_TYP* lightView);
    // Ray test of the model at a point of the window (x, y in -1 to 1, z 0).
    HRESULT Pick(uint8_t farthest, View_* view, uint8_t partProjection, const float* clipPlane,
                 const float point[3], uint8_t skipTransparent, ObjectPickResultStruct_TYP* result);

    int32_t AddRef() { return ++refCount; }
    void Release();

    // Frees the bake record of every subset.
    void FreeShadowBakes();
    // Frees the subset's bake record, when it has one, with its texture and its view's reference.
    void FreeShadowBake(uint32_t subset);

    smath::Mat4* world;
    smath::Mat4* inverse;
    smath::Mat4* base;
    smath::Mat4* drawPrefix;
    Model_* model;
    std::vector<Material_*> overrides;
    std::vector<ShadowBakeStruct_TYP*> shadowBakes; // one entry a subset, owned
    int32_t refCount = 1;
    float determinant = 1.0f;
    // 0 for a singular world matrix (kept, so the object is drawn flattened): inverse is then identity,
    // not an inverse, and hit tests skip the object.
    uint8_t invertible = 1;
    uint8_t visible = 0;
    uint8_t portalMarker = 0;
    std::vector<IquilVector<Light_*>*> lightSets; // not owned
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
    uint8_t boundsEmpty = 0; // no vertex entered the box
    uint8_t drawn = 0;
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
    // The subset that shadow baking bakes for this object: left out of the shadow mode's draws meanwhile.
    uint32_t shadowPassSubset = kNoSkippedSubset;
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
