#include "engine/scene/model/mesh_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/core/scene_math.h"

namespace ZTX {

using smath::Vec3;

namespace {

Vec3 PositionOf(const MeshArrays& mesh, uint32_t v) {
    float p[3];
    std::memcpy(p, &mesh.vertices[size_t(v) * mesh.stride], sizeof(p));
    return smath::Load3(p);
}

// Bit pattern of a coordinate with -0 folded into +0, so that equal values compare equal.
uint32_t CoordinateKey(float x) {
    if (x == 0.0f)
        x = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

// One id per distinct position, numbered in order of first use by vertex index; a position with a NaN
// coordinate equals no other. An open-addressing table keyed by the coordinates' bit patterns.
std::vector<uint32_t> PositionIds(const MeshArrays& mesh, uint32_t* count) {
    const uint32_t n = mesh.VertexCount();
    std::vector<uint32_t> ids(n);
    size_t size = 16;
    while (size < size_t(n) * 2)
        size *= 2;
    struct Slot {
        uint32_t x, y, z, id;
    };
    std::vector<Slot> table(size, Slot{0, 0, 0, kNoAdjacency});
    uint32_t next = 0;
    for (uint32_t v = 0; v < n; ++v) {
        const Vec3 p = PositionOf(mesh, v);
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
            ids[v] = next++;
            continue;
        }
        const uint32_t x = CoordinateKey(p.x), y = CoordinateKey(p.y), z = CoordinateKey(p.z);
        uint64_t h = (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(y) * 0xC2B2AE3D27D4EB4Full) ^
                     (uint64_t(z) * 0x165667B19E3779F9ull);
        size_t i = size_t(h ^ (h >> 29)) & (size - 1);
        for (;; i = (i + 1) & (size - 1)) {
            Slot& slot = table[i];
            if (slot.id == kNoAdjacency) {
                slot = {x, y, z, next++};
                break;
            }
            if (slot.x == x && slot.y == y && slot.z == z)
                break;
        }
        ids[v] = table[i].id;
    }
    *count = next;
    return ids;
}

// acos to within 2e-8 (Abramowitz and Stegun 4.4.46), without the C library's slow float acos.
float Acos(float x) {
    const double a = std::fabs(std::clamp(double(x), -1.0, 1.0));
    const double p =
        1.5707963050 +
        a * (-0.2145988016 +
             a * (0.0889789874 +
                  a * (-0.0501743046 +
                       a * (0.0308918810 + a * (-0.0170881256 + a * (0.0066700901 + a * -0.0012624911))))));
    const double r = std::sqrt(1.0 - a) * p;
    return float(x < 0.0f ? 3.14159265358979323846 - r : r);
}

} // namespace

MeshArrays BucketMeshArrays(const ModelBucketStruct_TYP& b, bool normalsPresent) {
    MeshArrays arrays;
    arrays.stride = kModelVertexSize;
    arrays.vertices.resize(size_t(b.vertexCount) * kModelVertexSize);
    for (uint32_t v = 0; v < b.vertexCount; ++v) {
        const ModelVertexStruct_TYP& in = b.vertices[v];
        DeviceVertexStruct_TYP d;
        std::memcpy(d.position, in.position, sizeof(d.position));
        if (normalsPresent)
            std::memcpy(d.normal, in.normal, sizeof(d.normal));
        else
            d.normal[0] = d.normal[1] = d.normal[2] = 0.0f;
        d.u0 = in.u;
        d.v0 = in.v;
        d.u1 = d.v1 = 0.0f;
        std::memcpy(&arrays.vertices[size_t(v) * kModelVertexSize], &d, sizeof(d));
    }
    arrays.indices.resize(size_t(b.faceCount) * 3);
    for (size_t c = 0; c < arrays.indices.size(); ++c)
        arrays.indices[c] = uint16_t(b.faces[c] - b.firstVertexIndex);
    return arrays;
}

std::vector<uint32_t> PositionAdjacency(const MeshArrays& mesh) {
    const uint32_t faces = mesh.FaceCount();
    const size_t corners = size_t(faces) * 3;
    std::vector<uint32_t> adjacency(corners, kNoAdjacency);
    if (mesh.stride < 12 || mesh.indices.size() != corners)
        return adjacency;
    for (uint16_t i : mesh.indices)
        if (i >= mesh.VertexCount())
            return adjacency;
    uint32_t positions = 0;
    const std::vector<uint32_t> ids = PositionIds(mesh, &positions);
    // Position of every corner; half-edge c runs from corner c to the next corner of its face.
    std::vector<uint32_t> at(corners);
    for (size_t c = 0; c < corners; ++c)
        at[c] = ids[mesh.indices[c]];
    // Position each half-edge runs to.
    std::vector<uint32_t> dest(corners);
    for (size_t c = 0; c < corners; c += 3) {
        dest[c] = at[c + 1];
        dest[c + 1] = at[c + 2];
        dest[c + 2] = at[c];
    }

    // The half-edges leaving each position, grouped by the position they run to, each group in face order.
    std::vector<uint32_t> start(size_t(positions) + 1, 0);
    for (size_t c = 0; c < corners; ++c)
        ++start[size_t(at[c]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<uint32_t> leaving(corners);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t c = 0; c < corners; ++c)
            leaving[fill[at[c]]++] = uint32_t(c);
    }
    auto to = [&](uint32_t c) { return dest[c]; };
    // A position has a handful of half-edges: an insertion sort (stable) without the buffer a stable sort
    // allocates; piles of faces take the stable sort.
    constexpr uint32_t kInsertionSortLimit = 32;
    for (uint32_t p = 0; p < positions; ++p) {
        uint32_t* first = leaving.data() + start[p];
        const uint32_t n = start[size_t(p) + 1] - start[p];
        if (n > kInsertionSortLimit) {
            std::stable_sort(first, first + n, [&](uint32_t x, uint32_t y) { return to(x) < to(y); });
            continue;
        }
        for (uint32_t i = 1; i < n; ++i) {
            const uint32_t x = first[i], key = to(x);
            uint32_t j = i;
            for (; j > 0 && to(first[j - 1]) > key; --j)
                first[j] = first[j - 1];
            first[j] = x;
        }
    }
    std::vector<uint32_t> place(corners); // where each half-edge is in leaving
    for (size_t i = 0; i < corners; ++i)
        place[leaving[i]] = uint32_t(i);

    // The first half-edge at or after place i that is still free: taken ones are skipped by a link to the
    // next place, shortened as it is followed, so that faces piled on one edge cost no scan each.
    std::vector<uint32_t> free_from(corners + 1);
    std::iota(free_from.begin(), free_from.end(), 0u);
    auto first_free = [&](uint32_t i) {
        uint32_t root = i;
        while (free_from[root] != root)
            root = free_from[root];
        while (free_from[i] != root) {
            const uint32_t up = free_from[i];
            free_from[i] = root;
            i = up;
        }
        return root;
    };
    auto take = [&](uint32_t c) { free_from[place[c]] = place[c] + 1; };

    auto adjacent = [&](uint32_t f, uint32_t g) {
        const uint32_t* a = &adjacency[size_t(f) * 3];
        return a[0] == g || a[1] == g || a[2] == g;
    };
    for (size_t c = 0; c < corners; ++c) {
        if (adjacency[c] != kNoAdjacency)
            continue;
        const uint32_t a = at[c], b = dest[c], f = uint32_t(c / 3);
        if (a == b)
            continue;
        // The earliest free half-edge b -> a of another face that is not yet a neighbour. A face has at most
        // one such half-edge, and at most four faces are passed over (its own and its three neighbours).
        uint32_t lo = start[b], end = start[size_t(b) + 1];
        if (end - lo <= kInsertionSortLimit) {
            while (lo < end && to(leaving[lo]) < a)
                ++lo;
            uint32_t hi = lo;
            while (hi < end && to(leaving[hi]) == a)
                ++hi;
            end = hi;
        } else {
            const auto first = leaving.begin() + lo, last = leaving.begin() + end;
            const auto from =
                std::lower_bound(first, last, a, [&](uint32_t d, uint32_t p) { return to(d) < p; });
            lo = uint32_t(from - leaving.begin());
            end =
                uint32_t(std::upper_bound(from, last, a, [&](uint32_t p, uint32_t d) { return p < to(d); }) -
                         leaving.begin());
        }
        for (uint32_t i = first_free(lo); i < end; i = first_free(i + 1)) {
            const uint32_t d = leaving[i], g = d / 3;
            if (g == f || adjacent(f, g))
                continue;
            adjacency[c] = g;
            adjacency[d] = f;
            take(uint32_t(c));
            take(d);
            break;
        }
    }
    return adjacency;
}

void ComputeAngleWeightedNormals(MeshArrays& mesh) {
    const uint32_t n = mesh.VertexCount(), faces = mesh.FaceCount();
    if (mesh.stride < 24 || mesh.indices.size() != size_t(faces) * 3)
        return;
    constexpr float kPi = 3.14159265358979f;
    std::vector<Vec3> sums(n, Vec3{0.0f, 0.0f, 0.0f});
    for (uint32_t f = 0; f < faces; ++f) {
        const uint16_t* t = &mesh.indices[size_t(f) * 3];
        if (t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        const Vec3 p0 = PositionOf(mesh, t[0]), p1 = PositionOf(mesh, t[1]), p2 = PositionOf(mesh, t[2]);
        const Vec3 normal = smath::Normalize(smath::Cross(smath::Sub(p1, p0), smath::Sub(p2, p0)));
        if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f)
            continue; // no area: no direction to add
        // Unit edges 0->1, 1->2, 2->0; the corner angles follow from them, the third from the other two.
        const Vec3 e01 = smath::Normalize(smath::Sub(p1, p0)), e12 = smath::Normalize(smath::Sub(p2, p1)),
                   e20 = smath::Normalize(smath::Sub(p0, p2));
        const float a0 = Acos(-smath::Dot(e01, e20));
        const float a1 = Acos(-smath::Dot(e12, e01));
        const float a2 = std::max(0.0f, kPi - a0 - a1);
        sums[t[0]] = smath::Add(sums[t[0]], smath::Scale(normal, a0));
        sums[t[1]] = smath::Add(sums[t[1]], smath::Scale(normal, a1));
        sums[t[2]] = smath::Add(sums[t[2]], smath::Scale(normal, a2));
    }
    for (uint32_t v = 0; v < n; ++v) {
        float out[3];
        smath::Store3(smath::Normalize(sums[v]), out);
        std::memcpy(&mesh.vertices[size_t(v) * mesh.stride + 12], out, sizeof(out));
    }
}

} // namespace ZTX
