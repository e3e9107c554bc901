#pragma once
// Crease smoothing worked out ahead of the device, on any thread: a model gathered into model-wide arrays,
// and a decoded container's parts together with the smoothed rebuild that follows them. The device code
// only makes the meshes from what is prepared here.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/model/model_build_plan.h"
#include "engine/scene/model/prepared_build.h"
#include "engine/scene/model/zmx_mesh.h"
#include "engine/scene/scene_records.h"

namespace vi::geometry {
struct GeometryContainer;
}

namespace ZTX {

// A model vertex (position, normal, first texture pair) from the bytes of one device vertex.
ModelVertexStruct_TYP ModelVertexFromDevice(const uint8_t* bytes);

// A built model as model-wide arrays: vertices, faces (three model-wide indices a face), subsets (first
// faces counted over all buckets) and line vertices.
struct GatheredModelStruct_TYP {
    std::vector<ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces;
    std::vector<SubsetStruct_TYP> subsets;
    std::vector<ModelVertexStruct_TYP> lines;
};

// One bucket's contents as its mesh holds them (format 0x212, 16-bit indices).
struct BucketContentsView {
    const uint8_t* vertices = nullptr; // 40 bytes a vertex
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t faceCount = 0;
    bool present = false; // false: the bucket has no mesh
};

// Appends the buckets' vertices and faces and takes the model's subsets onto the gathered faces. False
// when an index lies outside its bucket's vertices.
bool GatherBuckets(const std::vector<BucketContentsView>& buckets, const SubsetStruct_TYP* subsets,
                   uint32_t subsetCount, GatheredModelStruct_TYP& g);

// What a container build takes into its model's subsets from the attribute ranges of part b: bucket,
// faces and the container's subset record of every id below the subset count.
void SubsetsFromPartRanges(const vi::geometry::GeometryContainer& c, uint32_t b,
                           const std::vector<AttributeRangeStruct_TYP>& ranges, SubsetStruct_TYP* subsets,
                           uint32_t subsetCount);

// The crease smoothing of a container model worked out from its prepared parts: the model gathered as
// the container build leaves it and the rebuild from its split arrays.
struct PreparedSmoothingStruct_TYP {
    GatheredModelStruct_TYP unsplit;
    PreparedArrayBuild smoothed; // its buckets are taken by the model build
};

// The parts of a decoded geometry container prepared ahead of the device (on any thread): one entry a
// part, empty where the part is not in a format prepared here or its arrays do not agree; the build makes
// those on the device as before. smoothing: the container's crease smoothing, when every part could be
// prepared and the smoothing would run; the parts are then left empty (the smoothed build needs none of
// them). One model build takes it.
struct PreparedGeometryStruct_TYP {
    std::vector<std::optional<PreparedPlanBucket>> parts; // with the boxes their meshes give
    std::unique_ptr<PreparedSmoothingStruct_TYP> smoothing;
};
// skipSmoothing as the model build will be given it; threads for the parts and buckets of this container
// (0: the hardware's).
PreparedGeometryStruct_TYP PrepareGeometryParts(const vi::geometry::GeometryContainer& container,
                                                uint8_t skipSmoothing = 0, unsigned threads = 0);

} // namespace ZTX
