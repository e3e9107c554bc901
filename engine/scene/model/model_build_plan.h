#pragma once
// The device-free steps of building a model from arrays: line clamping and packing, light points, and the
// split of large models into 16-bit mesh buckets (vertex renumbering per subset, subset pieces, bucket
// grouping). The device code fills one mesh per bucket from the plan.

#include <cstdint>
#include <vector>

#include "engine/scene/scene_records.h"

namespace ZTX {

#pragma pack(push, 1)
// Working record of one bucket; pointers refer into the plan's arrays.
struct ModelBucketStruct_TYP {
    uint32_t lowVertex, highVertex;
    uint32_t lowSubset, highSubset;
    uint32_t lowFace, highFace;
    const ModelVertexStruct_TYP* vertices;
    uint32_t vertexCount;
    const uint32_t* faces; // three vertex indices a face, model-wide
    uint32_t faceCount;
    uint32_t firstVertexIndex; // subtracted from every index of the bucket
    uint32_t firstSubset;
    uint32_t subsetCount;
    SubsetStruct_TYP* subsets;
};
#pragma pack(pop)

struct ModelBuildInput {
    const ModelVertexStruct_TYP* vertices = nullptr;
    uint32_t vertexCount = 0;
    // Instead of vertices: vertexCount vertices of vertexStride bytes (at least 20) each, beginning with the
    // position and u, v of a ModelVertexStruct_TYP; what a shorter vertex lacks (the normal) is zero. A
    // reader's own vertex array then needs no copy in the model's vertex format.
    const uint8_t* vertexBytes = nullptr;
    uint32_t vertexStride = 0;
    const uint32_t* faces = nullptr; // three vertex indices a face
    uint32_t faceCount = 0;
    const ModelVertexStruct_TYP* lineVertices = nullptr; // two a segment
    uint32_t lineVertexCount = 0;
    const SubsetStruct_TYP* subsets = nullptr;
    uint32_t subsetCount = 0;
    const LightPointInputStruct_TYP* lightPoints = nullptr;
    uint32_t lightPointCount = 0;
    uint32_t vertexLimit = kBucketVertexLimit; // lower only in tests
    uint32_t faceLimit = kBucketFaceLimit;
};

struct ModelBuildPlan {
    std::vector<ModelVertexStruct_TYP> vertices; // working vertices (renumbered when split)
    std::vector<uint32_t> faces;                 // working faces
    std::vector<SubsetStruct_TYP> subsets;       // the model's subsets after splitting
    // For each subset, the input subset it came from; a piece after the first of its subset needs its own
    // material reference.
    std::vector<uint32_t> subsetSource;
    std::vector<ModelBucketStruct_TYP> buckets;
    std::vector<DeviceVertexStruct_TYP> lineVertices; // packed in subset order
    std::vector<uint32_t> subsetFirstLines;           // per subset; empty without lines
    std::vector<LightPointStruct_TYP> lightPoints;
    bool split = false; // the model went through the bucket split
};

// Builds the plan. Fails (E_FAIL) on a face index outside the vertices, a face that alone spans more than
// the vertex limit, or sizes that do not fit. Subsets are clamped to the faces they can hold.
int32_t PlanModelBuild(const ModelBuildInput& in, ModelBuildPlan& plan);

// Normal of a line segment's two vertices: the perpendicular that leans towards +z; (1, 1, 0) for a
// vertical segment.
void LineNormal(const float a[3], const float b[3], float out[3]);

} // namespace ZTX
