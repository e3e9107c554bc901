// Building a model from a ZCO image, up to the arrays the model constructor takes.

#include "formats/blob/zco_plan.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "formats/common/model_chunk_ids.h"

namespace ZTX {

namespace {

// Turns checked ZCO records into compact vertex, triangle and subset arrays, and works out
// material colours. PlanZcoModel drives the helpers over one array of working faces: bad faces are
// marked, textures assigned, quads repaired, corners numbered per vertex, then the faces are
// sorted and cut into subsets. The order matters, since corner numbering needs the final corners
// and sorting needs the final materials. The colour functions work on a block that
// ZcoMaterialColours fills first, and ZcoTableIndex answers lookups into the embedded-texture
// entries.
constexpr uint32_t kNoNumber = 0xFFFFFFFFu;

// A face while it is planned: the record plus what the steps find out about it.
struct WorkFace {
    ZcoFace f;
    // Wider than the record's 16-bit field, because copies made for face textures are appended and
    // may pass 65,535.
    uint32_t material = 0; // into the plan's materials
    uint32_t group = 0;
    bool marked = false;
    // A dropped face stays in the array, so face indices, neighbour links and use numbers keep
    // their meaning; later steps must test this before following its material or corners.
    bool kept = true;
    int Corners() const { return (f.flags & kZcoFaceQuad) ? 4 : 3; }
    // Edge k runs from corner k to the next corner, wrapping to corner 0 after the last.
    bool Sharp(int edge) const { return (f.flags & ZcoFaceSharpEdge(edge)) != 0; }
};

// Comparing the offset first keeps the subtraction from wrapping. Adding instead could wrap in 32
// bits: offset 0xFFFFFFF0 plus size 0x20 gives 0x10. An empty chunk exactly at the end passes.
bool Within(std::span<const uint8_t> base, const ZcoDescriptor& d) {
    return d.offset <= base.size() && d.size <= base.size() - d.offset;
}

// Chunks for the model are kept as the model would keep them, a later one of an id in the place of the
// earlier; together they hold at most as many bytes as the descriptor base, which sound chunks (each a
// part of the base) never exceed, so descriptors that all name the whole base copy it once, not once each.
void WalkDescriptors(const ZcoPlanInput& in, ZcoPlan& out) {
    std::unordered_map<uint32_t, size_t> chunk_of_id;
    size_t chunk_bytes = 0;
    for (const ZcoDescriptor& d : in.descriptors) {
        if (!Within(in.descriptor_base, d))
            continue;
        const std::span<const uint8_t> bytes = in.descriptor_base.subspan(d.offset, d.size);
        // Animation and texture-table chunks bypass the byte limit and the per-id map; the last
        // one of each wins. Like the other chunks they are views, so the descriptor base must
        // outlive the plan.
        if (d.id == vi::fmt::kChunkAnimation) {
            out.has_animation = true;
            out.animation = bytes;
            out.animated = true;
        } else if (d.id == vi::fmt::kChunkTextureTable) {
            out.has_texture_table = true;
            out.texture_table = bytes;
        } else {
            if (d.id == vi::fmt::kChunkAnimated)
                out.animated = true;
            const auto [at, added] = chunk_of_id.emplace(d.id, out.chunks.size());
            const size_t replaced = added ? 0 : out.chunks[at->second].bytes.size();
            // A replacement first gives back the bytes of the chunk it replaces. With a base of
            // 100 bytes and 60 held, a new id of 60 would make 120 and is dropped, while 60 more
            // for the same id stays at 60. A refused replacement leaves the earlier chunk in
            // place.
            if (chunk_bytes - replaced + bytes.size() > in.descriptor_base.size()) {
                ++out.dropped_chunks;
                // The id was entered with the index of a chunk that was never added; left there, a
                // later chunk of the same id would index past the list.
                if (added)
                    chunk_of_id.erase(at);
                continue;
            }
            chunk_bytes = chunk_bytes - replaced + bytes.size();
            if (added)
                out.chunks.push_back({d.id, bytes});
            else
                out.chunks[at->second].bytes = bytes;
        }
    }
}

// Faces whose texture the material does not carry get a textured copy of the material.
void AssignFaceTextures(std::vector<WorkFace>& faces, std::vector<ZcoMaterial>& materials, size_t names) {
    // A texture number without a name counts as texture 0, and all passes here must use this same
    // mapping to agree on the copies.
    auto texture_of = [&](const WorkFace& w) { return w.f.texture < names ? uint32_t(w.f.texture) : 0u; };
    bool needed = false;
    for (const WorkFace& w : faces) {
        if (!w.kept || !(w.f.flags & kZcoFaceTextured))
            continue;
        const ZcoMaterial& m = materials[w.material];
        needed |= texture_of(w) != m.texture_index || !(m.flags & kZcoMatTextured) ||
                  ((w.f.flags & kZcoFaceSecondTexture) && !(m.flags & kZcoMatSecondTexture));
    }
    if (!needed)
        return;
    // The flags are set before any copy is made, so the copies inherit them.
    for (const WorkFace& w : faces)
        if (w.kept && (w.f.flags & kZcoFaceTextured)) {
            materials[w.material].flags |= kZcoMatTextured;
            if (w.f.flags & kZcoFaceSecondTexture)
                materials[w.material].flags |= kZcoMatSecondTexture;
        }
    // (texture, material) pairs the materials lack, in that order.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> copies;
    for (const WorkFace& w : faces)
        if (w.kept && (w.f.flags & kZcoFaceTextured) && texture_of(w) != materials[w.material].texture_index)
            copies.emplace(std::make_pair(texture_of(w), w.material), 0);
    // Copies are numbered in key order, not face order. With two materials and faces of material 0
    // wanting textures 2 and 1, texture 1 gets material 2 and texture 2 gets material 3.
    for (auto& [key, index] : copies) {
        index = uint32_t(materials.size());
        ZcoMaterial copy = materials[key.second];
        copy.texture_index = key.first;
        materials.push_back(copy);
    }
    for (WorkFace& w : faces)
        if (w.kept && (w.f.flags & kZcoFaceTextured) && texture_of(w) != materials[w.material].texture_index)
            w.material = copies[{texture_of(w), w.material}];
}

// The corner a quad with two equal corners loses: the first of an equal neighbouring pair (corner 3 of the
// pair 3, 0, whose edge runs from it), else the first of an equal diagonal pair; -1 when all differ.
int DegenerateCorner(const ZcoFace& f) {
    for (int k = 0; k < 4; ++k)
        if (f.corners[k] == f.corners[(k + 1) % 4])
            return k;
    for (int k = 0; k < 2; ++k)
        if (f.corners[k] == f.corners[k + 2])
            return k;
    return -1;
}

// A quad with two equal corners loses one of them and becomes a triangle.
void FixDegenerateQuad(ZcoFace& f) {
    if (!(f.flags & kZcoFaceQuad))
        return;
    // Corners 5, 7, 7, 9 give k = 1, leaving 5, 7, 9; the zero-length edge 1 goes, and the sharp
    // bits of edges 2 and 3 move to edges 1 and 2. Corners 5, 5, 7, 7 leave 5, 7, 7, which the
    // triangle step later skips.
    if (const int k = DegenerateCorner(f); k >= 0) {
        // 0x1E0 covers the four sharp-edge bits. They are rebuilt in a separate value because the
        // loop still reads the old ones from f.flags.
        uint16_t flags = uint16_t(f.flags & ~(kZcoFaceQuad | 0x1E0));
        int to = 0;
        for (int from = 0; from < 4; ++from) {
            if (from == k)
                continue;
            f.corners[to] = f.corners[from];
            f.neighbours[to] = f.neighbours[from];
            if (f.flags & ZcoFaceSharpEdge(from))
                flags |= ZcoFaceSharpEdge(to);
            ++to;
        }
        f.corners[3] = f.corners[2];
        f.neighbours[3] = f.neighbours[2];
        f.flags = flags;
    }
}

bool SplitsEveryUse(uint32_t split) {
    return split == 0xFFFFu || split == 0xFFFFFFFFu;
}

// The whole mask must be set; a vertex with only some of its bits is treated as not grouping.
bool GroupsBySmoothEdges(uint16_t flags) {
    return (flags & kZcoVertexSmoothGroups) == kZcoVertexSmoothGroups;
}

} // namespace

bool ZcoMaterialHasTextureName(const ZcoMaterial& m, size_t name_count) {
    return (m.flags & kZcoMatTextured) && m.texture_index < name_count;
}

bool PlanZcoModel(const ZcoPlanInput& in, ZcoPlan& out) {
    // Cleared before any check, so a refused input leaves an empty plan and nothing from an
    // earlier call.
    out = ZcoPlan();
    if (!in.records)
        return false;
    const ZcoRecords& rec = *in.records;
    // The limit also keeps use numbers, 4 i + c, well inside 32 bits: 4 times 2^24 is 2^26.
    if (rec.faces.size() > kZcoMaxFaces)
        return false;
    WalkDescriptors(in, out);
    // Must be settled before groups are assigned, as it decides whether they separate subsets and
    // what node ids mean.
    out.animated = out.animated || in.animated;
    out.materials = rec.materials;

    const uint32_t face_count = uint32_t(rec.faces.size());
    const uint32_t vertex_count = uint32_t(rec.vertices.size());
    std::vector<WorkFace> faces(face_count);
    for (uint32_t i = 0; i < face_count; ++i) {
        WorkFace& w = faces[i];
        w.f = rec.faces[i];
        w.material = w.f.material;
        w.kept = w.material < rec.materials.size();
        // Just the corners in use are checked, so a triangle's fourth corner may hold anything.
        for (int c = 0; c < w.Corners(); ++c)
            w.kept = w.kept && w.f.corners[c] < vertex_count;
        if (!w.kept) {
            ++out.dropped_faces;
            continue;
        }
        // With no normals at all, 0 is still not a valid index; the winding test guards for that
        // by checking that the list is not empty.
        if (w.f.normal >= rec.normals.size())
            w.f.normal = 0;
        // A face that is its own neighbour means no neighbour to the smoothing walk, which can
        // then index faces without a range check.
        for (uint32_t& n : w.f.neighbours)
            if (n >= face_count)
                n = i;
    }

    if (!in.expanded)
        AssignFaceTextures(faces, out.materials, rec.texture_names.size());
    // Has to come before the uses are counted, because removing a corner shifts the later ones and
    // so changes their use numbers.
    for (WorkFace& w : faces)
        if (w.kept)
            FixDegenerateQuad(w.f);

    // Uses: corner c of face i is use 4 i + c; each vertex lists its uses in face order.
    std::vector<uint32_t> first_use(vertex_count + 1, 0);
    // Counts go one slot high so that the running sum turns them into start positions: vertices
    // with 2, 0 and 3 uses give 0, 2, 0, 3 and then 0, 2, 2, 5. The uses of v lie from
    // first_use[v] up to first_use[v + 1].
    for (const WorkFace& w : faces)
        if (w.kept)
            for (int c = 0; c < w.Corners(); ++c)
                ++first_use[w.f.corners[c] + 1];
    for (uint32_t v = 0; v < vertex_count; ++v)
        first_use[v + 1] += first_use[v];
    std::vector<uint32_t> uses(first_use[vertex_count]);
    {
        // A moving copy of the starts, so that first_use itself stays valid for the numbering
        // below.
        std::vector<uint32_t> fill(first_use.begin(), first_use.end() - 1);
        for (uint32_t i = 0; i < face_count; ++i)
            if (faces[i].kept)
                for (int c = 0; c < faces[i].Corners(); ++c)
                    uses[fill[faces[i].f.corners[c]]++] = 4 * i + uint32_t(c);
    }
    // Indexed by use number; the value is local to its vertex until first_output is added.
    std::vector<uint32_t> number(size_t(face_count) * 4, kNoNumber);
    std::vector<uint32_t> first_output(vertex_count + 1, 0);
    std::vector<uint32_t> pending;
    for (uint32_t v = 0; v < vertex_count; ++v) {
        const ZcoVertex& vx = rec.vertices[v];
        uint32_t next = 0;
        const uint32_t* begin = uses.data() + first_use[v];
        const uint32_t* end = uses.data() + first_use[v + 1];
        // Construction mode overrides both vertex rules, so every use of a vertex shares its
        // single output.
        if (in.construction || (!GroupsBySmoothEdges(vx.flags) && !SplitsEveryUse(vx.split))) {
            for (const uint32_t* u = begin; u != end; ++u)
                number[*u] = 0;
            next = 1;
        } else if (GroupsBySmoothEdges(vx.flags)) {
            // Every use that smooth edges connect around the vertex shares one output vertex, however far
            // round the fan: joining only the faces next to the first use would split a smooth fan of four or
            // more faces into facets.
            for (const uint32_t* u = begin; u != end; ++u) {
                if (number[*u] != kNoNumber)
                    continue;
                number[*u] = next;
                pending.assign(1, *u);
                while (!pending.empty()) {
                    const uint32_t use = pending.back();
                    pending.pop_back();
                    const WorkFace& w = faces[use / 4];
                    const int k = w.Corners(), c = int(use % 4);
                    // The two edges meeting at corner c are the one leaving it and the one
                    // arriving: for corner 0 of a triangle, edges 0 and 2.
                    for (int edge : {c, (c + k - 1) % k}) {
                        if (w.Sharp(edge))
                            continue;
                        const uint32_t across = w.f.neighbours[edge];
                        if (across == use / 4 || !faces[across].kept)
                            continue;
                        const WorkFace& g = faces[across];
                        for (int d = 0; d < g.Corners(); ++d)
                            if (g.f.corners[d] == v) {
                                // A use is queued only when it gets its number, so each is visited
                                // once and the walk ends even on a closed fan or inconsistent
                                // neighbour links.
                                if (number[4 * across + d] == kNoNumber) {
                                    number[4 * across + d] = next;
                                    pending.push_back(4 * across + uint32_t(d));
                                }
                                break;
                            }
                    }
                }
                ++next;
            }
        } else {
            for (const uint32_t* u = begin; u != end; ++u)
                number[*u] = next++;
        }
        // A vertex without uses still takes one slot; the final compaction removes it. Totals of
        // 3, 0 and 1 give starts 0, 3, 4 and an end of 5.
        first_output[v + 1] = first_output[v] + std::max<uint32_t>(next, 1);
    }

    // Groups and marks, then the sort by (mark, group, material).
    uint32_t at = 0;
    for (size_t j = 0; j < rec.groups.size() && at < face_count; ++j) {
        // Widened to 64 bits so that negating the lowest 32-bit count cannot overflow.
        const int64_t n = rec.groups[j].face_count;
        const uint64_t take = std::min<uint64_t>(uint64_t(n < 0 ? -n : n), face_count - at);
        // Groups cover faces in record order, dropped ones included, so skipping those here would
        // shift every later group. Faces beyond the last group stay unmarked in group 0.
        for (uint64_t i = 0; i < take; ++i, ++at) {
            faces[at].group = out.animated ? uint32_t(j) : 0;
            faces[at].marked = n < 0;
        }
    }
    std::vector<uint32_t> order;
    order.reserve(face_count);
    for (uint32_t i = 0; i < face_count; ++i)
        if (faces[i].kept)
            order.push_back(i);
    auto key = [&](uint32_t i) {
        return std::make_tuple(faces[i].marked, faces[i].group, faces[i].material);
    };
    // Sorting makes equal keys adjacent, which the subset loop relies on; stability keeps record
    // order within a subset. Unmarked faces come first.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });

    // Triangles and subsets.
    std::vector<uint32_t> triangles;
    triangles.reserve(order.size() * 6);
    auto position = [&](uint32_t v) { return rec.vertices[v].position; };
    for (size_t s = 0; s < order.size();) {
        const auto subset_key = key(order[s]);
        ZcoPlanSubset subset{};
        subset.first_triangle = uint32_t(triangles.size() / 3);
        for (; s < order.size() && key(order[s]) == subset_key; ++s) {
            const uint32_t i = order[s];
            const WorkFace& w = faces[i];
            const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int t = 0; t < (w.Corners() == 4 ? 2 : 1); ++t) {
                int c[3] = {tri[t][0], tri[t][1], tri[t][2]};
                const uint32_t a = w.f.corners[c[0]], b = w.f.corners[c[1]], d = w.f.corners[c[2]];
                // Compares vertex indices, not positions, so distinct vertices at the same place
                // still make a triangle.
                if (a == b || b == d || a == d)
                    continue;
                if (!in.expanded && !rec.normals.empty()) {
                    const float* p0 = position(a);
                    const float* p1 = position(b);
                    const float* p2 = position(d);
                    const double e1[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1],
                                          double(p1[2]) - p0[2]};
                    const double e2[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1],
                                          double(p2[2]) - p0[2]};
                    const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                             e1[0] * e2[1] - e1[1] * e2[0]};
                    const auto& n = rec.normals[w.f.normal];
                    // Corners (0,0,0), (1,0,0), (0,1,0) have cross product (0,0,1); a stored
                    // normal of (0,0,-1) gives -1, so the last two swap. Corner slots are swapped
                    // rather than vertices, so the use-number lookup below still matches.
                    if (n[0] * cross[0] + n[1] * cross[1] + n[2] * cross[2] < 0)
                        std::swap(c[1], c[2]);
                }
                for (int k : c)
                    triangles.push_back(first_output[w.f.corners[k]] + number[4 * i + uint32_t(k)]);
            }
        }
        subset.triangle_count = uint32_t(triangles.size() / 3) - subset.first_triangle;
        // Skipping empty subsets before they are added keeps the running node ids of a model that
        // is not animated equal to subset positions.
        if (subset.triangle_count == 0)
            continue;
        const auto& [marked, group, material] = subset_key;
        subset.material = material;
        subset.marked = marked;
        subset.node_id = out.animated ? int32_t(group) : int32_t(out.subsets.size());
        const ZcoMaterial& m = out.materials[material];
        subset.texture_index =
            ZcoMaterialHasTextureName(m, rec.texture_names.size()) ? int32_t(m.texture_index) : -1;
        out.subsets.push_back(subset);
    }

    // Only the output vertices that triangles use, in order of first use.
    std::vector<uint32_t> renumber(first_output[vertex_count], kNoNumber);
    std::vector<uint32_t> source(first_output[vertex_count]);
    for (uint32_t v = 0; v < vertex_count; ++v)
        for (uint32_t o = first_output[v]; o < first_output[v + 1]; ++o)
            source[o] = v;
    // Rewrites the indices in place: 7, 3, 9, 9, 3, 2 becomes 0, 1, 2, 2, 1, 3. Split outputs of
    // one vertex become separate entries with equal position and texture coordinates.
    for (uint32_t& t : triangles) {
        if (renumber[t] == kNoNumber) {
            renumber[t] = uint32_t(out.vertices.size());
            const ZcoVertex& vx = rec.vertices[source[t]];
            out.vertices.push_back({{vx.position[0], vx.position[1], vx.position[2]}, vx.u, vx.v});
        }
        t = renumber[t];
    }
    out.triangles = std::move(triangles);
    return true;
}

ZcoColourBlock ZcoMaterialColours(const ZcoMaterial& m) {
    ZcoColourBlock c{};
    for (int i = 0; i < 3; ++i) {
        c.diffuse[i] = m.diffuse_factor * m.colour[i];
        c.ambient[i] = m.ambient_factor * m.colour[i];
        c.specular[i] = m.specular_factor * m.specular[i];
    }
    // Transparency is the inverse of alpha: 0.25 gives 0.75.
    c.diffuse[3] = m.transparency == 0 ? 1.0f : 1.0f - m.transparency;
    c.ambient[3] = c.specular[3] = 1.0f;
    if (m.flags & kZcoMatEmissive)
        std::copy(c.diffuse, c.diffuse + 4, c.emissive);
    // Shininess above 1 is squared, so 4 gives 16; 1 or less falls back to 5.
    c.power = m.shininess > 1 ? m.shininess * m.shininess : 5.0f;
    return c;
}

void ApplyZcoTableEntry(ZcoColourBlock& c, const ZcoMaterial& m, const ZcoEmbeddedTexture& e) {
    // Specular is cleared for image and reuse entries too, before the colour-only part.
    for (int i = 0; i < 3; ++i)
        c.specular[i] = 0;
    if (e.kind != ZcoEmbeddedTexture::kColour)
        return;
    // Keeping the colour multiplies the diffuse already in the block, so ZcoMaterialColours must
    // have run. For a byte of 51, which is 0.2, a diffuse of 0.5 gives 0.1; otherwise a factor of
    // 0.8 gives 0.16. Alpha is untouched.
    for (int i = 0; i < 3; ++i)
        c.diffuse[i] = e.rgb[i] / 255.0f * ((m.flags & kZcoMatKeepColour) ? c.diffuse[i] : m.diffuse_factor);
}

void ApplyZcoReflectionRule(ZcoColourBlock& c, const ZcoMaterial& m, bool has_texture) {
    if (!(m.flags & kZcoMatReflection) || !has_texture || (m.flags & kZcoMatKeepColour))
        return;
    // Alpha, emissive and power keep their earlier values.
    for (int i = 0; i < 3; ++i) {
        c.diffuse[i] = 1;
        c.ambient[i] = 0;
        c.specular[i] = 0;
    }
}

// Holds a view of the entries, so their storage must outlive the index and stay unmoved.
ZcoTableIndex::ZcoTableIndex(std::span<const ZcoEmbeddedTexture> entries) : entries_(entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        // emplace ignores a key already there, which is what makes the first entry for a texture
        // index win.
        first_.emplace(entries[i].TextureIndex(), uint32_t(i));
        // Places skipped by dropped entries stay -1: entries at places 0 and 2 give 0, -1, 1.
        if (entries[i].entry >= at_place_.size())
            at_place_.resize(size_t(entries[i].entry) + 1, -1);
        at_place_[entries[i].entry] = int32_t(i);
    }
}

// Keys have 15 bits, so an index of 0x8000 or more finds nothing.
const ZcoEmbeddedTexture* ZcoTableIndex::First(uint32_t texture_index) const {
    const auto found = first_.find(texture_index);
    return found != first_.end() ? &entries_[found->second] : nullptr;
}

int32_t ZcoTableIndex::AtPlace(uint32_t place) const {
    return place < at_place_.size() ? at_place_[place] : -1;
}

} // namespace ZTX
