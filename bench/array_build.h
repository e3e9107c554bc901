#pragma once
// The device-free model build: the steps the engine runs for a model on the device (bucket plan, bucket
// arrays, adjacency, normals, attribute sort, vertex-cache order, bounds), on plain arrays.

#include <cstdint>
#include <vector>

#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/model/mesh_steps.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/model/model_build_plan.h"
#include "engine/scene/model/vertex_cache.h"

namespace bench {

using namespace ZTX;

// The device path's steps without the device: the model as its finished bucket arrays.
struct ArrayModel {
    std::vector<SubsetStruct_TYP> subsets;
    std::vector<MeshArrays> buckets; // empty arrays for a bucket without faces
    float min[3], max[3];
};

inline bool BuildArrays(const std::vector<ModelVertexStruct_TYP>& vertices,
                        const std::vector<uint32_t>& faces, const std::vector<SubsetStruct_TYP>& subsets,
                        bool normalsPresent, ArrayModel& out) {
    ModelBuildInput in;
    in.vertices = vertices.data();
    in.vertexCount = uint32_t(vertices.size());
    in.faces = faces.data();
    in.faceCount = uint32_t(faces.size() / 3);
    in.subsets = subsets.data();
    in.subsetCount = uint32_t(subsets.size());
    ModelBuildPlan plan;
    if (PlanModelBuild(in, plan) != 0)
        return false;
    out.subsets = plan.subsets;
    out.buckets.assign(plan.buckets.size(), MeshArrays{});
    EmptyBox(out.min, out.max);
    std::vector<AttributeRangeStruct_TYP> ranges;
    for (size_t i = 0; i < plan.buckets.size(); ++i) {
        const ModelBucketStruct_TYP& b = plan.buckets[i];
        if (b.vertexCount == 0 || b.faceCount == 0)
            continue;
        MeshArrays& a = out.buckets[i];
        a = BucketMeshArrays(b, normalsPresent);
        a.attributes = BucketFaceAttributes(b.faceCount, b.subsets, b.subsetCount, b.firstSubset);
        a.adjacency = PositionAdjacency(a);
        if (!normalsPresent)
            ComputeAngleWeightedNormals(a);
        if (!SortMeshByAttribute(a, true, ranges) || !OrderForVertexCache(a, ranges))
            return false;
        SubsetsFromRanges(ranges, &out.subsets[b.firstSubset], b.subsetCount, b.firstSubset);
        WidenBox(a.vertices.data(), a.VertexCount(), a.stride, out.min, out.max);
        for (uint32_t s = b.firstSubset; s < b.firstSubset + b.subsetCount; ++s) {
            SubsetStruct_TYP& sub = out.subsets[s];
            EmptyBox(sub.min, sub.max);
            WidenBoxByFaces(a.vertices.data(), a.VertexCount(), a.stride, a.indices.data(), sub.firstFace,
                            sub.faceCount, sub.min, sub.max);
        }
    }
    return true;
}

} // namespace bench
