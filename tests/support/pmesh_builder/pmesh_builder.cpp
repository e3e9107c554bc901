/*
 * Shrinks a triangle mesh by merging positions along its shortest edges and logs each merge so
 * that it can be undone. Collapser keeps the full mesh's ids throughout: triangles, vertices and
 * positions are flagged dead, not erased, and only triangle corners are rewritten.
 * CollapseShortest offers edges to TryCollapse, which either makes and logs one collapse or
 * changes nothing. BuildProgressive repeats this, walks the log backwards to number what each
 * split brings back, writes the split records, and last replays them on a copy of the base to fill
 * in neighbours.
 */
#include "tests/support/pmesh_builder/pmesh_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace pmesh_builder {

using namespace ZTX;

namespace {

// A corner of a triangle that outlives the collapse. The vertex it moves to is not kept, since the
// split record needs only the one to restore.
struct Move {
    uint32_t triangle, corner, from; // from: the vertex the corner had before the collapse
};

// Position b merged into position a.
struct Collapse {
    uint32_t removedPosition;
    std::vector<uint32_t> vertices;               // the vertices at b, gone with it
    std::vector<Move> moves;                      // corners moved from b's vertices to a's
    std::vector<uint32_t> triangles;              // the triangles on the edge, gone
    std::vector<std::array<uint32_t, 3>> corners; // their corners when they went
};

// Refers to the full mesh without copying it, so that mesh must outlive the collapser. After each
// collapse the corners of living triangles name only living vertices.
class Collapser {
  public:
    explicit Collapser(const PMeshLevel& full) : mesh(full) {
        for (const PMeshTriangleStruct_TYP& t : full.triangles)
            corners.push_back({t.corner[0], t.corner[1], t.corner[2]});
        triangleAlive.assign(full.triangles.size(), true);
        vertexAlive.assign(full.vertices.size(), true);
        positionAlive.assign(full.positions.size(), true);
        aliveVertices = uint32_t(full.vertices.size());
    }

    // A vertex keeps its position for good; a corner moves by naming another vertex. The full mesh
    // therefore still gives the right answer after any number of collapses.
    uint32_t Pos(uint32_t vertex) const { return mesh.vertices[vertex].position; }
    bool HasPos(uint32_t t, uint32_t p) const {
        for (uint32_t c : corners[t])
            if (Pos(c) == p)
                return true;
        return false;
    }
    // The positions joined to p by an edge of a living triangle. The set drops repeats and is
    // sorted, which std::set_intersection relies on.
    std::set<uint32_t> Ring(uint32_t p) const {
        std::set<uint32_t> ring;
        for (size_t t = 0; t < corners.size(); ++t)
            if (triangleAlive[t] && HasPos(uint32_t(t), p))
                for (uint32_t c : corners[t])
                    if (Pos(c) != p)
                        ring.insert(Pos(c));
        return ring;
    }

    // Merges b into a when the surface stays whole.
    bool TryCollapse(uint32_t a, uint32_t b) {
        // Everything up to the apply step writes only local data, so each false return leaves the
        // mesh as it was and the next edge can be tried.
        Collapse c;
        c.removedPosition = b;
        std::set<uint32_t> opposite;
        for (size_t t = 0; t < corners.size(); ++t)
            if (triangleAlive[t] && HasPos(uint32_t(t), a) && HasPos(uint32_t(t), b)) {
                c.triangles.push_back(uint32_t(t));
                for (uint32_t v : corners[t])
                    if (Pos(v) != a && Pos(v) != b)
                        opposite.insert(Pos(v));
            }
        // One triangle means a border edge and two an inner edge. None means the edge is gone, and
        // three or more that several sheets meet there.
        if (c.triangles.empty() || c.triangles.size() > 2)
            return false;
        // The link condition: a and b share no neighbour but the edge's opposite corners.
        std::set<uint32_t> shared;
        const std::set<uint32_t> ra = Ring(a), rb = Ring(b);
        std::set_intersection(ra.begin(), ra.end(), rb.begin(), rb.end(),
                              std::inserter(shared, shared.end()));
        // With edge triangles (a, b, c) and (b, a, d) the shared neighbours must be exactly c and
        // d. A further one, e, would have its edges to a and b fall together and pinch the
        // surface.
        if (shared != opposite)
            return false;
        auto removed = [&c](uint32_t t) {
            return std::find(c.triangles.begin(), c.triangles.end(), t) != c.triangles.end();
        };
        // Each vertex at b goes to the vertex at a it shares an edge triangle with, else to any kept one.
        std::vector<std::pair<uint32_t, uint32_t>> target;
        // Answers are remembered per vertex, so all corners that used w move to the same vertex,
        // and the answer stays fixed while corners is being rewritten.
        auto targetOf = [&](uint32_t w) -> uint32_t {
            for (auto& [from, to] : target)
                if (from == w)
                    return to;
            uint32_t to = UINT32_MAX;
            for (uint32_t t : c.triangles)
                if (std::find(corners[t].begin(), corners[t].end(), w) != corners[t].end())
                    for (uint32_t v : corners[t])
                        if (Pos(v) == a)
                            to = v;
            // Reached when w is on no edge triangle, as with a second vertex at b on a seam. The
            // first surviving triangle that touches a supplies the vertex; if there is none,
            // UINT32_MAX stays and the collapse is refused.
            for (size_t t = 0; to == UINT32_MAX && t < corners.size(); ++t)
                if (triangleAlive[t] && !removed(uint32_t(t)))
                    for (uint32_t v : corners[t])
                        if (Pos(v) == a)
                            to = v;
            target.push_back({w, to});
            return to;
        };
        for (size_t t = 0; t < corners.size(); ++t) {
            if (!triangleAlive[t] || removed(uint32_t(t)))
                continue;
            for (uint32_t k = 0; k < 3; ++k)
                if (Pos(corners[t][k]) == b) {
                    const uint32_t to = targetOf(corners[t][k]);
                    if (to == UINT32_MAX)
                        return false;
                    c.moves.push_back({uint32_t(t), k, corners[t][k]});
                }
        }
        // No vertex at a may be left without a triangle.
        std::set<uint32_t> used;
        // Collects the vertices the surviving triangles would use after the moves. A vertex at a
        // that only the edge triangles used would be stranded: the log lists just b's vertices, so
        // no split could bring it back.
        for (size_t t = 0; t < corners.size(); ++t)
            if (triangleAlive[t] && !removed(uint32_t(t)))
                for (uint32_t v : corners[t])
                    used.insert(Pos(v) == b ? targetOf(v) : v);
        for (uint32_t v = 0; v < mesh.vertices.size(); ++v)
            if (vertexAlive[v] && Pos(v) == a && !used.count(v))
                return false;
        // Apply.
        for (uint32_t t : c.triangles) {
            c.corners.push_back(corners[t]);
            triangleAlive[t] = false;
        }
        // Each from was resolved in the checks above, so targetOf only looks up its stored answer
        // here and does not search the half-changed corners.
        for (const Move& m : c.moves)
            corners[m.triangle][m.corner] = targetOf(m.from);
        for (uint32_t v = 0; v < mesh.vertices.size(); ++v)
            if (vertexAlive[v] && Pos(v) == b) {
                vertexAlive[v] = false;
                c.vertices.push_back(v);
                --aliveVertices;
            }
        positionAlive[b] = false;
        collapses.push_back(std::move(c));
        return true;
    }

    bool CollapseShortest() {
        struct Edge {
            float length;
            uint32_t a, b;
        };
        // Rebuilt on every call, because a collapse changes which edges exist. An edge between two
        // consistently wound triangles is listed from both sides, as (a, b) and (b, a), so either
        // end may be the one that goes.
        std::vector<Edge> edges;
        for (size_t t = 0; t < corners.size(); ++t) {
            if (!triangleAlive[t])
                continue;
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = Pos(corners[t][k]), b = Pos(corners[t][(k + 1) % 3]);
                const PMeshPosition &pa = mesh.positions[a], &pb = mesh.positions[b];
                const float dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
                edges.push_back({std::sqrt(dx * dx + dy * dy + dz * dz), a, b});
            }
        }
        // Stable, so edges of equal length keep triangle order and the same mesh gives the same
        // collapses.
        std::stable_sort(edges.begin(), edges.end(),
                         [](const Edge& x, const Edge& y) { return x.length < y.length; });
        for (const Edge& e : edges)
            if (TryCollapse(e.a, e.b))
                return true;
        return false;
    }

    const PMeshLevel& mesh;
    std::vector<std::array<uint32_t, 3>> corners;
    std::vector<bool> triangleAlive, vertexAlive, positionAlive;
    uint32_t aliveVertices;
    std::vector<Collapse> collapses;
};

} // namespace

Built BuildProgressive(const PMeshLevel& full, uint32_t targetVertices) {
    Collapser c(full);
    // One collapse removes all vertices at a position, so the count can pass the target: with 9
    // left, a target of 8 and two vertices at b, it ends at 7.
    while (c.aliveVertices > targetVertices && c.CollapseShortest()) {
    }
    // New numbering: what is left first, in the full mesh's order, then what each split brings back.
    std::vector<uint32_t> posId(full.positions.size()), vertexId(full.vertices.size()),
        triangleId(full.triangles.size());
    Built out;
    for (uint32_t p = 0; p < full.positions.size(); ++p)
        if (c.positionAlive[p]) {
            posId[p] = uint32_t(out.base.positions.size());
            out.base.positions.push_back(full.positions[p]);
        }
    for (uint32_t v = 0; v < full.vertices.size(); ++v)
        if (c.vertexAlive[v]) {
            vertexId[v] = uint32_t(out.base.vertices.size());
            out.base.vertices.push_back(full.vertices[v]);
        }
    uint32_t positions = uint32_t(out.base.positions.size()), vertices = uint32_t(out.base.vertices.size());
    uint32_t triangles = 0;
    for (uint32_t t = 0; t < full.triangles.size(); ++t)
        if (c.triangleAlive[t])
            triangleId[t] = triangles++;
    // The last collapse is undone first, so its items get the lowest ids after the base. With
    // positions 0 to 4, of which 1 and then 3 were removed, the base 0, 2, 4 becomes 0, 1, 2, then
    // 3 stays 3 and 1 becomes 4.
    for (auto it = c.collapses.rbegin(); it != c.collapses.rend(); ++it) {
        posId[it->removedPosition] = positions++;
        for (uint32_t v : it->vertices)
            vertexId[v] = vertices++;
        for (uint32_t t : it->triangles)
            triangleId[t] = triangles++;
    }
    auto vertexOut = [&](uint32_t v) {
        PMeshVertexStruct_TYP x = full.vertices[v];
        x.position = posId[x.position];
        return x;
    };
    for (PMeshVertexStruct_TYP& v : out.base.vertices)
        v.position = posId[v.position];
    // Same order as the loop that gave out triangleId, so each id equals the triangle's index in
    // the base. Corners come from the collapsed state, attributes from the full mesh, as collapses
    // leave them alone.
    for (uint32_t t = 0; t < full.triangles.size(); ++t)
        if (c.triangleAlive[t]) {
            PMeshTriangleStruct_TYP x{};
            for (int k = 0; k < 3; ++k)
                x.corner[k] = vertexId[c.corners[t][k]];
            x.attribute = full.triangles[t].attribute;
            out.base.triangles.push_back(x);
        }
    for (auto it = c.collapses.rbegin(); it != c.collapses.rend(); ++it) {
        PMeshSplitStruct_TYP s{};
        const PMeshPosition& p = full.positions[it->removedPosition];
        s.position[0] = p[0];
        s.position[1] = p[1];
        s.position[2] = p[2];
        s.firstVertex = uint32_t(out.splits.vertices.size());
        s.vertexCount = uint32_t(it->vertices.size());
        for (uint32_t v : it->vertices)
            out.splits.vertices.push_back(vertexOut(v));
        s.firstTriangle = uint32_t(out.splits.triangles.size());
        s.triangleCount = uint32_t(it->triangles.size());
        for (size_t i = 0; i < it->triangles.size(); ++i) {
            PMeshTriangleStruct_TYP x{{}, {kNoNeighbour, kNoNeighbour, kNoNeighbour}, 0};
            // These corners were saved when the triangle went, so they name vertices alive at that
            // moment: ones in the base, from earlier splits, or from this split.
            for (int k = 0; k < 3; ++k)
                x.corner[k] = vertexId[it->corners[i][k]];
            x.attribute = full.triangles[it->triangles[i]].attribute;
            out.splits.triangles.push_back(x);
        }
        s.firstMove = uint32_t(out.splits.moves.size());
        s.moveCount = uint32_t(it->moves.size());
        // Lists the corners to hand back to the restored vertices, all in the new numbering.
        for (const Move& m : it->moves)
            out.splits.moves.push_back({triangleId[m.triangle], m.corner, vertexId[m.from]});
        out.splits.records.push_back(s);
    }
    // The triangles across the edges of each split's triangles, from the links of the level it makes.
    PMeshLevel level = out.base;
    for (uint32_t i = 0; i < out.splits.records.size(); ++i) {
        const PMeshSplitStruct_TYP& s = out.splits.records[i];
        // If a split cannot be applied or linked, its triangles and those of later splits keep the
        // kNoNeighbour they were written with.
        if (!ApplyVertexSplit(level, out.splits, i, UINT32_MAX) || !ComputeNeighbours(level))
            break;
        const uint32_t first = uint32_t(level.triangles.size()) - s.triangleCount;
        for (uint32_t k = 0; k < s.triangleCount; ++k)
            for (int e = 0; e < 3; ++e) {
                const uint32_t n = level.triangles[first + k].neighbour[e];
                // The split's own triangles sit at the end of the level, from first on. With 10
                // triangles and 2 of them new, first is 8: neighbour 5 is kept, while 9, the other
                // new triangle across the restored edge, is recorded as kNoNeighbour.
                out.splits.triangles[s.firstTriangle + k].neighbour[e] = n < first ? n : kNoNeighbour;
            }
    }
    return out;
}

} // namespace pmesh_builder
