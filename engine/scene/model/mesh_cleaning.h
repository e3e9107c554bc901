#pragma once
// Splitting of shared vertices that would tie unrelated faces together: faces that lie back to back on the
// same three vertices, and vertices where fans of faces meet that adjacency does not join (bow ties).
// Works on plain index and adjacency arrays; the caller copies the vertices.

#include <cstdint>
#include <vector>

namespace ZTX {

// Vertices a mesh with 16-bit indices can address.
constexpr uint32_t kMaxVertices16 = 0xFFFF;

struct CleanedMeshStruct_TYP {
    // New vertex vertexCount + i is a copy of old vertex copies[i].
    std::vector<uint32_t> copies;
    std::vector<uint32_t> indices;   // three a face, in the old face order
    std::vector<uint32_t> adjacency; // three a face; entries that named no face are kNoAdjacency
};

// Faces with the same three vertices as an earlier face but the other winding become back faces: they all
// move to copies of their vertices, one copy per vertex shared by the back faces. Then at every vertex the
// faces that use it are grouped by the adjacency across their edges at that vertex; the group with the
// earliest face keeps the vertex, each further group gets a copy. Faces with a repeated index take no part.
// Work and memory grow linearly with the faces and vertices. False when an index lies outside the vertices,
// the adjacency is missing or the vertices would exceed maxVertexCount.
bool SplitBackFacingAndBowties(const uint32_t* indices, uint32_t faceCount, uint32_t vertexCount,
                               const uint32_t* adjacency, uint32_t maxVertexCount,
                               CleanedMeshStruct_TYP& out);

} // namespace ZTX
