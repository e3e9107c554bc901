#include "engine/scene/model/prepared_build.h"

#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/model/mesh_steps.h"
#include "formats/common/ordered_work.h"

namespace ZTX {

PreparedBucketStruct_TYP PrepareBucketOfPlan(const ModelBuildPlan& plan, size_t bucket, bool normalsPresent,
                                             bool optimise) {
    PreparedBucketStruct_TYP p;
    const ModelBucketStruct_TYP& b = plan.buckets[bucket];
    if (b.vertexCount == 0 || b.faceCount == 0)
        return p;
    p.arrays = BucketMeshArrays(b, normalsPresent);
    p.staleVertices = p.staleIndices = p.staleAttributes = true;
    // The plan's subsets are what the model's copy holds until this bucket's ranges come back.
    if (!plan.subsets.empty())
        p.arrays.attributes = BucketFaceAttributes(b.faceCount, plan.subsets.data() + b.firstSubset,
                                                   b.subsetCount, b.firstSubset);
    else
        p.arrays.attributes.assign(b.faceCount, 0);
    PrepareBucket(p, true, !normalsPresent, optimise);
    return p;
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
    vi::fmt::OrderedWork<PreparedBucketStruct_TYP> work(count, threads, [&](size_t i) {
        return PrepareBucketOfPlan(out.plan, i, normalsPresent != 0, optimise != 0);
    });
    out.buckets.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.buckets.push_back(work.Take());
}

} // namespace ZTX
