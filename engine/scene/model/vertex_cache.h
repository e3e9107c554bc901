#pragma once
// Vertex-cache ordering of a sorted bucket mesh: within each attribute range the faces are reordered for a
// small FIFO vertex cache, then the vertices are renumbered in order of first use, so that the indices a
// draw reads close together stay close together. Linear in faces and vertices; integer-only, so the same
// arrays always give the same result.

#include <cstdint>
#include <vector>

#include "engine/scene/model/attribute_sort.h"

namespace ZTX {

// The cache size the face order aims at.
constexpr uint32_t kVertexCacheSize = 32;

// Reorders the faces of each range (ranges as SortMeshByAttribute made them: consecutive, covering every
// face) keeping each face's corners in order, renumbers the vertices by first use (vertices no face uses
// follow in their old order), remaps the adjacency and sets each range's vertex start and count again. False
// (mesh unchanged) when the arrays or the ranges do not agree.
bool OrderForVertexCache(MeshArrays& mesh, std::vector<AttributeRangeStruct_TYP>& ranges);

} // namespace ZTX
