#pragma once
// Model_: the engine's mesh resource. Subsets (runs of triangles with one material), optional line
// segments, light points, data chunks, a string list and an optional animation, kept on the devices as
// 16-bit D3DX mesh buckets.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9mesh.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/loaded_part.h"
#include "engine/render/device/device_data.h"
#include "engine/scene/model/model_build_plan.h"
#include "engine/scene/model/model_records.h"
#include "engine/scene/scene_records.h"

namespace vi::geometry {
struct GeometryContainer;
}
namespace vi::xfile {
struct XMesh;
}

namespace ZTX {

class Animation_;
struct PreparedGeometryStruct_TYP;
struct PreparedArrayBuild;
struct PreparedBucketStruct_TYP;
struct PreparedSmoothingStruct_TYP;
struct GatheredModelStruct_TYP;
struct PreparedPlanBucket;
class Object_;
class Light_;
class View_;
class BackBufferPart_;
struct RenderParamsStruct_TYP;
struct RenderPassStruct_TYP;
struct ObjectPickResultStruct_TYP;
class ZMXMesh_;
class DeviceSpecificModelData_;
struct LoadedItemStruct_TYP;

#pragma pack(push, 1)
// One deformation variant: the objects that show it, its list and its boxes.
struct VariantGroupStruct_TYP {
    std::vector<Object_*>* objects;
    std::vector<DeformationStruct_TYP>* deformations;
    std::vector<float>* subsetBoxes; // six floats a subset: min, max
    float min[3], max[3];
};
struct ModelSizeEntryStruct_TYP {
    class Model_* model; // counted reference
    float sizeThreshold;
};
struct ModelVariantEntryStruct_TYP {
    class Model_* model; // counted reference
    uint32_t mask;
};
#pragma pack(pop)

class Model_ : public LoadedPart_, public DeviceSpecificDataHandler_ {
  public:
    // From arrays. result: E_FAIL until the build succeeded, then 0.
    Model_(const ModelVertexStruct_TYP* vertices, uint32_t vertexCount, const uint32_t* faces,
           uint32_t faceCount, const ModelVertexStruct_TYP* lineVertices, uint32_t lineVertexCount,
           const SubsetStruct_TYP* subsets, uint32_t subsetCount, Animation_* animation,
           LoadedItemStruct_TYP* item, HRESULT* result, uint8_t halfTurn, uint32_t lightPointCount,
           const LightPointInputStruct_TYP* lightPoints, uint8_t optimise, uint8_t normalsPresent);
    // From the array build's input (which may give the vertices as bytes): the array constructor's model.
    Model_(const ModelBuildInput& in, Animation_* animation, LoadedItemStruct_TYP* item, HRESULT* result,
           uint8_t halfTurn, uint8_t optimise, uint8_t normalsPresent);
    // From a build prepared ahead (PrepareArrayBuild), whose buckets it takes; the plan's subsets carry the
    // materials. The same model and result as the array constructor on the arrays it was prepared from;
    // finish, when given, runs on the model before it is attached to the item, and the load hook hears of a
    // failed build only with hookFailedBuild (as a format's own constructor does it).
    Model_(PreparedArrayBuild& prepared, Animation_* animation, LoadedItemStruct_TYP* item, HRESULT* result,
           uint8_t halfTurn, const std::function<void(Model_&)>& finish = {}, bool hookFailedBuild = true);
    // From geometry container bytes (mesh streams up to maxVersion); smoothed by the container's crease
    // angle unless skipSmoothing. result: the reader's error, E_FAIL for a mesh that cannot be made, else 0.
    Model_(uint8_t skipSmoothing, uint32_t maxVersion, const void* bytes, uint32_t size,
           Animation_* animation, LoadedItemStruct_TYP* item, HRESULT* result);
    // From an already decoded geometry container, with its parts prepared ahead when given (the build
    // takes what it uses of them).
    Model_(uint8_t skipSmoothing, const vi::geometry::GeometryContainer& container, Animation_* animation,
           LoadedItemStruct_TYP* item, HRESULT* result, PreparedGeometryStruct_TYP* prepared = nullptr);
    // From a DirectX .x file in memory.
    Model_(const void* bytes, uint32_t size, LoadedItemStruct_TYP* item, HRESULT* result);
    ~Model_() override;

    // Both bases: keep only the primary device's copy.
    void ReleaseSecondaryDeviceData() override;
    DeviceSpecificDataContainer_* CreateDeviceSpecificData(IDirect3DDevice9* device) override;
    // A new device copy shows the variant of the current object (the object being drawn), if any.
    void PrepareNewDeviceData(DeviceSpecificDataContainer_* copy) override;

    HRESULT SetChunk(const ModelChunkStruct_TYP* chunk) { return chunks.Set(chunk); }
    HRESULT SetName(const char* name);
    HRESULT SetSubsetReflection(uint32_t index, uint32_t classWord, const SubsetReflectionStruct_TYP* record);
    void SetAnimation(Animation_* animation);
    // Subset materials. A change is merged into a private copy of the subset's material; a subset
    // without material takes the change itself. E_FAIL for an index not below the subset count.
    HRESULT SetSubsetMaterial(Material_* change, uint32_t index);
    // The subset's material with one reference added, or null.
    Material_* GetSubsetMaterial(uint32_t index) const;
    // The material slots the subsets answer to: the subset count, or one past the highest slot a subset
    // carries (a split model may have dropped empty subsets, so its slots can lie past its subsets).
    uint32_t SlotCount() const;
    // Change k goes to every subset whose material slot is k (subset k when nothing was split), for slots
    // below count.
    HRESULT SetSubsetMaterials(Material_* const* changes, uint32_t count);
    // Splits vertices by crease angle and rebuilds the model in place (only the in-place form exists: out
    // must be null). False: nothing was smoothed; the model keeps its meshes unless Built() turns false
    // (a rebuild that failed twice).
    bool SmoothNormals(float angle, Model_** out);

    // Variant choice before an object is drawn, picked or bounded; forgetting an object at its end.
    void SelectVariant(Object_* object);
    void RemoveObjectFromVariants(Object_* object);
    void ComputeVariantBounds();

    // Draws the object with this model on the part's device; eye in model space or null. 0.
    HRESULT DrawObject(BackBufferPart_* part, Object_* object, const float* eye, uint32_t mode,
                       RenderParamsStruct_TYP* params, Light_* light, const RenderPassStruct_TYP* pass);
    // The three 40-byte vertices of a face of a subset's bucket mesh, from the current variant's vertex
    // buffer when asked. 0, or E_FAIL when the subset, its mesh or the face is missing.
    HRESULT GetFaceVertices(uint32_t subsetIndex, uint32_t faceIndex, uint8_t currentVariant,
                            uint8_t out[3 * 40]);
    // Ray test of the current object (see Object_::Pick).
    HRESULT Pick(uint8_t farthest, View_* view, uint8_t partProjection, const float* clipPlane,
                 const float point[3], uint8_t skipTransparent, ObjectPickResultStruct_TYP* result);

    // The primary copy's bucket meshes (empty without a primary copy).
    DeviceSpecificModelData_* PrimaryModelData() const;
    const std::vector<ZMXMesh_*>* PrimaryMeshes() const;
    bool Built() const { return built; }

    // Subsets.
    SubsetStruct_TYP* subsets = nullptr;
    uint32_t subsetCount = 0;
    ModelStringList strings;
    ModelChunkList chunks;
    uint32_t lightPointCount = 0;
    LightPointStruct_TYP* lightPoints = nullptr;
    void* headList = nullptr;
    std::vector<void*> materialLayers; // stays empty
    std::vector<VariantGroupStruct_TYP> variantGroups;
    std::vector<ModelSizeEntryStruct_TYP> sizeList;
    std::vector<ModelVariantEntryStruct_TYP> variantList;
    std::vector<void*> bufferList; // stays empty
    Object_* currentObject = nullptr;
    uint32_t currentFrameIndex = 0;
    uint32_t vertexSize = 0;
    uint8_t containerByte = 0;
    ID3DXBuffer** adjacency = nullptr; // one per bucket
    uint32_t vertexFormat = 0;
    uint8_t halfTurn = 0;
    uint8_t containerFlags[4] = {};
    float containerFloat = 0.0f;
    char* name = nullptr;
    uint32_t bucketCount = 0;
    float detailFraction = 1.0f;
    float min[3] = {}, max[3] = {};
    float currentMin[3] = {}, currentMax[3] = {};
    float centre[3] = {}, currentCentre[3] = {};
    float radius = 0.0f;
    float eye[3] = {};
    uint8_t unclipped = 0;
    uint8_t unpickable = 0;
    std::vector<Object_*> objects;
    Animation_* animation = nullptr;
    uint32_t drawMode = 0;
    void* drawPassContext = nullptr;
    uint32_t objectCount = 0;
    void* drawShadowLight = nullptr;
    uint32_t lineVertexCount = 0;
    uint32_t subsetLineStartCount = 0;
    uint32_t* subsetLineStarts = nullptr;
    uint8_t noInstancing = 0;
    // Every per-device copy of the model's data, the primary one first (kept by the copies themselves).
    std::vector<DeviceSpecificModelData_*> deviceCopies;

  private:
    void Reset();
    void BuildFromContainer(uint8_t skipSmoothing, const vi::geometry::GeometryContainer& container,
                            Animation_* animation, LoadedItemStruct_TYP* item, HRESULT* result,
                            PreparedGeometryStruct_TYP* prepared = nullptr);
    // The container build followed by its crease smoothing, both worked out ahead: the smoothed rebuild
    // made directly, as smoothing the container's meshes would make it.
    void BuildSmoothedContainer(const vi::geometry::GeometryContainer& container,
                                PreparedSmoothingStruct_TYP& smoothing, Animation_* animation,
                                HRESULT* result);
    // After the smoothing rebuild (smoothed: it succeeded): a failed one gives way to the unsplit arrays
    // with their normals; the pieces keep the slots of the gathered subsets, whose material references go.
    void EndSmoothingRebuild(const GatheredModelStruct_TYP& gathered, bool smoothed);
    // The container's light points.
    void TakeContainerLightPoints(const vi::geometry::GeometryContainer& container);
    // The .x model from the reader's mesh: one subset a material record, through the array build.
    // Takes the mesh's vertex and index arrays (they are freed once copied).
    void BuildFromXMesh(vi::xfile::XMesh& mesh, HRESULT* result);
    // The build from arrays, shared with the smoothing rebuild.
    void BuildFromArrays(const ModelVertexStruct_TYP* vertices, uint32_t vertexCount, const uint32_t* faces,
                         uint32_t faceCount, const ModelVertexStruct_TYP* lineVertices,
                         uint32_t lineVertexCount, const SubsetStruct_TYP* subsets, uint32_t subsetCount,
                         Animation_* animation, HRESULT* result, uint8_t halfTurn, uint32_t lightPointCount,
                         const LightPointInputStruct_TYP* lightPoints, uint8_t optimise,
                         uint8_t normalsPresent);
    void BuildFromInput(const ModelBuildInput& in, Animation_* animation, HRESULT* result, uint8_t halfTurn,
                        uint8_t optimise, uint8_t normalsPresent);
    void BuildFromPrepared(PreparedArrayBuild& prepared, Animation_* animation, HRESULT* result,
                           uint8_t halfTurn);
    // The start every build shares: the result E_FAIL until it succeeds, the vertex format; the device.
    IDirect3DDevice9* BeginBuild(HRESULT* result, uint8_t halfTurn);
    // The device part of a build from its plan: nextBucket hands each bucket's prepared arrays in order.
    void BuildOnDevice(IDirect3DDevice9* device, const ModelBuildPlan& plan,
                       const std::function<PreparedPlanBucket()>& nextBucket, Animation_* animation,
                       HRESULT* result, uint8_t normalsPresent);
    // The boxes of a build's prepared buckets, per bucket and per subset (six floats each: min, max).
    struct BuildBoxes {
        std::vector<float> buckets, subsets;
        std::vector<uint8_t> bucketKnown, subsetKnown;
        bool complete = true; // false: a bucket's mesh does not hold its prepared arrays
        void Take(const PreparedPlanBucket& prepared, const ZMXMesh_& mesh, uint32_t bucket,
                  uint32_t firstSubset, uint32_t subsetCount);
    };
    // ComputeBounds from the prepared boxes and the line vertices the line buffer was filled with.
    void StoreBounds(const BuildBoxes& boxes, const DeviceVertexStruct_TYP* lines);
    // Releases what a build made: subset materials, subsets, meshes, adjacency, per-device copies.
    void ReleaseBuild();
    // A build that ran out of memory: ReleaseBuild, and the model reports E_OUTOFMEMORY.
    void EndBuildOutOfMemory(HRESULT* result);
    // Drops subsets, device data, adjacency and lines; the subsets' material references are left to the
    // caller.
    void DropBuildKeepingMaterials();
    void ComputeBounds();
    void ComputeSubsetBounds(bool current);
    void FreeLineStarts();
    void ReleaseAdjacency(); // the per-bucket adjacency buffers and their array

    bool built = false;
};

} // namespace ZTX
