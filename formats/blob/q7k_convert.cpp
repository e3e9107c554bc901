// Q7K1 objects to wide ZCO image records.

#include "formats/blob/q7k_convert.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace ZTX {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

uint32_t EdgeCount(const ZcoFace& f) {
    return (f.flags & kZcoFaceQuad) ? 4 : 3;
}

// One non-sharp edge of a face, keyed by its undirected vertex pair and its class: direction (0 from the
// lower vertex to the higher, 1 otherwise) times two, plus one for a two-sided face.
struct EdgeUse {
    uint32_t lo, hi;
    uint32_t face;
    uint8_t cls, edge;
};

bool KeyLess(const EdgeUse& x, const EdgeUse& y) {
    if (x.lo != y.lo)
        return x.lo < y.lo;
    if (x.hi != y.hi)
        return x.hi < y.hi;
    if (x.cls != y.cls)
        return x.cls < y.cls;
    if (x.face != y.face)
        return x.face < y.face;
    return x.edge < y.edge;
}

// The first index at or after i whose edge use is not paired yet (paired uses point past themselves).
uint32_t NextFree(std::vector<uint32_t>& next, uint32_t i) {
    uint32_t root = i;
    while (next[root] != root)
        root = next[root];
    while (next[i] != root) {
        const uint32_t n = next[i];
        next[i] = root;
        i = n;
    }
    return root;
}

} // namespace

void FindFaceNeighbours(std::vector<ZcoFace>& faces) {
    const uint32_t count = uint32_t(faces.size());
    std::vector<EdgeUse> uses;
    uses.reserve(size_t(count) * 4);
    for (uint32_t f = 0; f < count; ++f) {
        ZcoFace& face = faces[f];
        const uint32_t n = EdgeCount(face);
        for (uint32_t k = 0; k < 4; ++k)
            face.neighbours[k] = f;
        for (uint32_t k = 0; k < n; ++k) {
            if (face.flags & ZcoFaceSharpEdge(int(k)))
                continue;
            const uint32_t a = face.corners[k], b = face.corners[(k + 1) % n];
            const uint8_t cls = uint8_t((a < b ? 0 : 2) | ((face.flags & kZcoFaceTwoSided) ? 1 : 0));
            uses.push_back({std::min(a, b), std::max(a, b), f, cls, uint8_t(k)});
        }
    }
    // Sorted, the uses of one edge in one class lie together in face and edge order.
    std::sort(uses.begin(), uses.end(), KeyLess);
    std::vector<uint32_t> at(size_t(count) * 4, kNone);
    for (uint32_t i = 0; i < uses.size(); ++i)
        at[size_t(uses[i].face) * 4 + uses[i].edge] = i;
    std::vector<uint32_t> next(uses.size() + 1);
    for (uint32_t i = 0; i <= uses.size(); ++i)
        next[i] = i;
    // Per edge, where each class's uses begin (and, last, where the edge's uses end).
    std::vector<std::array<uint32_t, 5>> edges;
    std::vector<uint32_t> edge_of(uses.size());
    for (uint32_t i = 0; i < uses.size();) {
        const uint32_t lo = uses[i].lo, hi = uses[i].hi;
        std::array<uint32_t, 5> begin;
        uint32_t j = i;
        for (uint8_t c = 0; c < 4; ++c) {
            begin[c] = j;
            while (j < uses.size() && uses[j].lo == lo && uses[j].hi == hi && uses[j].cls == c)
                ++j;
        }
        begin[4] = j;
        for (; i < j; ++i)
            edge_of[i] = uint32_t(edges.size());
        edges.push_back(begin);
    }

    for (uint32_t f = 0; f < count; ++f) {
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t self = at[size_t(f) * 4 + k];
            if (self == kNone || faces[f].neighbours[k] != f)
                continue;
            const EdgeUse u = uses[self];
            const uint8_t dir = u.cls >> 1, two_sided = u.cls & 1;
            // Classes that hold a partner: the opposite direction always, the same direction when either
            // face is two-sided. An edge from a vertex to itself runs both ways.
            uint8_t classes[4];
            int n = 0;
            const uint8_t opposite = (u.lo == u.hi) ? dir : uint8_t(1 - dir);
            classes[n++] = uint8_t(opposite * 2);
            classes[n++] = uint8_t(opposite * 2 + 1);
            if (opposite != dir) {
                if (two_sided)
                    classes[n++] = uint8_t(dir * 2);
                classes[n++] = uint8_t(dir * 2 + 1);
            }
            uint32_t best = kNone;
            const std::array<uint32_t, 5>& edge = edges[edge_of[self]];
            for (int c = 0; c < n; ++c) {
                const uint32_t end = edge[classes[c] + 1];
                uint32_t i = NextFree(next, edge[classes[c]]);
                while (i < end && uses[i].face == f)
                    i = NextFree(next, i + 1);
                if (i < end && (best == kNone || uses[i].face < uses[best].face ||
                                (uses[i].face == uses[best].face && uses[i].edge < uses[best].edge)))
                    best = i;
            }
            if (best == kNone)
                continue;
            const EdgeUse& g = uses[best];
            faces[f].neighbours[k] = g.face;
            faces[g.face].neighbours[g.edge] = f;
            next[self] = self + 1;
            next[best] = best + 1;
        }
    }
}

bool ConvertQ7kObject(const Q7kObject& object, ZcoRecords& out) {
    out = ZcoRecords();
    size_t vertex_total = 0, face_total = 0;
    for (const Q7kPart& p : object.parts) {
        vertex_total += p.vertices.size();
        face_total += p.faces.size();
    }
    if (vertex_total > kQ7kMaxElements || face_total > kQ7kMaxElements)
        return false;

    for (const Q7kLightPoint& l : object.light_points) {
        ZcoLightPoint z{};
        for (int i = 0; i < 3; ++i) {
            z.colour[i] = l.rgb[i] / 255.0f;
            z.position[i] = l.position[i];
        }
        out.light_points.push_back(z);
    }
    for (const Q7kMaterial& m : object.materials) {
        ZcoMaterial z{};
        for (int i = 0; i < 3; ++i) {
            z.colour[i] = m.colour[i] / 255.0f;
            z.specular[i] = m.specular[i] / 255.0f;
        }
        z.transparency = m.opacity != 0 ? 1.0f - m.opacity : 0.0f;
        z.ambient_factor = m.ambient_factor;
        z.diffuse_factor = m.diffuse_factor;
        z.specular_factor = m.specular_factor;
        z.shininess = m.shininess;
        z.texture_index = m.texture_index;
        z.flags = m.flags & 0x3F;
        out.materials.push_back(z);
    }
    // A texture-name record holds a length byte and at most 255 characters.
    for (const std::string& name : object.texture_names)
        out.texture_names.push_back(name.substr(0, 255));

    out.vertices.reserve(vertex_total);
    out.faces.reserve(face_total);
    for (const Q7kPart& p : object.parts) {
        const uint32_t base = uint32_t(out.vertices.size());
        // A part without vertices or without faces leaves its group empty.
        const bool empty = p.vertices.empty() || p.faces.empty();
        out.groups.push_back({empty ? 0 : uint32_t(p.vertices.size()), empty ? 0 : int32_t(p.faces.size())});
        for (const Q7kVertex& v : p.vertices)
            out.vertices.push_back({{v.x, v.y, v.z}, v.u, v.v, 0, 0});
        for (const Q7kFace& f : p.faces) {
            ZcoFace z{};
            for (int k = 0; k < 4; ++k)
                z.corners[k] = base + f.corners[k];
            // Quad, sharp edges 0-3 and two-sided move up by four bits (bits 0, 5-8 and 9).
            z.flags = uint16_t((f.flags & kQ7kFaceQuad) | ((f.flags & 0x3E) << 4));
            z.material = uint16_t(f.material);
            if (f.material < out.materials.size()) {
                const ZcoMaterial& m = out.materials[f.material];
                if (m.flags & kZcoMatTextured)
                    z.flags |= kZcoFaceTextured;
                if (m.transparency != 0)
                    z.flags |= kZcoFaceTransparent;
                if (m.flags & kZcoMatSecondTexture)
                    z.flags |= kZcoFaceSecondTexture;
                if (m.flags & kZcoMatReflection)
                    z.flags |= kZcoFaceReflection;
                z.texture = uint16_t(m.texture_index);
            }
            out.faces.push_back(z);
            // Both ends of a sharp edge group their corners by smooth edges.
            const uint32_t n = (f.flags & kQ7kFaceQuad) ? 4 : 3;
            for (uint32_t k = 0; k < n; ++k) {
                if (!(f.flags & Q7kFaceSharpEdge(int(k))))
                    continue;
                for (uint32_t c : {f.corners[k], f.corners[(k + 1) % n]})
                    if (c < p.vertices.size())
                        out.vertices[base + c].flags = kZcoVertexSmoothGroups;
            }
        }
    }
    FindFaceNeighbours(out.faces);
    return true;
}

} // namespace ZTX
