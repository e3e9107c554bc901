#pragma once
// Device-free steps of making a bucket mesh as plain arrays: its vertices and indices from the build plan,
// face adjacency by coincident positions and vertex normals weighted by corner angle. Vertices start with
// their position (three floats); normals follow at byte 12.

#include <cstdint>
#include <vector>

#include "engine/scene/model/attribute_sort.h"
#include "engine/scene/model/model_build_plan.h"

namespace ZTX {

// A bucket of a build plan as the vertices (format 0x212: the input normal or zero, first texture pair from
// the input, second pair zero) and 16-bit indices of its mesh; no attribute ids yet.
MeshArrays BucketMeshArrays(const ModelBucketStruct_TYP& bucket, bool normalsPresent);

// Three entries a face: across edge j (corners j and j + 1) the face that has the same edge the other way
// round, corners matched by equal positions; kNoAdjacency for none. Each edge and each pair of faces is
// matched at most once, so where more than two faces meet at an edge the earliest free ones pair up; an
// edge whose two corners lie at one position has no neighbour. Needs stride >= 12.
std::vector<uint32_t> PositionAdjacency(const MeshArrays& mesh);

// Replaces every vertex normal by the normalised sum of the unit normals of the faces that use the vertex,
// each weighted by the face's angle at that corner. Vertices of no face, and those whose faces have no
// area, get (0, 0, 0). Needs stride >= 24.
void ComputeAngleWeightedNormals(MeshArrays& mesh);

} // namespace ZTX
