/*
 * Groups mesh faces by attribute id and converts between those ids and subset records.
 * BucketFaceAttributes turns subset face spans into one id a face, the form SortMeshByAttribute
 * sorts by before it reads the ranges off the ordered faces. SubsetsFromRanges and
 * BuildAttributeMap then consume those ranges, the former taking off the id offset that
 * BucketFaceAttributes added. No state is shared, but ranges describe the face order after the
 * sort and go stale if faces move again.
 */
#include "engine/scene/model/attribute_sort.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace ZTX {

namespace {

// A stable order of the faces by id: counting sort for dense ids, merge sort otherwise.
std::vector<uint32_t> StableOrder(const std::vector<uint32_t>& ids) {
    const uint32_t n = uint32_t(ids.size());
    std::vector<uint32_t> order(n);
    uint32_t maxId = 0;
    for (uint32_t id : ids)
        maxId = std::max(maxId, id);
    // The table needs an entry for every id up to the largest, so it is used while ids are small
    // for the face count: 100 faces allow ids up to 1424.
    if (maxId <= 4u * n + 1024u) {
        std::vector<uint32_t> start(size_t(maxId) + 2, 0);
        for (uint32_t id : ids)
            ++start[size_t(id) + 1];
        // Counts sit one place up, so the running sum leaves start[id] at the number of faces with
        // smaller ids. Ids {2, 0, 2} give {0, 1, 1, 3}, and the order becomes {1, 0, 2}.
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (uint32_t f = 0; f < n; ++f)
            order[start[ids[f]]++] = f;
    } else {
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return ids[a] < ids[b]; });
    }
    return order;
}

} // namespace

bool MeshArraysAgree(const MeshArrays& mesh) {
    const uint32_t faces = mesh.FaceCount();
    const uint32_t vertexCount = mesh.VertexCount();
    if (mesh.stride == 0 || mesh.vertices.size() % mesh.stride != 0 ||
        mesh.indices.size() != size_t(faces) * 3)
        return false;
    if (!mesh.adjacency.empty() && mesh.adjacency.size() != size_t(faces) * 3)
        return false;
    // The compaction indexes its tables straight from these values and relies on this check.
    for (uint16_t i : mesh.indices)
        if (i >= vertexCount)
            return false;
    return true;
}

bool SortMeshByAttribute(MeshArrays& mesh, bool compact, std::vector<AttributeRangeStruct_TYP>& ranges) {
    ranges.clear();
    if (!MeshArraysAgree(mesh))
        return false;
    const uint32_t faces = mesh.FaceCount();
    const uint32_t vertexCount = mesh.VertexCount();

    // Faces already in order skip this block, which also leaves their adjacency entries as they
    // stand.
    if (!std::is_sorted(mesh.attributes.begin(), mesh.attributes.end())) {
        std::vector<uint32_t> order = StableOrder(mesh.attributes);
        // The inverse of order, needed because adjacency names faces by their old number: order
        // {2, 0, 1} gives newOf {1, 2, 0}.
        std::vector<uint32_t> newOf(faces);
        for (uint32_t f = 0; f < faces; ++f)
            newOf[order[f]] = f;
        std::vector<uint16_t> indices(mesh.indices.size());
        std::vector<uint32_t> attributes(faces);
        std::vector<uint32_t> adjacency(mesh.adjacency.size());
        for (uint32_t f = 0; f < faces; ++f) {
            uint32_t old = order[f];
            std::memcpy(&indices[size_t(f) * 3], &mesh.indices[size_t(old) * 3], 3 * sizeof(uint16_t));
            attributes[f] = mesh.attributes[old];
            if (!adjacency.empty())
                for (int j = 0; j < 3; ++j) {
                    uint32_t a = mesh.adjacency[size_t(old) * 3 + j];
                    adjacency[size_t(f) * 3 + j] = a < faces ? newOf[a] : kNoAdjacency;
                }
        }
        mesh.indices.swap(indices);
        mesh.attributes.swap(attributes);
        mesh.adjacency.swap(adjacency);
    }

    if (compact) {
        // Used vertices are marked 0, then numbered in their old order: if 1, 3 and 4 of five are
        // used, they become 0, 1 and 2. A new number never exceeds the old one, so it still fits
        // 16 bits.
        std::vector<uint32_t> newIndex(vertexCount, kNoAdjacency);
        for (uint16_t i : mesh.indices)
            newIndex[i] = 0;
        uint32_t kept = 0;
        for (uint32_t v = 0; v < vertexCount; ++v)
            if (newIndex[v] == 0)
                newIndex[v] = kept++;
        if (kept != vertexCount) {
            std::vector<uint8_t> vertices(size_t(kept) * mesh.stride);
            for (uint32_t v = 0; v < vertexCount; ++v)
                if (newIndex[v] != kNoAdjacency)
                    std::memcpy(&vertices[size_t(newIndex[v]) * mesh.stride],
                                &mesh.vertices[size_t(v) * mesh.stride], mesh.stride);
            mesh.vertices.swap(vertices);
            for (uint16_t& i : mesh.indices)
                i = uint16_t(newIndex[i]);
        }
    }

    for (uint32_t f = 0; f < faces;) {
        uint32_t id = mesh.attributes[f];
        AttributeRangeStruct_TYP r{id, f, 0, 0xFFFFFFFFu, 0};
        uint32_t hi = 0;
        // Advances the outer loop's f past the whole run of one id, so each range has at least one
        // face and its vertex bounds get set.
        for (; f < faces && mesh.attributes[f] == id; ++f) {
            for (int j = 0; j < 3; ++j) {
                uint32_t i = mesh.indices[size_t(f) * 3 + j];
                r.vertexStart = std::min(uint32_t(r.vertexStart), i);
                hi = std::max(hi, i);
            }
            ++r.faceCount;
        }
        // A span, not a count of distinct vertices: indices 4, 9 and 6 give start 4 and count 6.
        r.vertexCount = hi - r.vertexStart + 1;
        ranges.push_back(r);
    }
    return true;
}

std::vector<uint32_t> BucketFaceAttributes(uint32_t faceCount, const SubsetStruct_TYP* subsets,
                                           uint32_t subsetCount, uint32_t firstSubset) {
    std::vector<uint32_t> ids(faceCount, firstSubset + subsetCount);
    for (uint32_t i = 0; i < subsetCount; ++i) {
        const SubsetStruct_TYP& s = subsets[i];
        if (s.firstFace >= faceCount)
            continue;
        // Clamping the count before the addition keeps the sum from overflowing: with 12 faces,
        // first 8 and count 10 end at 12.
        uint32_t end = s.firstFace + std::min(uint32_t(s.faceCount), faceCount - s.firstFace);
        std::fill(ids.begin() + s.firstFace, ids.begin() + end, firstSubset + i);
    }
    return ids;
}

void SubsetsFromRanges(const std::vector<AttributeRangeStruct_TYP>& ranges, SubsetStruct_TYP* subsets,
                       uint32_t subsetCount, uint32_t firstSubset) {
    for (uint32_t i = 0; i < subsetCount; ++i) {
        subsets[i].firstFace = 0;
        subsets[i].faceCount = 0;
    }
    for (const auto& r : ranges) {
        // The first test keeps the subtraction from wrapping. The id given to faces outside every
        // subset lies subsetCount above firstSubset, so the second test drops it.
        if (r.attribId < firstSubset || r.attribId - firstSubset >= subsetCount)
            continue;
        SubsetStruct_TYP& s = subsets[r.attribId - firstSubset];
        s.firstFace = r.faceStart;
        s.faceCount = r.faceCount;
    }
}

std::vector<uint32_t> BuildAttributeMap(const std::vector<AttributeRangeStruct_TYP>& ranges,
                                        uint32_t length) {
    std::vector<uint32_t> map(length, kNoAttributeRange);
    // Ranges with ids 0 and 3 and a length of 4 give {0, none, none, 1}.
    for (uint32_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].attribId < length)
            map[ranges[i].attribId] = i;
    return map;
}

} // namespace ZTX
