#pragma once
// The edges the line display modes draw, chosen from one subset's faces of a bucket as seen from an eye:
// border edges (no neighbour) of faces seen from the front, or of two-sided faces, and silhouette edges
// between faces that look opposite ways. Windows-free: the builders read the bucket's buffers as arrays.

#include <cstdint>
#include <vector>

namespace ZTX {

// A bucket's faces as the builders read them: positions are the first three floats of each vertex.
struct EdgeMeshView {
    const uint8_t* vertices = nullptr;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr; // three a face
    const uint32_t* adjacency =
        nullptr; // three a face (edges P0-P1, P1-P2, P2-P0), kNoEdgeNeighbour for none
    uint32_t faceCount = 0;
};

constexpr uint32_t kNoEdgeNeighbour = 0xFFFFFFFFu;

// Eye and target in the subset's model space.
struct EdgeEye {
    float eye[3];
    float target[3];
    bool orthographic;
};

// The range [first, first + count) of a bucket's faces, clamped to the bucket. facing[k] for face first + k:
// the dot of the unit face normal with the unit direction toward the eye (the view direction for an
// orthographic eye); 0 for a face whose corners lie outside the vertices or that has no area.
std::vector<float> ComputeFacing(const EdgeMeshView& mesh, uint32_t first, uint32_t count,
                                 const EdgeEye& eye);

// Line list of wire-frame: two vertex indices an edge. An edge shared inside the range is taken once.
// Without silhouettes only border edges are taken.
void SelectSilhouetteEdges(const EdgeMeshView& mesh, uint32_t first, const std::vector<float>& facing,
                           bool twoSided, bool silhouettes, std::vector<uint16_t>* pairs);

// Face-edge records of the hidden-edge modes: per face with at least one selected edge, four indices
// (start, next, next after, start) rotated so that the selected edges come first as a line strip, and the
// number of strip segments that are edges (1 to 3).
void SelectFaceEdges(const EdgeMeshView& mesh, uint32_t first, const std::vector<float>& facing,
                     bool twoSided, bool silhouettes, std::vector<uint16_t>* records,
                     std::vector<uint8_t>* counts);

// A face-edge record's pixels on a screen, or not placed (a corner behind the eye).
struct EdgeRecordBox {
    int32_t x0, y0, x1, y1; // inclusive
    bool placed;
};

// Batches of records that can be drawn together: no two records of a batch share a pixel of a width x
// height screen, so that each face drawn over the batch's edge pixels meets only its own. Records wholly
// off the screen come together; records that are not placed, or find no room in the batches there are,
// come alone. Every record is in exactly one batch; within a batch the records keep their order.
std::vector<std::vector<uint32_t>> BatchFaceEdgeRecords(const std::vector<EdgeRecordBox>& boxes,
                                                        int32_t width, int32_t height);

} // namespace ZTX
