/*
 * Chooses which triangle edges of a face range to draw, and groups edge records that can share a
 * batch. ComputeFacing gives each face a signed value, and the two selection functions combine it
 * with the adjacency, so they need the same first face that it was computed with. One emits index
 * pairs with a shared edge listed once; the other emits a closed strip per face, where both
 * neighbours may list the edge. BatchFaceEdgeRecords works separately, on screen boxes alone.
 */
#include "engine/scene/draw/edge_lists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZTX {

namespace {

// Faces whose product of facings lies below this look opposite ways, or one of them is edge-on.
constexpr float kSilhouette = 0.0001f;
// A border edge shows while its face is seen from the front, edge-on included.
constexpr float kFrontFacing = -1e-7f;

struct V3 {
    float x, y, z;
};

V3 Sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector stays zero instead of dividing by zero, so a triangle without area gets a facing
// of 0.
V3 Normalize(V3 a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? V3{a.x / l, a.y / l, a.z / l} : V3{0, 0, 0};
}

// Copied bytewise because the vertex stride need not keep the floats aligned. The index is not
// checked here; callers use CornersInside first.
V3 Position(const EdgeMeshView& m, uint16_t index) {
    float p[3];
    std::memcpy(p, m.vertices + size_t(index) * m.vertexStride, sizeof p);
    return {p[0], p[1], p[2]};
}

// The faces of the range that the bucket holds.
uint32_t ClampedCount(const EdgeMeshView& m, uint32_t first, uint32_t count) {
    // This test keeps the subtraction below from wrapping. With 10 faces in the bucket, first 8
    // and count 5 give 2.
    if (first >= m.faceCount)
        return 0;
    return count < m.faceCount - first ? count : m.faceCount - first;
}

// Which of the face's three edges are drawn: bit e for edge e.
unsigned SelectedEdges(const EdgeMeshView& m, uint32_t first, const std::vector<float>& facing, uint32_t k,
                       bool twoSided, bool silhouettes, bool sharedOnce) {
    const uint32_t n = uint32_t(facing.size());
    const uint32_t* adjacency = m.adjacency + 3 * size_t(first + k);
    unsigned bits = 0;
    for (unsigned e = 0; e < 3; ++e) {
        const uint32_t g = adjacency[e];
        bool take;
        if (g == kNoEdgeNeighbour) {
            take = twoSided || facing[k] > kFrontFacing;
        } else if (!silhouettes) {
            take = false;
        } else {
            // As an unsigned difference, a neighbour before the range lies past its end as well.
            const uint32_t rel = g - first;
            // With first 10, faces 12 and 15 have positions 2 and 5. Face 15 sees rel 2 < 5 and
            // leaves their shared edge to face 12. Otherwise a neighbour outside the range always
            // shows the edge, and one inside it goes by the product: 0.5 and -0.2 give -0.1 and
            // draw it, while 0.5 and 0.2 give 0.1 and do not.
            if (sharedOnce && rel < k)
                take = false; // taken with the neighbour's turn
            else
                take = rel >= n || facing[k] * facing[rel] < kSilhouette;
        }
        if (take)
            bits |= 1u << e;
    }
    return bits;
}

bool CornersInside(const EdgeMeshView& m, const uint16_t* corner) {
    return corner[0] < m.vertexCount && corner[1] < m.vertexCount && corner[2] < m.vertexCount;
}

} // namespace

// The result is the cosine between the face normal and the direction to the eye, positive on the
// side the cross product of the corner order points to. Faces with a corner outside the vertex
// buffer keep 0, so positions still match face numbers.
std::vector<float> ComputeFacing(const EdgeMeshView& m, uint32_t first, uint32_t count, const EdgeEye& eye) {
    const uint32_t n = ClampedCount(m, first, count);
    std::vector<float> facing(n, 0.0f);
    if (!m.vertices || !m.indices)
        return facing;
    const V3 e{eye.eye[0], eye.eye[1], eye.eye[2]};
    const V3 view = Normalize(Sub(e, V3{eye.target[0], eye.target[1], eye.target[2]}));
    for (uint32_t k = 0; k < n; ++k) {
        const uint16_t* corner = m.indices + 3 * size_t(first + k);
        if (!CornersInside(m, corner))
            continue;
        const V3 p0 = Position(m, corner[0]), p1 = Position(m, corner[1]), p2 = Position(m, corner[2]);
        const V3 a = Sub(p1, p0), b = Sub(p2, p0);
        const V3 normal = Normalize({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
        // An orthographic view has one direction for all faces, from target to eye. In perspective
        // it is taken from the face's first corner.
        const V3 c = eye.orthographic ? view : Normalize(Sub(e, p0));
        facing[k] = Dot(c, normal);
    }
    return facing;
}

void SelectSilhouetteEdges(const EdgeMeshView& m, uint32_t first, const std::vector<float>& facing,
                           bool twoSided, bool silhouettes, std::vector<uint16_t>* pairs) {
    pairs->clear();
    const uint32_t n = ClampedCount(m, first, uint32_t(facing.size()));
    if (!m.indices || !m.adjacency)
        return;
    for (uint32_t k = 0; k < n; ++k) {
        const uint16_t* corner = m.indices + 3 * size_t(first + k);
        if (!CornersInside(m, corner))
            continue;
        const unsigned bits = SelectedEdges(m, first, facing, k, twoSided, silhouettes, true);
        for (unsigned e = 0; e < 3; ++e)
            if (bits & (1u << e)) {
                // Edge e runs from corner e to the next one, so edge 2 wraps round to corner 0.
                pairs->push_back(corner[e]);
                pairs->push_back(corner[(e + 1) % 3]);
            }
    }
}

void SelectFaceEdges(const EdgeMeshView& m, uint32_t first, const std::vector<float>& facing, bool twoSided,
                     bool silhouettes, std::vector<uint16_t>* records, std::vector<uint8_t>* counts) {
    records->clear();
    counts->clear();
    const uint32_t n = ClampedCount(m, first, uint32_t(facing.size()));
    if (!m.indices || !m.adjacency)
        return;
    // The start corner for each set of selected edges (bit e: edge e), so that they lead the strip.
    static constexpr unsigned kStart[8] = {0, 0, 1, 0, 2, 2, 1, 0};
    for (uint32_t k = 0; k < n; ++k) {
        const uint16_t* corner = m.indices + 3 * size_t(first + k);
        if (!CornersInside(m, corner))
            continue;
        const unsigned bits = SelectedEdges(m, first, facing, k, twoSided, silhouettes, false);
        if (!bits)
            continue;
        // Edges 0 and 2 give bits 5 and start corner 2. The strip is then 2, 0, 1, 2, whose first
        // two segments are edges 2 and 0, and the count of 2 covers just those.
        const unsigned s = kStart[bits];
        records->push_back(corner[s]);
        records->push_back(corner[(s + 1) % 3]);
        records->push_back(corner[(s + 2) % 3]);
        records->push_back(corner[s]);
        counts->push_back(uint8_t((bits & 1) + ((bits >> 1) & 1) + ((bits >> 2) & 1)));
    }
}

// Puts each record into the lowest batch that has not touched any of its cells, so boxes in one
// such batch never share a cell. The result holds these batches first, then one for all off-screen
// records, then the records that stand alone.
std::vector<std::vector<uint32_t>> BatchFaceEdgeRecords(const std::vector<EdgeRecordBox>& boxes,
                                                        int32_t width, int32_t height) {
    // Each cell of 2 x 2 pixels keeps the batches that touch it, one bit each.
    constexpr int32_t kCell = 2;
    constexpr size_t kMaxBatches = 64;
    // Rounded up so that an odd last column has a cell too: a width of 5 gives 3 columns.
    const int32_t cols = width > 0 ? (width + kCell - 1) / kCell : 0;
    const int32_t rows = height > 0 ? (height + kCell - 1) / kCell : 0;
    std::vector<uint64_t> cells(size_t(cols) * size_t(rows), 0);
    std::vector<std::vector<uint32_t>> batches, singles;
    std::vector<uint32_t> outside; // wholly off the screen: no pixel to share
    for (uint32_t r = 0; r < boxes.size(); ++r) {
        const EdgeRecordBox& b = boxes[r];
        // Without a usable box or screen, overlap cannot be tested, so the record gets a batch to
        // itself.
        if (!b.placed || cols == 0 || rows == 0 || b.x1 < b.x0 || b.y1 < b.y0) {
            singles.push_back({r});
            continue;
        }
        if (b.x1 < 0 || b.y1 < 0 || b.x0 >= width || b.y0 >= height) {
            outside.push_back(r);
            continue;
        }
        // The box ends are inclusive and clamped to the screen before dividing. On a screen 100
        // wide, x from -3 to 5 covers cells 0 to 2.
        const int32_t cx0 = std::max<int32_t>(0, b.x0) / kCell, cy0 = std::max<int32_t>(0, b.y0) / kCell;
        const int32_t cx1 = std::min<int32_t>(width - 1, b.x1) / kCell,
                      cy1 = std::min<int32_t>(height - 1, b.y1) / kCell;
        uint64_t used = 0;
        for (int32_t y = cy0; y <= cy1; ++y)
            for (int32_t x = cx0; x <= cx1; ++x)
                used |= cells[size_t(y) * cols + x];
        size_t k = 0;
        // The bound is tested first because shifting a 64-bit value by 64 is undefined. If batches
        // 0, 1 and 3 are used, k stops at 2.
        while (k < kMaxBatches && (used >> k) & 1)
            ++k;
        if (k == kMaxBatches) {
            singles.push_back({r});
            continue;
        }
        for (int32_t y = cy0; y <= cy1; ++y)
            for (int32_t x = cx0; x <= cx1; ++x)
                cells[size_t(y) * cols + x] |= uint64_t(1) << k;
        // Bits are set only for existing batches, so k is at most the current size and one new
        // batch is enough.
        if (k == batches.size())
            batches.emplace_back();
        batches[k].push_back(r);
    }
    if (!outside.empty())
        batches.push_back(std::move(outside));
    for (auto& s : singles)
        batches.push_back(std::move(s));
    return batches;
}

} // namespace ZTX
