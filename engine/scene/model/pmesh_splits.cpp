/*
 * Refines a progressive mesh one vertex split at a time and keeps its triangle neighbours in step.
 * A split is first checked whole against the pools and the sizes the level will have, then its
 * data is appended, and then its corner moves are made. Relinking is confined to the triangles
 * around the split and matches shared edges by position. It reads corners without bounds checks,
 * so a level needs a successful ComputeNeighbours before its first split.
 */
#include "engine/scene/model/pmesh_splits.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ZTX {

namespace {

// Packs a directed edge into one key: 3 to 7 gives 0x0000000300000007, and 7 to 3 a different key.
// Direction matters because two triangles wound the same way run along their shared edge in
// opposite directions.
uint64_t EdgeKey(uint32_t from, uint32_t to) {
    return (uint64_t(from) << 32) | to;
}

// Position of corner k of t; the caller has checked the indices.
uint32_t CornerPosition(const PMeshLevel& level, const PMeshTriangleStruct_TYP& t, int k) {
    return level.vertices[t.corner[k]].position;
}

bool CornersValid(const PMeshLevel& level, const PMeshTriangleStruct_TYP& t) {
    for (uint32_t c : t.corner)
        if (c >= level.vertices.size() || level.vertices[c].position >= level.positions.size())
            return false;
    return true;
}

// Neighbours of the triangles listed, found among them; an old neighbour outside the list that still shares
// the edge stays.
void LinkTriangles(PMeshLevel& level, const std::vector<uint32_t>& listed) {
    std::unordered_map<uint64_t, uint32_t> edges;
    edges.reserve(listed.size() * 3);
    for (uint32_t t : listed)
        for (int k = 0; k < 3; ++k) {
            const PMeshTriangleStruct_TYP& tri = level.triangles[t];
            // emplace keeps the first entry, so when several listed triangles run along an edge in
            // the same direction, the earliest in the list gets the link.
            edges.emplace(EdgeKey(CornerPosition(level, tri, k), CornerPosition(level, tri, (k + 1) % 3)), t);
        }
    const std::unordered_set<uint32_t> inList(listed.begin(), listed.end());
    auto hasEdge = [&level](uint32_t t, uint32_t from, uint32_t to) {
        const PMeshTriangleStruct_TYP& tri = level.triangles[t];
        for (int k = 0; k < 3; ++k)
            if (CornerPosition(level, tri, k) == from && CornerPosition(level, tri, (k + 1) % 3) == to)
                return true;
        return false;
    };
    for (uint32_t t : listed)
        for (int k = 0; k < 3; ++k) {
            PMeshTriangleStruct_TYP& tri = level.triangles[t];
            const uint32_t a = CornerPosition(level, tri, k), b = CornerPosition(level, tri, (k + 1) % 3);
            auto found = edges.find(EdgeKey(b, a));
            // A triangle with two corners at one position can find itself: positions 5, 5, 8 give
            // the edge 5 to 5, which is its own reverse. That hit is not a neighbour.
            if (found != edges.end() && found->second != t) {
                tri.neighbour[k] = found->second;
                continue;
            }
            const uint32_t old = tri.neighbour[k];
            const bool keep = old < level.triangles.size() && !inList.count(old) && hasEdge(old, b, a);
            tri.neighbour[k] = keep ? old : kNoNeighbour;
        }
}

} // namespace

uint32_t FullVertexCount(const PMeshLevel& base, const PMeshSplits& splits) {
    // Summed in 64 bits so that large counts cannot wrap to a small total that would pass a
    // caller's limit.
    uint64_t n = base.vertices.size();
    for (const PMeshSplitStruct_TYP& s : splits.records)
        n += s.vertexCount;
    return uint32_t(std::min<uint64_t>(n, 0xFFFFFFFFu));
}

bool ComputeNeighbours(PMeshLevel& level) {
    for (const PMeshTriangleStruct_TYP& t : level.triangles)
        if (!CornersValid(level, t))
            return false;
    for (PMeshTriangleStruct_TYP& t : level.triangles)
        for (uint32_t& n : t.neighbour)
            n = kNoNeighbour;
    std::vector<uint32_t> all(level.triangles.size());
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    LinkTriangles(level, all);
    return true;
}

bool ApplyVertexSplit(PMeshLevel& level, const PMeshSplits& splits, uint32_t index, uint32_t vertexCapacity) {
    if (index >= splits.records.size())
        return false;
    const PMeshSplitStruct_TYP& s = splits.records[index];
    // The 64-bit parameters keep first + count from wrapping: 0xFFFFFFFF + 2 stays above any pool
    // size instead of becoming 1.
    auto inPool = [](uint64_t first, uint64_t count, size_t size) { return first + count <= size; };
    if (!inPool(s.firstVertex, s.vertexCount, splits.vertices.size()) ||
        !inPool(s.firstMove, s.moveCount, splits.moves.size()) ||
        !inPool(s.firstTriangle, s.triangleCount, splits.triangles.size()))
        return false;
    const uint64_t vertexCount = uint64_t(level.vertices.size()) + s.vertexCount;
    // One more than now, because the split's own position is appended: with 50 positions, a pool
    // vertex may name index 50.
    const uint64_t positionCount = uint64_t(level.positions.size()) + 1;
    const uint64_t oldTriangles = level.triangles.size();
    if (vertexCount > vertexCapacity)
        return false;
    for (uint32_t i = 0; i < s.vertexCount; ++i)
        if (splits.vertices[s.firstVertex + i].position >= positionCount)
            return false;
    for (uint32_t i = 0; i < s.triangleCount; ++i)
        for (uint32_t c : splits.triangles[s.firstTriangle + i].corner)
            if (c >= vertexCount)
                return false;
    for (uint32_t i = 0; i < s.moveCount; ++i) {
        const PMeshCornerMoveStruct_TYP& m = splits.moves[s.firstMove + i];
        // A move may also address a triangle this split adds, hence the bound beyond the old
        // count.
        if (m.triangle >= oldTriangles + s.triangleCount || m.corner >= 3 || m.vertex >= vertexCount)
            return false;
    }

    // The triangles whose edges change, and their neighbours before the split.
    std::vector<uint32_t> touched;
    // Gathered before anything is changed, since the neighbour indices still describe the old
    // edges. The bound on n also drops kNoNeighbour.
    for (uint32_t i = 0; i < s.moveCount; ++i) {
        const uint32_t t = splits.moves[s.firstMove + i].triangle;
        touched.push_back(t);
        if (t < oldTriangles)
            for (uint32_t n : level.triangles[t].neighbour)
                if (n < oldTriangles)
                    touched.push_back(n);
    }
    level.positions.push_back({s.position[0], s.position[1], s.position[2]});
    level.vertices.insert(level.vertices.end(), splits.vertices.begin() + s.firstVertex,
                          splits.vertices.begin() + s.firstVertex + s.vertexCount);
    for (uint32_t i = 0; i < s.triangleCount; ++i) {
        PMeshTriangleStruct_TYP t = splits.triangles[s.firstTriangle + i];
        for (uint32_t& n : t.neighbour) {
            // The pool's neighbour is used just to find which existing triangle needs relinking;
            // the link itself is cleared and comes from the shared edges.
            if (n < oldTriangles)
                touched.push_back(n);
            n = kNoNeighbour;
        }
        level.triangles.push_back(t);
        touched.push_back(uint32_t(oldTriangles + i));
    }
    // Runs after the appends because a move can name a new triangle or a new vertex.
    for (uint32_t i = 0; i < s.moveCount; ++i) {
        const PMeshCornerMoveStruct_TYP& m = splits.moves[s.firstMove + i];
        level.triangles[m.triangle].corner[m.corner] = m.vertex;
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // Only edges at the split position changed, and every triangle on such an edge is touched.
    LinkTriangles(level, touched);
    return true;
}

} // namespace ZTX
