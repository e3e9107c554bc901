#include "engine/scene/model/mesh_cleaning.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/scene/model/attribute_sort.h"

namespace ZTX {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct SortedTriple {
    uint32_t a, b, c;
    bool operator==(const SortedTriple& o) const { return a == o.a && b == o.b && c == o.c; }
};

size_t TripleHash(const SortedTriple& t) {
    uint64_t h = t.a * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + t.b * 0xBF58476D1CE4E5B9ull;
    h ^= (h >> 31) + t.c * 0x94D049BB133111EBull;
    return size_t(h ^ (h >> 32));
}

// The winding each vertex triple was first seen with: an open-addressing table sized once, so that a
// bucket's faces cost no allocation each.
class FirstWindings {
  public:
    explicit FirstWindings(uint32_t faces) {
        size_t size = 16;
        while (size < size_t(faces) * 2)
            size *= 2;
        slots_.assign(size, Slot{});
    }
    // The winding stored for the triple; the given one when the triple is new.
    bool Emplace(const SortedTriple& t, bool even) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = TripleHash(t) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.state == kEmpty) {
                s = {t, even ? kEven : kOdd};
                return even;
            }
            if (s.triple == t)
                return s.state == kEven;
        }
    }

  private:
    static constexpr uint8_t kEmpty = 0, kOdd = 1, kEven = 2;
    struct Slot {
        SortedTriple triple{0, 0, 0};
        uint8_t state = kEmpty;
    };
    std::vector<Slot> slots_;
};

bool Distinct(const uint32_t* f) {
    return f[0] != f[1] && f[1] != f[2] && f[0] != f[2];
}

// The corners sorted, and whether their order is an even rotation of the sorted order.
SortedTriple Sorted(const uint32_t* f, bool& even) {
    const int m = f[0] < f[1] ? (f[0] < f[2] ? 0 : 2) : (f[1] < f[2] ? 1 : 2);
    const uint32_t x = f[(m + 1) % 3], y = f[(m + 2) % 3];
    even = x < y;
    return {f[m], std::min(x, y), std::max(x, y)};
}

uint32_t Find(std::vector<uint32_t>& parent, uint32_t i) {
    uint32_t root = i;
    while (parent[root] != root)
        root = parent[root];
    while (parent[i] != root) {
        const uint32_t next = parent[i];
        parent[i] = root;
        i = next;
    }
    return root;
}

} // namespace

bool SplitBackFacingAndBowties(const uint32_t* indices, uint32_t faceCount, uint32_t vertexCount,
                               const uint32_t* adjacency, uint32_t maxVertexCount,
                               CleanedMeshStruct_TYP& out) {
    out = {};
    if (faceCount && (!indices || !adjacency))
        return false;
    // Corners are numbered in 32 bits.
    if (vertexCount > maxVertexCount || faceCount > 0xFFFFFFFFu / 3)
        return false;
    const size_t corners = size_t(faceCount) * 3;
    std::vector<uint32_t> idx(indices, indices + corners);
    for (uint32_t v : idx)
        if (v >= vertexCount)
            return false;
    std::vector<uint32_t> copies;
    // The old vertex a vertex stands for.
    auto source = [&](uint32_t v) { return v < vertexCount ? v : copies[v - vertexCount]; };
    auto copyOf = [&](uint32_t v) {
        copies.push_back(source(v));
        return uint32_t(vertexCount + copies.size() - 1);
    };

    // Back faces: the other winding of a vertex triple seen before.
    {
        FirstWindings firstWinding(faceCount);
        std::vector<uint32_t> backCopy;
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t* c = &idx[size_t(f) * 3];
            if (!Distinct(c))
                continue;
            bool even = false;
            const SortedTriple t = Sorted(c, even);
            if (firstWinding.Emplace(t, even) == even)
                continue;
            if (backCopy.empty())
                backCopy.assign(vertexCount, kNone);
            for (int k = 0; k < 3; ++k) {
                if (backCopy[c[k]] == kNone)
                    backCopy[c[k]] = copyOf(c[k]);
                c[k] = backCopy[c[k]];
            }
        }
    }

    // Bow ties: corners of the faces at each vertex, grouped through the adjacency.
    const uint32_t count = uint32_t(vertexCount + copies.size());
    std::vector<uint32_t> start(size_t(count) + 1, 0);
    for (uint32_t f = 0; f < faceCount; ++f)
        if (Distinct(&idx[size_t(f) * 3]))
            for (int k = 0; k < 3; ++k)
                ++start[idx[size_t(f) * 3 + k] + 1];
    for (size_t v = 1; v <= count; ++v)
        start[v] += start[v - 1];
    const uint32_t slots = start[count];
    std::vector<uint32_t> slotOf(corners, kNone), slotCorner(slots);
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (uint32_t f = 0; f < faceCount; ++f)
            if (Distinct(&idx[size_t(f) * 3]))
                for (uint32_t k = 0; k < 3; ++k) {
                    const uint32_t corner = f * 3 + k, s = next[idx[corner]]++;
                    slotOf[corner] = s;
                    slotCorner[s] = corner;
                }
    }
    std::vector<uint32_t> parent(slots);
    for (uint32_t s = 0; s < slots; ++s)
        parent[s] = s;
    for (uint32_t f = 0; f < faceCount; ++f) {
        if (slotOf[size_t(f) * 3] == kNone)
            continue;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t v = idx[f * 3 + k];
            // The two edges that meet at corner k: k to k + 1, and k + 2 to k.
            for (uint32_t e : {k, (k + 2) % 3}) {
                const uint32_t g = adjacency[f * 3 + e];
                if (g >= faceCount || g == f || slotOf[size_t(g) * 3] == kNone)
                    continue;
                for (uint32_t j = 0; j < 3; ++j)
                    if (idx[g * 3 + j] == v) {
                        const uint32_t a = Find(parent, slotOf[f * 3 + k]),
                                       b = Find(parent, slotOf[g * 3 + j]);
                        parent[std::max(a, b)] = std::min(a, b);
                    }
            }
        }
    }
    // Slots of a vertex lie in face order, so the group of the earliest face keeps the vertex.
    std::vector<uint32_t> groupVertex(slots, kNone);
    for (uint32_t v = 0; v < count; ++v)
        for (uint32_t s = start[v]; s < start[v + 1]; ++s) {
            const uint32_t root = Find(parent, s);
            if (groupVertex[root] == kNone)
                groupVertex[root] = s == start[v] ? v : copyOf(v);
            idx[slotCorner[s]] = groupVertex[root];
        }
    if (vertexCount + copies.size() > maxVertexCount)
        return false;

    out.adjacency.assign(adjacency, adjacency + corners);
    for (uint32_t& a : out.adjacency)
        if (a >= faceCount)
            a = kNoAdjacency;
    out.copies = std::move(copies);
    out.indices = std::move(idx);
    return true;
}

} // namespace ZTX
