#pragma once
// ModelConstructor_: collects convex polygons and indexed triangles and quads under a current material as
// unindexed triangles, then cuts them by clip planes (capping the cuts), welds equal corners, sorts the faces
// into one subset per material and group, marks flat subsets with their plane and builds a Model_ from the
// arrays. The geometry steps are Windows-free; only CreateModel needs the engine.

#include <cstdint>
#include <vector>

#include "engine/core/result_codes.h"
#include "engine/core/scene_math.h"
#include "engine/scene/scene_records.h"

namespace ZTX {

class Model_;

#pragma pack(push, 1)
// The attributes of one triangle or line segment.
struct FaceAttributeStruct_TYP {
    Material_* material; // one reference per copy in a list
    uint32_t groupId;    // becomes the subset's animation node id
    uint32_t sortWord;   // third key of the weld order
    uint32_t extraWord;
    uint32_t classWord;
    uint8_t mirror;
    uint8_t planar;
    float mirrorPlane[4];
    float plane[4];
};

// Points with a.x + b.y + c.z + d < 0 are cut away.
struct ClipPlaneStruct_TYP {
    float plane[4];
    float capMatrix[16];    // row-major; maps a cap corner's position to its texture coordinates
    Material_* capMaterial; // one reference held by the list; null: the material current when cutting began
    uint32_t capExtraWord;
    uint32_t capClassWord;
};
#pragma pack(pop)

// How the constructor adds and drops material references.
struct MaterialRefOps {
    void (*addRef)(Material_*);
    void (*release)(Material_*);
};

class ModelConstructor_ {
  public:
    using CornerCallback = void (*)(void* user, ModelVertexStruct_TYP* corner, float* uv);

    // With the engine's material references (Windows build).
    ModelConstructor_();
    explicit ModelConstructor_(MaterialRefOps ops);
    virtual ~ModelConstructor_();
    ModelConstructor_(const ModelConstructor_&) = delete;
    ModelConstructor_& operator=(const ModelConstructor_&) = delete;

    // Takes over the caller's reference and releases the previous material.
    void SetMaterial(Material_* material);
    Material_* CurrentMaterial() const { return current.material; }

    // positions: three floats a corner; uv: two floats a corner, or null (u = x, v = 1 - y).
    int32_t AddPolygon(const float* positions, uint32_t count, const float* uv);
    // indices: three (triangles) or four (quads) a face, into positions and uv.
    int32_t AddTriangles(const float* positions, const uint32_t* indices, uint32_t count, const float* uv);
    int32_t AddQuads(const float* positions, const uint32_t* indices, uint32_t count, const float* uv);

    // Builds the model (Windows build). 0 with the model in out; E_FAIL for too little geometry; the model's
    // negative result otherwise. reserved has no effect.
    int32_t CreateModel(Model_** out, uint32_t reserved, uint8_t optimise);

    // The build step: fills the output arrays below.
    void Finish();
    bool CutByPlanes(Material_* defaultCap, const std::vector<ClipPlaneStruct_TYP>& planes);

    // Facilities nothing in the viewer sets.
    smath::Mat4 positionMatrix = smath::Identity();
    uint8_t positionMatrixOn = 0;
    smath::Mat4 textureMatrix = smath::Identity();
    uint8_t textureMatrixOn = 0;
    uint8_t flip = 0;
    CornerCallback cornerCallback = nullptr;
    void* cornerUser = nullptr;
    std::vector<ClipPlaneStruct_TYP> clipPlanes;                 // each cap material holds a reference
    std::vector<std::vector<ClipPlaneStruct_TYP>> clipPlaneSets; // alternatives
    std::vector<ModelVertexStruct_TYP> lines;                    // two entries a segment
    std::vector<FaceAttributeStruct_TYP> lineAttributes;         // one a segment, each with a reference

    // Current attributes; their material is the current material.
    FaceAttributeStruct_TYP current{};

    // Collected triangles: three corners each, one attribute record each.
    std::vector<ModelVertexStruct_TYP> corners;
    std::vector<FaceAttributeStruct_TYP> attributes;
    std::vector<smath::Vec3> groupDirections{smath::Vec3{0, 0, 0}};
    float longestEdge = 0.0f; // squared, of the current group

    // Outputs of Finish.
    std::vector<ModelVertexStruct_TYP> welded;
    std::vector<uint32_t> indices;
    std::vector<SubsetStruct_TYP> subsets; // each material holds a reference
    std::vector<ModelVertexStruct_TYP> lineVertices;

  private:
    ModelVertexStruct_TYP MakeCorner(const float* position, const float* uv) const;
    void TrackEdge(const ModelVertexStruct_TYP& a, const ModelVertexStruct_TYP& b);
    void AppendTriangle(const ModelVertexStruct_TYP& a, const ModelVertexStruct_TYP& b,
                        const ModelVertexStruct_TYP& c, const FaceAttributeStruct_TYP& attr,
                        std::vector<ModelVertexStruct_TYP>& toCorners,
                        std::vector<FaceAttributeStruct_TYP>& toAttributes);
    int32_t AddIndexed(const float* positions, const uint32_t* indices, uint32_t count, const float* uv,
                       uint32_t perFace);
    void Weld();
    void BuildSubsets(const std::vector<uint32_t>& order);
    void MarkFlatSubsets();
    void BuildLines();
    void ReleaseAttributes(std::vector<FaceAttributeStruct_TYP>& list);
    void Ref(Material_* m) const {
        if (m && ops_.addRef)
            ops_.addRef(m);
    }
    void Unref(Material_* m) const {
        if (m && ops_.release)
            ops_.release(m);
    }

    MaterialRefOps ops_{};
};

// The weld order of two corners of a constructor (indices into its corner list): negative, 0 or positive.
int CompareConstructorCorners(const ModelConstructor_& c, uint32_t p, uint32_t q);

} // namespace ZTX
