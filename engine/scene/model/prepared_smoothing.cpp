/*
 * Turns per-bucket mesh contents into model-wide arrays and fills model subsets from the attribute
 * ranges of a part. GatherBuckets converts the vertices, rebases the indices and then shifts the
 * subsets by where each bucket's faces landed. SubsetsFromPartRanges writes subsets whose first
 * face counts within their bucket, which is the form GatherBuckets expects.
 */
#include "engine/scene/model/prepared_smoothing.h"

#include <algorithm>
#include <cstring>

#include "formats/geometry/geometry_container.h"

namespace ZTX {

ModelVertexStruct_TYP ModelVertexFromDevice(const uint8_t* bytes) {
    // Copied out with memcpy because a byte pointer need not be aligned for the struct.
    DeviceVertexStruct_TYP d;
    std::memcpy(&d, bytes, sizeof(d));
    ModelVertexStruct_TYP v{};
    std::memcpy(v.position, d.position, sizeof(v.position));
    std::memcpy(v.normal, d.normal, sizeof(v.normal));
    v.u = d.u0;
    v.v = d.v0;
    return v;
}

// Vertices and faces are appended to what g holds, while its subsets are replaced. On a bad index
// g keeps the data appended so far and its former subsets.
bool GatherBuckets(const std::vector<BucketContentsView>& buckets, const SubsetStruct_TYP* subsets,
                   uint32_t subsetCount, GatheredModelStruct_TYP& g) {
    std::vector<uint32_t> bucketFirstFace(buckets.size(), 0), bucketFaces(buckets.size(), 0);
    size_t vertexTotal = 0, cornerTotal = 0;
    for (const BucketContentsView& b : buckets)
        if (b.present) {
            vertexTotal += b.vertexCount;
            cornerTotal += size_t(b.faceCount) * 3;
        }
    g.vertices.reserve(g.vertices.size() + vertexTotal);
    g.faces.reserve(g.faces.size() + cornerTotal);
    for (size_t k = 0; k < buckets.size(); ++k) {
        const BucketContentsView& b = buckets[k];
        bucketFirstFace[k] = uint32_t(g.faces.size() / 3);
        if (!b.present)
            continue;
        const uint32_t base = uint32_t(g.vertices.size());
        g.vertices.resize(size_t(base) + b.vertexCount);
        for (uint32_t v = 0; v < b.vertexCount; ++v)
            g.vertices[size_t(base) + v] =
                ModelVertexFromDevice(b.vertices + size_t(v) * sizeof(DeviceVertexStruct_TYP));
        const size_t firstCorner = g.faces.size(), corners = size_t(b.faceCount) * 3;
        g.faces.resize(firstCorner + corners);
        uint32_t* faces = g.faces.data() + firstCorner;
        bool ok = true;
        for (size_t c = 0; c < corners; ++c) {
            ok = ok && b.indices[c] < b.vertexCount;
            // Indices become model-wide: with 1000 vertices gathered before this bucket, its index
            // 5 is stored as 1005.
            faces[c] = base + b.indices[c];
        }
        if (!ok)
            return false;
        bucketFaces[k] = uint32_t(g.faces.size() / 3) - bucketFirstFace[k];
    }
    g.subsets.assign(subsets, subsets + subsetCount);
    for (SubsetStruct_TYP& s : g.subsets) {
        // Absent buckets count zero faces, so their subsets are emptied here too.
        if (s.bucket >= buckets.size() || s.firstFace >= bucketFaces[s.bucket]) {
            s.firstFace = 0;
            s.faceCount = 0;
            continue;
        }
        // The count is clamped while firstFace is still bucket-relative. If bucket 1 has 6 faces
        // starting at 10, a subset with first face 4 and count 5 becomes first face 14, count 2.
        s.faceCount = std::min<uint32_t>(s.faceCount, bucketFaces[s.bucket] - s.firstFace);
        s.firstFace += bucketFirstFace[s.bucket];
    }
    return true;
}

void SubsetsFromPartRanges(const vi::geometry::GeometryContainer& c, uint32_t b,
                           const std::vector<AttributeRangeStruct_TYP>& ranges, SubsetStruct_TYP* subsets,
                           uint32_t subsetCount) {
    for (const AttributeRangeStruct_TYP& r : ranges) {
        if (r.attribId >= subsetCount)
            continue;
        SubsetStruct_TYP& s = subsets[r.attribId];
        // An id without a container record still takes its bucket and faces, and keeps the node id
        // and words it had. If an id occurs in several ranges, the last one stands.
        if (r.attribId < c.subset_records.size()) {
            s.animationNodeId = c.subset_records[r.attribId].a;
            s.containerWords[0] = c.subset_records[r.attribId].b;
            s.containerWords[1] = c.subset_records[r.attribId].c;
        }
        s.bucket = b;
        s.firstFace = r.faceStart;
        s.faceCount = r.faceCount;
    }
}

} // namespace ZTX
