#pragma once
// The mesh optimisation the engine does itself: faces sorted by attribute id (stable), unreferenced
// vertices dropped, one attribute range per id, the adjacency remapped to the new face order.

#include <cstdint>
#include <vector>

#include "engine/scene/scene_records.h"

namespace ZTX {

constexpr uint32_t kNoAdjacency = 0xFFFFFFFFu;
// Attribute-map entry of an id that has no range.
constexpr uint32_t kNoAttributeRange = 0xFFFFFFFFu;

// One bucket mesh as plain arrays.
struct MeshArrays {
    std::vector<uint8_t> vertices; // vertexCount * stride bytes
    uint32_t stride = kModelVertexSize;
    std::vector<uint16_t> indices;    // three a face
    std::vector<uint32_t> attributes; // one a face
    std::vector<uint32_t> adjacency;  // three a face, or empty

    uint32_t VertexCount() const { return stride ? uint32_t(vertices.size() / stride) : 0; }
    uint32_t FaceCount() const { return uint32_t(attributes.size()); }
};

// Whether the arrays agree: whole vertices, three indices a face, adjacency empty or three a face, and every
// index inside the vertices.
bool MeshArraysAgree(const MeshArrays& mesh);

// Sorts the faces by attribute id keeping their order within an id; with compact, drops the vertices no
// face uses (the others keep their order). Fills one range per id present, ascending; each range's vertex
// start and count cover its indices. False (mesh unchanged) when the arrays do not agree or an index lies
// outside the vertices.
bool SortMeshByAttribute(MeshArrays& mesh, bool compact, std::vector<AttributeRangeStruct_TYP>& ranges);

// Attribute ids of a bucket's faces: firstSubset + i over the faces of subset i (a later subset wins where
// subsets overlap); faces outside every subset get firstSubset + subsetCount, which no subset draws.
std::vector<uint32_t> BucketFaceAttributes(uint32_t faceCount, const SubsetStruct_TYP* subsets,
                                           uint32_t subsetCount, uint32_t firstSubset);

// Takes each subset's first face and face count from the range of its id (none: no faces).
void SubsetsFromRanges(const std::vector<AttributeRangeStruct_TYP>& ranges, SubsetStruct_TYP* subsets,
                       uint32_t subsetCount, uint32_t firstSubset);

// Attribute map of a mesh: for each id below length the index of its range, kNoAttributeRange where the
// id has no range.
std::vector<uint32_t> BuildAttributeMap(const std::vector<AttributeRangeStruct_TYP>& ranges, uint32_t length);

} // namespace ZTX
