// Edge choice of the line display modes on small meshes whose adjacency the test computes from shared
// vertex indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/scene/draw/edge_lists.h"

using namespace ZTX;

namespace {

struct Mesh {
    std::vector<float> positions; // three a vertex
    std::vector<uint16_t> indices;
    std::vector<uint32_t> adjacency;

    // Neighbours across edges that two faces share by vertex indices.
    void ComputeAdjacency() {
        const uint32_t faces = uint32_t(indices.size() / 3);
        adjacency.assign(indices.size(), kNoEdgeNeighbour);
        std::map<std::pair<uint16_t, uint16_t>, uint32_t> open;
        for (uint32_t f = 0; f < faces; ++f)
            for (uint32_t e = 0; e < 3; ++e) {
                uint16_t a = indices[3 * f + e], b = indices[3 * f + (e + 1) % 3];
                const auto key = std::minmax(a, b);
                auto it = open.find(key);
                if (it == open.end()) {
                    open[key] = 3 * f + e;
                } else {
                    adjacency[3 * f + e] = it->second / 3;
                    adjacency[it->second] = f;
                    open.erase(it);
                }
            }
    }
    EdgeMeshView View() const {
        EdgeMeshView v;
        v.vertices = reinterpret_cast<const uint8_t*>(positions.data());
        v.vertexStride = 12;
        v.vertexCount = uint32_t(positions.size() / 3);
        v.indices = indices.data();
        v.adjacency = adjacency.data();
        v.faceCount = uint32_t(indices.size() / 3);
        return v;
    }
};

// The unit square in z = 0 facing +z, as two triangles sharing the diagonal 0-2.
Mesh Quad() {
    Mesh m;
    m.positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.ComputeAdjacency();
    return m;
}

// A closed cube of side 2 around the origin, faces wound counter-clockwise seen from outside.
Mesh Cube() {
    Mesh m;
    for (int i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
            m.positions.push_back((i >> axis) & 1 ? 1.0f : -1.0f);
    const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
        for (uint16_t i : {q[0], q[1], q[2], q[0], q[2], q[3]})
            m.indices.push_back(i);
    m.ComputeAdjacency();
    return m;
}

EdgeEye Eye(float x, float y, float z) {
    return EdgeEye{{x, y, z}, {0, 0, 0}, false};
}

// The edges of a line list as sorted vertex pairs.
std::set<std::pair<uint16_t, uint16_t>> EdgeSet(const std::vector<uint16_t>& pairs) {
    std::set<std::pair<uint16_t, uint16_t>> s;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        s.insert(std::minmax(pairs[i], pairs[i + 1]));
    return s;
}

std::vector<uint16_t> Wire(const Mesh& m, uint32_t first, uint32_t count, const EdgeEye& eye, bool twoSided) {
    const EdgeMeshView v = m.View();
    std::vector<uint16_t> pairs;
    SelectSilhouetteEdges(v, first, ComputeFacing(v, first, count, eye), twoSided, true, &pairs);
    return pairs;
}

} // namespace

TEST(EdgeLists, WireFrameBordersAndSilhouettes) {
    using Edges = std::set<std::pair<uint16_t, uint16_t>>;
    const Edges square{{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    const struct {
        const char* name;
        Mesh mesh;
        EdgeEye eye;
        bool twoSided;
        size_t count;
        Edges edges;
    } cases[] = {
        // The diagonal is shared by faces that look the same way: no silhouette.
        {"quad from the front", Quad(), Eye(0.3f, 0.2f, 5), false, 4, square},
        {"quad from behind", Quad(), Eye(0.3f, 0.2f, -5), false, 0, {}},
        {"two-sided quad from behind", Quad(), Eye(0.3f, 0.2f, -5), true, 4, square},
        // Along the diagonal through corner 7 (1, 1, 1): the hexagon around it and the opposite corner 0.
        {"cube along a diagonal",
         Cube(),
         Eye(6, 6, 6),
         false,
         6,
         {{1, 3}, {2, 3}, {2, 6}, {4, 6}, {4, 5}, {1, 5}}},
        {"cube along a diagonal, orthographic",
         Cube(),
         EdgeEye{{6, 6, 6}, {0, 0, 0}, true},
         false,
         6,
         {{1, 3}, {2, 3}, {2, 6}, {4, 6}, {4, 5}, {1, 5}}},
    };
    for (const auto& c : cases) {
        const std::vector<uint16_t> pairs =
            Wire(c.mesh, 0, uint32_t(c.mesh.indices.size() / 3), c.eye, c.twoSided);
        EXPECT_EQ(pairs.size(), 2 * c.count) << c.name; // each edge once
        EXPECT_EQ(EdgeSet(pairs), c.edges) << c.name;
    }
}

// The quad's two faces as two subsets: each emits the shared diagonal, since its neighbour lies outside
// its range; in the face-edge lists each face has it in its record.
TEST(EdgeLists, EdgeSharedBetweenSubsets) {
    const Mesh m = Quad();
    const EdgeMeshView v = m.View();
    const EdgeEye eye = Eye(0.3f, 0.2f, 5);
    EXPECT_EQ(EdgeSet(Wire(m, 0, 1, eye, false)),
              (std::set<std::pair<uint16_t, uint16_t>>{{0, 1}, {1, 2}, {0, 2}}));
    EXPECT_EQ(EdgeSet(Wire(m, 1, 1, eye, false)),
              (std::set<std::pair<uint16_t, uint16_t>>{{0, 2}, {2, 3}, {0, 3}}));
    for (uint32_t first : {0u, 1u}) {
        std::vector<uint16_t> records;
        std::vector<uint8_t> counts;
        SelectFaceEdges(v, first, ComputeFacing(v, first, 1, eye), false, true, &records, &counts);
        EXPECT_EQ(counts, std::vector<uint8_t>{3}) << first;
        const uint16_t* f = m.indices.data() + 3 * first;
        EXPECT_EQ(records, (std::vector<uint16_t>{f[0], f[1], f[2], f[0]})) << first;
    }
    // In one subset each face has only its two border edges: the strip starts where they lead.
    std::vector<uint16_t> records;
    std::vector<uint8_t> counts;
    SelectFaceEdges(v, 0, ComputeFacing(v, 0, 2, eye), false, true, &records, &counts);
    EXPECT_EQ(counts, (std::vector<uint8_t>{2, 2}));
    EXPECT_EQ(records, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 2}));
}

// The record's start corner for every set of selected edges: the selected edges lead the line strip.
TEST(EdgeLists, FaceRecordsStartWhereTheirEdgesLead) {
    // Face 0 (corners 0, 1, 2) with front-facing neighbours 1, 2, 3 that can stand in on any edge.
    Mesh m;
    m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, -1, 1, 0, 1, -1, 0};
    m.indices = {0, 1, 2, 0, 5, 1, 1, 3, 2, 2, 4, 0};
    const EdgeMeshView base = m.View();
    const std::vector<float> facing = ComputeFacing(base, 0, 4, Eye(0, 0, 5));
    const uint32_t neighbour[3] = {1, 2, 3};
    for (unsigned bits = 1; bits < 8; ++bits) {
        // A border where the bit is set, a neighbour that looks the same way elsewhere.
        m.adjacency.assign(12, kNoEdgeNeighbour);
        for (unsigned e = 0; e < 3; ++e)
            m.adjacency[e] = bits & (1u << e) ? kNoEdgeNeighbour : neighbour[e];
        const EdgeMeshView v = m.View();
        std::vector<uint16_t> records;
        std::vector<uint8_t> counts;
        SelectFaceEdges(v, 0, facing, false, true, &records, &counts);
        ASSERT_GE(records.size(), 4u);
        static const unsigned start[8] = {0, 0, 1, 0, 2, 2, 1, 0};
        const uint16_t s = uint16_t(start[bits]);
        EXPECT_EQ(std::vector<uint16_t>(records.begin(), records.begin() + 4),
                  (std::vector<uint16_t>{s, uint16_t((s + 1) % 3), uint16_t((s + 2) % 3), s}))
            << bits;
        EXPECT_EQ(counts[0], uint8_t(__builtin_popcount(bits))) << bits;
    }
}

// Ranges and corners outside the bucket add nothing and read nothing past it.
TEST(EdgeLists, RangesAndCornersOutsideTheBucket) {
    Mesh m = Quad();
    EXPECT_TRUE(ComputeFacing(m.View(), 2, 5, Eye(0, 0, 5)).empty());
    EXPECT_EQ(ComputeFacing(m.View(), 1, 5, Eye(0, 0, 5)).size(), 1u);
    m.indices[4] = 9; // face 1 names a vertex the bucket does not have
    const EdgeMeshView v = m.View();
    const EdgeEye eye = Eye(0.3f, 0.2f, 5);
    // Face 0 keeps its edges; the damaged face counts as edge-on, so the edge to it shows.
    EXPECT_EQ(EdgeSet(Wire(m, 0, 2, eye, false)),
              (std::set<std::pair<uint16_t, uint16_t>>{{0, 1}, {1, 2}, {0, 2}}));
    std::vector<uint16_t> records;
    std::vector<uint8_t> counts;
    SelectFaceEdges(v, 0, ComputeFacing(v, 0, 2, eye), false, true, &records, &counts);
    EXPECT_EQ(counts.size(), 1u);
}

// Records near each other go to different batches, records apart share one; records wholly off the screen
// come together, records without a place alone.
TEST(EdgeLists, FaceRecordBatchesKeepRecordsApart) {
    const std::vector<EdgeRecordBox> boxes = {
        {0, 0, 10, 10, true},   {5, 5, 20, 12, true},  {40, 40, 50, 50, true}, {0, 0, 3, 3, false},
        {-30, 0, -20, 5, true}, {11, 0, 14, 30, true}, {12, 40, 16, 44, true}, {500, 500, 510, 510, true},
    };
    EXPECT_EQ(BatchFaceEdgeRecords(boxes, 160, 120),
              (std::vector<std::vector<uint32_t>>{{0, 2, 6}, {1}, {5}, {4, 7}, {3}}));
    // Without a screen every record goes alone.
    EXPECT_EQ(BatchFaceEdgeRecords({{0, 0, 1, 1, true}, {4, 4, 5, 5, true}}, 0, 0),
              (std::vector<std::vector<uint32_t>>{{0}, {1}}));
}
