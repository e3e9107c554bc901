#pragma once
// The arrays of a progressive mesh at one level of detail and the vertex splits that refine it. A split adds
// one position, the vertices at it, moves corners of existing triangles onto those vertices and adds the
// triangles that close the gap; the neighbour indices around it follow. Windows-free.

#include <array>
#include <cstdint>
#include <vector>

namespace ZTX {

constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

#pragma pack(push, 1)
struct PMeshVertexStruct_TYP {
    uint32_t position; // index in the position table
    float normal[3];
    float u, v;
};
static_assert(sizeof(PMeshVertexStruct_TYP) == 24, "progressive-mesh vertex is 24 bytes");

struct PMeshTriangleStruct_TYP {
    uint32_t corner[3];    // vertex indices
    uint32_t neighbour[3]; // the triangle across edge (corner k, corner k + 1), kNoNeighbour for none
    uint32_t attribute;
};
static_assert(sizeof(PMeshTriangleStruct_TYP) == 28, "progressive-mesh triangle is seven words");

// Corner `corner` of triangle `triangle` takes vertex `vertex`.
struct PMeshCornerMoveStruct_TYP {
    uint32_t triangle;
    uint32_t corner;
    uint32_t vertex;
};

// One vertex split: its new position is appended to the position table, its vertices (from the pool, first
// and count) to the vertices, its triangles to the triangles; then the corner moves. Vertex and corner
// indices count the arrays as they are after the split's appends. The neighbours of a pool triangle name
// the triangles across its edges that the moved corners do not lead to (a split at the rim moves none);
// the links themselves are found from the shared edges.
struct PMeshSplitStruct_TYP {
    float position[3];
    uint32_t firstVertex, vertexCount;
    uint32_t firstMove, moveCount;
    uint32_t firstTriangle, triangleCount;
};
#pragma pack(pop)

using PMeshPosition = std::array<float, 3>;

// The current arrays of a progressive mesh.
struct PMeshLevel {
    std::vector<PMeshVertexStruct_TYP> vertices;
    std::vector<PMeshTriangleStruct_TYP> triangles;
    std::vector<PMeshPosition> positions;
};

// The split records and the pools they index.
struct PMeshSplits {
    std::vector<PMeshSplitStruct_TYP> records;
    std::vector<PMeshVertexStruct_TYP> vertices;
    std::vector<PMeshCornerMoveStruct_TYP> moves;
    std::vector<PMeshTriangleStruct_TYP> triangles;
};

// Vertices of the mesh with every split applied: the base's and those every split adds (saturating).
uint32_t FullVertexCount(const PMeshLevel& base, const PMeshSplits& splits);

// Sets every triangle's neighbours from the edges it shares with the others (by position). False when a
// corner or position index lies outside the arrays (neighbours are then unchanged).
bool ComputeNeighbours(PMeshLevel& level);

// Applies split `index`. False, with the level unchanged, when the split would pass the vertex capacity or
// one of its indices (pools, triangles, vertices, positions) lies outside what exists after it.
bool ApplyVertexSplit(PMeshLevel& level, const PMeshSplits& splits, uint32_t index, uint32_t vertexCapacity);

} // namespace ZTX
