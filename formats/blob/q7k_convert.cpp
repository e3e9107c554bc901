// Q7K1 objects to wide ZCO image records.

#include "formats/blob/q7k_convert.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace ZTX {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

uint32_t EdgeCount(const ZcoFace& f) {
    return (f.flags & kZcoFaceQuad) ? 4 : 3;
}

// One edge of a face, keyed by its undirected vertex pair and its class: direction (0 from the lower vertex
// to the higher, 1 otherwise) times two, plus one for a two-sided face. A sharp edge never looks for a
// partner, but a smooth edge of another face may take it.
struct EdgeUse {
    uint32_t lo, hi;
    uint32_t face;
    uint8_t cls, edge;
    bool sharp = false;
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

// By the lower vertex first, with a counting pass when the vertex numbers are not far above the number of
// uses, then each lower vertex's few uses by the whole key.
void SortUses(std::vector<EdgeUse>& uses) {
    uint32_t top = 0;
    for (const EdgeUse& u : uses)
        top = std::max(top, u.lo);
    if (size_t(top) > 4 * uses.size() + 1024) {
        std::sort(uses.begin(), uses.end(), KeyLess);
        return;
    }
    std::vector<uint32_t> begin(size_t(top) + 2, 0);
    for (const EdgeUse& u : uses)
        ++begin[u.lo + 1];
    for (size_t v = 1; v < begin.size(); ++v)
        begin[v] += begin[v - 1];
    std::vector<EdgeUse> sorted(uses.size());
    std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
    for (const EdgeUse& u : uses)
        sorted[fill[u.lo]++] = u;
    for (size_t v = 0; v + 1 < begin.size(); ++v)
        if (begin[v + 1] - begin[v] > 1)
            std::sort(sorted.begin() + begin[v], sorted.begin() + begin[v + 1], KeyLess);
    uses.swap(sorted);
}

// Whether two uses of one edge may be neighbours: other faces, and opposite directions or a two-sided face
// among them (an edge from a vertex to itself runs both ways).
bool Partners(const EdgeUse& x, const EdgeUse& y) {
    return x.face != y.face && ((x.cls >> 1) != (y.cls >> 1) || x.lo == x.hi || ((x.cls | y.cls) & 1));
}

void Pair(const EdgeUse& x, const EdgeUse& y, std::vector<ZcoFace>& faces) {
    faces[x.face].neighbours[x.edge] = y.face;
    faces[y.face].neighbours[y.edge] = x.face;
}

// The uses of one edge, sorted by class, then face and edge. Each use in face and edge order that is still
// free takes the first free partner in that order. next: scratch.
void PairEdge(std::span<const EdgeUse> uses, std::vector<ZcoFace>& faces, std::vector<uint32_t>& next) {
    const uint32_t n = uint32_t(uses.size());
    if (n < 2)
        return;
    if (n == 2) {
        if (Partners(uses[0], uses[1]) && !(uses[0].sharp && uses[1].sharp))
            Pair(uses[0], uses[1], faces);
        return;
    }
    // Where each class begins; within a class every free use of another face is a partner or none is, so
    // the first free one (past paired uses, found through next) is the class's candidate.
    uint32_t begin[5];
    for (uint32_t c = 0, i = 0; c < 5; ++c) {
        while (i < n && uses[i].cls < c)
            ++i;
        begin[c] = i;
    }
    next.resize(n + 1);
    for (uint32_t i = 0; i <= n; ++i)
        next[i] = i;
    auto before = [&](uint32_t a, uint32_t b) {
        return uses[a].face < uses[b].face || (uses[a].face == uses[b].face && uses[a].edge < uses[b].edge);
    };
    uint32_t cursor[4] = {begin[0], begin[1], begin[2], begin[3]};
    for (;;) {
        int from = -1;
        for (int c = 0; c < 4; ++c)
            if (cursor[c] < begin[c + 1] && (from < 0 || before(cursor[c], cursor[from])))
                from = c;
        if (from < 0)
            return;
        const uint32_t self = cursor[from]++;
        if (next[self] != self || uses[self].sharp)
            continue;
        const EdgeUse& u = uses[self];
        uint32_t best = kNone;
        for (uint32_t c = 0; c < 4; ++c) {
            if (begin[c] == begin[c + 1] || !Partners(u, EdgeUse{u.lo, u.hi, kNone, uint8_t(c), 0, false}))
                continue;
            uint32_t i = NextFree(next, begin[c]);
            while (i < begin[c + 1] && uses[i].face == u.face)
                i = NextFree(next, i + 1);
            if (i < begin[c + 1] && (best == kNone || before(i, best)))
                best = i;
        }
        if (best == kNone)
            continue;
        Pair(u, uses[best], faces);
        next[self] = self + 1;
        next[best] = best + 1;
    }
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
            const uint32_t a = face.corners[k], b = face.corners[(k + 1) % n];
            const uint8_t cls = uint8_t((a < b ? 0 : 2) | ((face.flags & kZcoFaceTwoSided) ? 1 : 0));
            const bool sharp = (face.flags & ZcoFaceSharpEdge(int(k))) != 0;
            uses.push_back({std::min(a, b), std::max(a, b), f, cls, uint8_t(k), sharp});
        }
    }
    // Sorted, the uses of one edge lie together, by class and then in face and edge order. Pairing an edge
    // changes no other edge's uses, so each edge is paired on its own.
    SortUses(uses);
    std::vector<uint32_t> next;
    for (size_t i = 0; i < uses.size();) {
        size_t j = i + 1;
        while (j < uses.size() && uses[j].lo == uses[i].lo && uses[j].hi == uses[i].hi)
            ++j;
        PairEdge(std::span<const EdgeUse>(uses).subspan(i, j - i), faces, next);
        i = j;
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
