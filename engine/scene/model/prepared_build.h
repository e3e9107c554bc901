#pragma once
// The device-free part of a model build from arrays, done ahead on any thread without the engine: the build
// plan and every bucket's arrays through adjacency, normals, cleaning and the attribute sort. The model's
// prepared constructor then only does the device work, with the result the array constructor has.

#include <cstdint>
#include <vector>

#include "engine/scene/model/model_build_plan.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

// A bucket through the device-free steps, with the boxes its mesh gives: of its vertices and, for each
// attribute range, of the range's faces (each from the empty box).
struct PreparedPlanBucket {
    PreparedBucketStruct_TYP bucket;
    float min[3], max[3];
    std::vector<float> rangeBoxes; // six floats a range of bucket.ranges: min, max
};

struct PreparedArrayBuild {
    int32_t planResult = -1; // PlanModelBuild's; the buckets are empty unless 0
    ModelBuildPlan plan;     // the subsets' materials are the input's (set them before the build)
    std::vector<PreparedPlanBucket> buckets; // one a plan bucket
    uint8_t optimise = 0, normalsPresent = 0;
};

// One bucket of a plan through the device-free steps, as the array build does it.
PreparedPlanBucket PrepareBucketOfPlan(const ModelBuildPlan& plan, size_t bucket, bool normalsPresent,
                                       bool optimise);

// The boxes of a prepared bucket from its arrays.
void TakePreparedBoxes(PreparedPlanBucket& prepared);

// Plans the build and prepares its buckets on a few threads (threads 0: the hardware's count).
void PrepareArrayBuild(const ModelBuildInput& in, uint8_t optimise, uint8_t normalsPresent,
                       PreparedArrayBuild& out, unsigned threads = 0);

} // namespace ZTX
