/*
 * Carries the buckets of a model build plan through the steps that need no device and measures the
 * boxes of the result. PrepareArrayBuild makes the plan, then lets worker threads run
 * PrepareBucketOfPlan for the buckets and collects what they return. The boxes are taken last,
 * from the arrays and ranges as PrepareBucket leaves them.
 */
#include "engine/scene/model/prepared_build.h"

#include <algorithm>

#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/model/mesh_steps.h"
#include "formats/common/ordered_work.h"

namespace ZTX {

PreparedPlanBucket PrepareBucketOfPlan(const ModelBuildPlan& plan, size_t bucket, bool normalsPresent,
                                       bool optimise) {
    PreparedPlanBucket prepared;
    EmptyBox(prepared.min, prepared.max);
    PreparedBucketStruct_TYP& p = prepared.bucket;
    const ModelBucketStruct_TYP& b = plan.buckets[bucket];
    // An empty bucket comes back with no arrays and with the boxes as EmptyBox set them, so the
    // result still has an entry for it.
    if (b.vertexCount == 0 || b.faceCount == 0)
        return prepared;
    p.arrays = BucketMeshArrays(b, normalsPresent);
    p.staleVertices = p.staleIndices = p.staleAttributes = true;
    // The plan's subsets are what the model's copy holds until this bucket's ranges come back.
    if (!plan.subsets.empty())
        p.arrays.attributes = BucketFaceAttributes(b.faceCount, plan.subsets.data() + b.firstSubset,
                                                   b.subsetCount, b.firstSubset);
    else
        p.arrays.attributes.assign(b.faceCount, 0);
    PrepareBucket(p, true, !normalsPresent, optimise);
    TakePreparedBoxes(prepared);
    return prepared;
}

void TakePreparedBoxes(PreparedPlanBucket& prepared) {
    // The boxes as the model reads them back from the mesh these arrays fill.
    const PreparedBucketStruct_TYP& p = prepared.bucket;
    const MeshArrays& a = p.arrays;
    EmptyBox(prepared.min, prepared.max);
    WidenBox(a.vertices.data(), a.VertexCount(), a.stride, prepared.min, prepared.max);
    prepared.rangeBoxes.resize(p.ranges.size() * 6);
    const uint32_t faces = a.FaceCount();
    for (size_t r = 0; r < p.ranges.size(); ++r) {
        float* box = &prepared.rangeBoxes[r * 6];
        EmptyBox(box, box + 3);
        // Ranges are clamped to the faces present: start 10 and count 8 in a mesh of 12 faces
        // cover 2 faces, and a start of 20 becomes 12 with none. Clamping the start first keeps
        // faces - first from wrapping.
        const uint32_t first = std::min<uint32_t>(p.ranges[r].faceStart, faces);
        WidenBoxByFaces(a.vertices.data(), a.VertexCount(), a.stride, a.indices.data(), first,
                        std::min<uint32_t>(p.ranges[r].faceCount, faces - first), box, box + 3);
    }
}

void PrepareArrayBuild(const ModelBuildInput& in, uint8_t optimise, uint8_t normalsPresent,
                       PreparedArrayBuild& out, unsigned threads) {
    out = PreparedArrayBuild{};
    out.optimise = optimise;
    out.normalsPresent = normalsPresent;
    out.planResult = PlanModelBuild(in, out.plan);
    if (out.planResult != 0)
        return;
    const size_t count = out.plan.buckets.size();
    // The workers read out.plan by reference, so it must stay unchanged until the last result is
    // taken. Results go to out.buckets, which the workers do not touch.
    vi::fmt::OrderedWork<PreparedPlanBucket> work(count, threads, [&](size_t i) {
        return PrepareBucketOfPlan(out.plan, i, normalsPresent != 0, optimise != 0);
    });
    out.buckets.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.buckets.push_back(work.Take());
}

} // namespace ZTX
