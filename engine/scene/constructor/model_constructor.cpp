// Model constructor: collecting faces, cutting by planes, welding, subsets and flatness.

#include "engine/scene/constructor/model_constructor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace ZTX {

namespace {

// Collects faces as loose triangles and turns them into an indexed, welded mesh divided into
// subsets. The Add methods append three entries to corners and one to attributes per triangle, so
// corner p belongs to triangle p / 3; the later steps rely on that. Finish then runs the stages in
// a fixed order: plane cuts with caps, welding and subsets, flatness, and last the line segments.
// Each attribute record in these lists holds its own material reference, so copying or dropping a
// record has to be matched by Ref or Unref.
constexpr uint32_t kMaxIndexSpan = 1u << 20;
// Absolute tolerance, applied to each position and texture component separately.
constexpr float kWeldTolerance = 0.00001f;

using smath::Vec3;

Vec3 Pos(const ModelVertexStruct_TYP& v) {
    return smath::Load3(v.position);
}

// Zero or more means the kept side, below zero the cut side. The plane need not be normalized for
// cutting, as the scale cancels out in the edge ratio.
float Side(const float plane[4], const ModelVertexStruct_TYP& v) {
    return plane[0] * v.position[0] + plane[1] * v.position[1] + plane[2] * v.position[2] + plane[3];
}

// The point at t along a to b, position and texture coordinates alike.
ModelVertexStruct_TYP Lerp(const ModelVertexStruct_TYP& a, const ModelVertexStruct_TYP& b, float t) {
    ModelVertexStruct_TYP r{};
    for (int i = 0; i < 3; ++i)
        r.position[i] = a.position[i] + t * (b.position[i] - a.position[i]);
    r.u = a.u + t * (b.u - a.u);
    r.v = a.v + t * (b.v - a.v);
    return r;
}

// Into a field of a packed record, which may not be aligned.
void StorePacked(Vec3 v, float* out) {
    const float f[3] = {v.x, v.y, v.z};
    std::memcpy(out, f, sizeof(f));
}

float LengthSquared(Vec3 v) {
    return smath::Dot(v, v);
}

// Values within the tolerance count as equal: 1.0 against 1.000005 gives 0.
int CompareWithTolerance(float a, float b) {
    if (a < b - kWeldTolerance)
        return -1;
    if (a > b + kWeldTolerance)
        return 1;
    return 0;
}

// Bottom-up merge sort: the weld order is not a strict weak order (equality within a tolerance is not
// transitive), so only a sort that never leaves the array may use it.
void MergeSort(std::vector<uint32_t>& v, const std::function<int(uint32_t, uint32_t)>& cmp) {
    std::vector<uint32_t> tmp(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            // Both bounds are clamped, so a short or lone last run is still copied: with 5
            // elements and width 1, the run at 4 has mid = hi = 5. The copy is needed because the
            // whole array is swapped after each pass.
            size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = cmp(v[j], v[i]) < 0 ? v[j++] : v[i++];
            while (i < mid)
                tmp[k++] = v[i++];
            while (j < hi)
                tmp[k++] = v[j++];
        }
        v.swap(tmp);
    }
}

} // namespace

ModelConstructor_::ModelConstructor_(MaterialRefOps ops) : ops_(ops) {}

// Gives back the one reference held by each stored record and by the current material. A material
// put into these containers needs a reference of its own, or it is released once too often here.
ModelConstructor_::~ModelConstructor_() {
    for (auto& p : clipPlanes)
        Unref(p.capMaterial);
    for (auto& set : clipPlaneSets)
        for (auto& p : set)
            Unref(p.capMaterial);
    Unref(current.material);
    ReleaseAttributes(attributes);
    ReleaseAttributes(lineAttributes);
    for (auto& s : subsets)
        Unref(s.material);
}

void ModelConstructor_::ReleaseAttributes(std::vector<FaceAttributeStruct_TYP>& list) {
    for (auto& a : list)
        Unref(a.material);
    list.clear();
}

// The pointer is stored without Ref, so the caller's reference passes to the constructor, which
// drops it at the next call or on destruction.
void ModelConstructor_::SetMaterial(Material_* material) {
    Material_* old = current.material;
    current.material = material;
    Unref(old);
}

// Without texture coordinates they come from the untransformed position as x and 1 - y: (0.25,
// 0.25) gives (0.25, 0.75). A corner callback takes the place of both matrices.
ModelVertexStruct_TYP ModelConstructor_::MakeCorner(const float* position, const float* uv) const {
    ModelVertexStruct_TYP c{};
    std::memcpy(c.position, position, sizeof(c.position));
    c.u = uv ? uv[0] : position[0];
    c.v = uv ? uv[1] : 1.0f - position[1];
    if (cornerCallback) {
        float t[2] = {c.u, c.v};
        cornerCallback(cornerUser, &c, t);
        // The values in t win over whatever the callback wrote to the corner's own u and v.
        c.u = t[0];
        c.v = t[1];
        return c;
    }
    if (positionMatrixOn)
        smath::Store3(smath::TransformCoord(Pos(c), positionMatrix), c.position);
    if (textureMatrixOn) {
        // A 2D point (u, v, 0, 1) through the matrix, divided by w.
        Vec3 t = smath::TransformCoord({c.u, c.v, 0.0f}, textureMatrix);
        c.u = t.x;
        c.v = t.y;
    }
    return c;
}

// Keeps the direction of the longest edge for the current group. longestEdge holds a squared
// length, and the stored direction is left unnormalized until Weld. The strict comparison keeps
// the first of equally long edges.
void ModelConstructor_::TrackEdge(const ModelVertexStruct_TYP& a, const ModelVertexStruct_TYP& b) {
    Vec3 d = smath::Sub(Pos(b), Pos(a));
    float len = LengthSquared(d);
    if (len > longestEdge) {
        if (current.groupId >= groupDirections.size())
            groupDirections.resize(size_t(current.groupId) + 1, Vec3{0, 0, 0});
        groupDirections[current.groupId] = d;
        longestEdge = len;
    }
}

// Appends to both lists together so that they stay in step, and takes one material reference for
// the new record. The corners passed in must not lie inside toCorners, because the first push_back
// may move its storage.
void ModelConstructor_::AppendTriangle(const ModelVertexStruct_TYP& a, const ModelVertexStruct_TYP& b,
                                       const ModelVertexStruct_TYP& c, const FaceAttributeStruct_TYP& attr,
                                       std::vector<ModelVertexStruct_TYP>& toCorners,
                                       std::vector<FaceAttributeStruct_TYP>& toAttributes) {
    toCorners.push_back(a);
    toCorners.push_back(b);
    toCorners.push_back(c);
    Ref(attr.material);
    toAttributes.push_back(attr);
}

// Splits the polygon into a fan around corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4).
// With flip set each triangle is written in reverse, such as (2,1,0). Fewer than three corners add
// nothing and still succeed, even with null positions.
int32_t ModelConstructor_::AddPolygon(const float* positions, uint32_t count, const float* uv) {
    if (count < 3)
        return kOk;
    if (!positions)
        return kEFail;
    auto corner = [&](uint32_t k) {
        return MakeCorner(positions + 3 * size_t(k), uv ? uv + 2 * size_t(k) : nullptr);
    };
    ModelVertexStruct_TYP c0 = corner(0), prev = corner(1);
    TrackEdge(c0, prev);
    for (uint32_t k = 2; k < count; ++k) {
        ModelVertexStruct_TYP ck = corner(k);
        if (flip) {
            AppendTriangle(ck, prev, c0, current, corners, attributes);
            TrackEdge(ck, prev);
        } else {
            AppendTriangle(c0, prev, ck, current, corners, attributes);
            TrackEdge(prev, ck);
        }
        prev = ck;
    }
    return kOk;
}

// perFace has to be 3 or 4, as the face buffer holds four corners and the first three are always
// used.
int32_t ModelConstructor_::AddIndexed(const float* positions, const uint32_t* idx, uint32_t count,
                                      const float* uv, uint32_t perFace) {
    if (count == 0)
        return kOk;
    if (!positions || !idx)
        return kEInvalidArg;
    const size_t n = size_t(count) * perFace;
    uint32_t lo = idx[0], hi = idx[0];
    for (size_t i = 1; i < n; ++i) {
        lo = std::min(lo, idx[i]);
        hi = std::max(hi, idx[i]);
    }
    // The tables below have one slot per index between the lowest and highest, used or not, so the
    // span bounds their memory. Indices 1000 to 1003 need only 4 slots.
    if (hi - lo > kMaxIndexSpan)
        return kEFail;
    // Each index is made into a corner once per call.
    std::vector<ModelVertexStruct_TYP> made(size_t(hi - lo) + 1);
    std::vector<uint8_t> have(size_t(hi - lo) + 1, 0);
    auto corner = [&](uint32_t index) -> const ModelVertexStruct_TYP& {
        size_t slot = index - lo;
        if (!have[slot]) {
            made[slot] = MakeCorner(positions + 3 * size_t(index), uv ? uv + 2 * size_t(index) : nullptr);
            have[slot] = 1;
        }
        return made[slot];
    };
    for (uint32_t f = 0; f < count; ++f) {
        const uint32_t* face = idx + size_t(f) * perFace;
        ModelVertexStruct_TYP e[4];
        for (uint32_t k = 0; k < perFace; ++k)
            e[k] = corner(face[flip ? perFace - 1 - k : k]);
        AppendTriangle(e[0], e[1], e[2], current, corners, attributes);
        // The second half of a quad shares the diagonal from e[0] to e[2] and keeps the winding of
        // the first: (3,0,2) turns the same way as (0,2,3).
        if (perFace == 4)
            AppendTriangle(e[3], e[0], e[2], current, corners, attributes);
        // Only the outline is tracked, including the side back to e[0]; a quad's diagonal never
        // becomes the group direction.
        for (uint32_t k = 0; k < perFace; ++k)
            TrackEdge(e[k], e[(k + 1) % perFace]);
    }
    return kOk;
}

int32_t ModelConstructor_::AddTriangles(const float* positions, const uint32_t* idx, uint32_t count,
                                        const float* uv) {
    return AddIndexed(positions, idx, count, uv, 3);
}

int32_t ModelConstructor_::AddQuads(const float* positions, const uint32_t* idx, uint32_t count,
                                    const float* uv) {
    return AddIndexed(positions, idx, count, uv, 4);
}

// Orders corners by group, material and sort word before the tolerant comparison of position and
// texture coordinates. The first three are exact, so after sorting the corners of one group and
// material are contiguous, which BuildSubsets needs. A result of 0 means the two corners can share
// a vertex.
int CompareConstructorCorners(const ModelConstructor_& c, uint32_t p, uint32_t q) {
    const FaceAttributeStruct_TYP& a = c.attributes[p / 3];
    const FaceAttributeStruct_TYP& b = c.attributes[q / 3];
    if (a.groupId != b.groupId)
        return a.groupId < b.groupId ? -1 : 1;
    const Material_* ma = a.material;
    const Material_* mb = b.material;
    // std::less gives a total order for unrelated pointers, which the plain operator does not
    // promise. The order follows addresses, so it can differ between runs.
    if (ma != mb)
        return std::less<const Material_*>()(ma, mb) ? -1 : 1;
    if (a.sortWord != b.sortWord)
        return a.sortWord < b.sortWord ? -1 : 1;
    const ModelVertexStruct_TYP& u = c.corners[p];
    const ModelVertexStruct_TYP& v = c.corners[q];
    const float pu[5] = {u.position[0], u.position[1], u.position[2], u.u, u.v};
    const float pv[5] = {v.position[0], v.position[1], v.position[2], v.u, v.v};
    for (int i = 0; i < 5; ++i)
        if (int r = CompareWithTolerance(pu[i], pv[i]))
            return r;
    return 0;
}

// Applies the planes one after another, each to the result of the one before, and closes every cut
// with cap faces in a new group. Returns false when no geometry is left. The group id stays
// advanced on return, so later faces do not fall into a cap's group by accident.
bool ModelConstructor_::CutByPlanes(Material_* defaultCap, const std::vector<ClipPlaneStruct_TYP>& planes) {
    const FaceAttributeStruct_TYP saved = current;
    for (const ClipPlaneStruct_TYP& record : planes) {
        float plane[4];
        std::memcpy(plane, record.plane, sizeof(plane));
        smath::Mat4 capMatrix;
        std::memcpy(capMatrix.m, record.capMatrix, sizeof(capMatrix.m));

        // A new group for the cut; the cap's attributes are current while it is made.
        current.groupId++;
        groupDirections.resize(size_t(current.groupId) + 1, Vec3{0, 0, 0});
        groupDirections[current.groupId] = Vec3{0, 0, 0};
        longestEdge = 0.0f;
        // Borrowed without Ref; AppendTriangle takes a reference for each cap face. For this
        // reason current has to be restored from saved on both ways out, or the borrowed pointer
        // would later be released as if it were owned.
        current.material = record.capMaterial ? record.capMaterial : defaultCap;
        current.extraWord = record.capExtraWord;
        current.classWord = record.capClassWord;
        current.mirror = 0;
        current.planar = 0;

        std::vector<ModelVertexStruct_TYP> freshCorners;
        std::vector<FaceAttributeStruct_TYP> freshAttributes;
        std::vector<ModelVertexStruct_TYP> segments; // two points each
        bool kept = false;
        for (size_t t = 0; t + 2 < corners.size(); t += 3) {
            const ModelVertexStruct_TYP* tri = &corners[t];
            const FaceAttributeStruct_TYP& attr = attributes[t / 3];
            float d[3] = {Side(plane, tri[0]), Side(plane, tri[1]), Side(plane, tri[2])};
            // A corner exactly on the plane counts as kept, so a triangle that only touches it
            // from the kept side passes through whole.
            int cut = (d[0] < 0) + (d[1] < 0) + (d[2] < 0);
            if (cut == 0) {
                AppendTriangle(tri[0], tri[1], tri[2], attr, freshCorners, freshAttributes);
                kept = true;
                continue;
            }
            if (cut == 3)
                continue;
            kept = true;
            // The point on the edge from kept corner k to cut corner x.
            auto cross = [&](int k, int x) { return Lerp(tri[k], tri[x], d[k] / (d[k] - d[x])); };
            if (cut == 2) {
                // One corner remains. The smaller triangle keeps the winding, and its new edge is
                // recorded in that same direction, from kn to pk.
                int k = d[0] >= 0 ? 0 : d[1] >= 0 ? 1 : 2;
                int n = (k + 1) % 3, p = (k + 2) % 3;
                ModelVertexStruct_TYP kn = cross(k, n), pk = cross(k, p);
                AppendTriangle(tri[k], kn, pk, attr, freshCorners, freshAttributes);
                segments.push_back(kn);
                segments.push_back(pk);
            } else {
                // Two corners remain, leaving the quad n, p, px, xn, which is split into two
                // triangles. The segment px to xn again follows the winding, so that neighbouring
                // triangles yield segments where one ends at the start of the next.
                int x = d[0] < 0 ? 0 : d[1] < 0 ? 1 : 2;
                int n = (x + 1) % 3, p = (x + 2) % 3;
                ModelVertexStruct_TYP px = cross(p, x), xn = cross(n, x);
                AppendTriangle(tri[n], tri[p], px, attr, freshCorners, freshAttributes);
                AppendTriangle(tri[n], px, xn, attr, freshCorners, freshAttributes);
                segments.push_back(px);
                segments.push_back(xn);
            }
        }
        // The plane removed everything. corners and attributes still hold the state before this
        // plane, so callers have to go by the return value, not by whether the lists are empty.
        if (!kept) {
            ReleaseAttributes(freshAttributes);
            uint32_t group = current.groupId;
            current = saved;
            current.groupId = group;
            return false;
        }

        // Chain the cut segments into loops and close each loop with a fan.
        std::vector<bool> used(segments.size() / 2, false);
        size_t remaining = used.size();
        while (remaining) {
            size_t first = 0;
            while (used[first])
                ++first;
            used[first] = true;
            --remaining;
            std::vector<ModelVertexStruct_TYP> loop{segments[2 * first], segments[2 * first + 1]};
            for (bool found = true; found && remaining;) {
                found = false;
                for (size_t s = 0; s < used.size(); ++s) {
                    if (used[s])
                        continue;
                    // Squared distance, so end and start may be about 0.00001 apart. Only a
                    // segment's start is tested, which relies on all segments running the same way
                    // round.
                    if (LengthSquared(smath::Sub(Pos(segments[2 * s]), Pos(loop.back()))) < 1e-10f) {
                        used[s] = true;
                        --remaining;
                        loop.push_back(segments[2 * s + 1]);
                        found = true;
                        break;
                    }
                }
            }
            // A single segment with no continuation encloses no area and gets no cap.
            if (loop.size() < 3)
                continue;
            // Cap texture coordinates come from the position through the plane's cap matrix, not
            // from the interpolated ones.
            auto capCorner = [&](const ModelVertexStruct_TYP& p) {
                ModelVertexStruct_TYP c = p;
                Vec3 t = smath::TransformCoord(Pos(p), capMatrix);
                c.u = t.x;
                c.v = t.y;
                return c;
            };
            for (size_t k = 2; k < loop.size(); ++k) {
                Vec3 n = smath::Cross(smath::Sub(Pos(loop[k]), Pos(loop[0])),
                                      smath::Sub(Pos(loop[k]), Pos(loop[k - 1])));
                // Skips slivers, and also the last step of a closed loop: a square cut gives five
                // points, the fifth equal to the first, so its cross product vanishes.
                if (LengthSquared(n) <= 5e-9f)
                    continue;
                // The loop follows the winding of the kept faces, so the fan runs backwards (0, k,
                // k - 1) to make the cap face the opposite way along the shared edge.
                AppendTriangle(capCorner(loop[0]), capCorner(loop[k]), capCorner(loop[k - 1]), current,
                               freshCorners, freshAttributes);
            }
        }

        // The fresh lists replace the old ones, without triangles that have a vanishing edge.
        ReleaseAttributes(attributes);
        corners.clear();
        for (size_t t = 0; t < freshAttributes.size(); ++t) {
            const ModelVertexStruct_TYP* tri = &freshCorners[3 * t];
            bool tiny = false;
            for (int e = 0; e < 3; ++e)
                tiny |= LengthSquared(smath::Sub(Pos(tri[(e + 1) % 3]), Pos(tri[e]))) <= 1e-9f;
            if (tiny) {
                // A dropped triangle gives its reference back, while a kept one carries it over
                // with the copied record, hence no Ref below.
                Unref(freshAttributes[t].material);
                continue;
            }
            corners.insert(corners.end(), tri, tri + 3);
            attributes.push_back(freshAttributes[t]);
        }
    }
    // Everything but the group id is current again as it was before the cut.
    uint32_t group = current.groupId;
    current = saved;
    current.groupId = group;
    return !corners.empty();
}

// Sorts corner numbers so that equal corners become neighbours, then stores one vertex per run of
// equals. Needs at least one corner, since order[0] is read unconditionally; Finish checks this.
// Corners that differ in group, material or sort word never share a vertex.
void ModelConstructor_::Weld() {
    const uint32_t n = uint32_t(corners.size());
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
        order[i] = i;
    MergeSort(order, [this](uint32_t p, uint32_t q) { return CompareConstructorCorners(*this, p, q); });
    // Has to come before BuildSubsets, which copies these directions into the subsets.
    for (Vec3& d : groupDirections)
        d = smath::Normalize(d);
    std::vector<uint32_t> weldIndex(n);
    welded.clear();
    uint32_t last = order[0];
    welded.push_back(corners[last]);
    weldIndex[last] = 0;
    for (uint32_t k = 1; k < n; ++k) {
        uint32_t c = order[k];
        // Compares with the corner that started the vertex, not with the previous one, so a chain
        // of small steps cannot drift. For x = 0, 0.000008 and 0.000016 the first two merge and
        // the third starts a new vertex.
        if (CompareConstructorCorners(*this, c, last) != 0) {
            welded.push_back(corners[c]);
            last = c;
        }
        weldIndex[c] = uint32_t(welded.size() - 1);
    }
    BuildSubsets(order);
    indices.clear();
    // Writes each triangle once, when its first corner turns up in sorted order. A triangle's
    // three corners share one attribute record and so sort into the same subset range, which makes
    // the faces written match the firstFace and faceCount of the subsets.
    for (uint32_t c : order)
        if (c % 3 == 0)
            for (uint32_t k = 0; k < 3; ++k)
                indices.push_back(weldIndex[c + k]);
}

// Makes one subset for each run of equal material and group. Run lengths are multiples of three
// because triangles never straddle runs: 6 corners of group 0 and 3 of group 1 give face ranges
// (0, 2) and (2, 1). A different sort word does not end a run; the remaining words are taken from
// the run's first corner.
void ModelConstructor_::BuildSubsets(const std::vector<uint32_t>& order) {
    const size_t n = order.size();
    for (size_t start = 0; start < n;) {
        const FaceAttributeStruct_TYP& a = attributes[order[start] / 3];
        size_t end = start + 1;
        while (end < n) {
            const FaceAttributeStruct_TYP& b = attributes[order[end] / 3];
            if (b.material != a.material || b.groupId != a.groupId)
                break;
            ++end;
        }
        SubsetStruct_TYP s = MakeEmptySubset();
        s.firstFace = uint32_t(start / 3);
        s.faceCount = uint32_t((end - start) / 3);
        s.material = a.material;
        // The subset holds its own reference, apart from those of the attribute records.
        Ref(a.material);
        s.extraWord = a.extraWord;
        s.materialClass = a.classWord;
        s.animationNodeId = int32_t(a.groupId);
        s.containerWords[0] = s.containerWords[1] = -1;
        if (a.groupId < groupDirections.size())
            StorePacked(groupDirections[a.groupId], s.tangent);
        std::memcpy(s.plane, a.plane, sizeof(s.plane));
        std::memcpy(s.mirrorPlane, a.mirrorPlane, sizeof(s.mirrorPlane));
        s.planar = a.planar;
        s.mirror = a.mirror;
        subsets.push_back(s);
        start = end;
    }
}

// Compares every face normal with that of the first usable face and, if they agree, stores the
// common plane. Reads welded and indices, so it can only run after Weld.
void ModelConstructor_::MarkFlatSubsets() {
    for (SubsetStruct_TYP& s : subsets) {
        bool haveReference = false, flat = true;
        Vec3 n0{}, p0{};
        for (uint32_t f = s.firstFace; f < s.firstFace + s.faceCount && flat; ++f) {
            Vec3 c0 = Pos(welded[indices[3 * size_t(f)]]), c1 = Pos(welded[indices[3 * size_t(f) + 1]]),
                 c2 = Pos(welded[indices[3 * size_t(f) + 2]]);
            Vec3 n = smath::Cross(smath::Sub(c1, c0), smath::Sub(c2, c0));
            // Faces with almost no area have no dependable normal and do not count; a subset made
            // up only of such faces stays unmarked.
            if (!(smath::Length(n) > 0.000001f))
                continue;
            n = smath::Normalize(n);
            if (!haveReference) {
                haveReference = true;
                n0 = n;
                p0 = c0;
            } else if (smath::Dot(n, n0) < 0.9999f) {
                flat = false;
            }
        }
        if (!flat || !haveReference)
            continue;
        // Normal and offset such that points on the plane give 0: normal (0, 0, 1) through z = 2
        // gives (0, 0, 1, -2).
        const float plane[4] = {n0.x, n0.y, n0.z, -smath::Dot(n0, p0)};
        // Planes already given by the face attributes are kept, and only absent ones are filled
        // in. The planar flag is tested before it is set below.
        if (!s.mirror) {
            s.mirror = 1;
            std::memcpy(s.mirrorPlane, plane, sizeof(plane));
        }
        if (!s.planar)
            std::memcpy(s.plane, plane, sizeof(plane));
        StorePacked(n0, s.normal);
        s.planar = 1;
    }
}

void ModelConstructor_::BuildLines() {
    lineVertices.clear();
    if (lines.empty())
        return;
    std::map<const Material_*, size_t> bySubset;
    for (size_t i = 0; i < subsets.size(); ++i) {
        const Material_* m = subsets[i].material;
        // emplace keeps the first entry, so when several groups use one material its lines go to
        // the earliest subset.
        bySubset.emplace(m, i);
    }
    // Takes only segments that have both end points and an attribute record.
    const size_t segmentCount = std::min(lines.size() / 2, lineAttributes.size());
    std::vector<std::vector<size_t>> perSubset(subsets.size());
    for (size_t g = 0; g < segmentCount; ++g) {
        const FaceAttributeStruct_TYP& a = lineAttributes[g];
        const Material_* material = a.material;
        auto it = bySubset.find(material);
        // No face uses this material, so a subset is added just for the lines. perSubset has to
        // grow with it, since both are indexed by the same number.
        if (it == bySubset.end()) {
            SubsetStruct_TYP s = MakeEmptySubset();
            s.material = a.material;
            Ref(a.material);
            s.extraWord = a.extraWord;
            s.materialClass = a.classWord;
            s.animationNodeId = 0;
            std::memcpy(s.plane, a.plane, sizeof(s.plane));
            std::memcpy(s.mirrorPlane, a.mirrorPlane, sizeof(s.mirrorPlane));
            s.planar = a.planar;
            s.mirror = a.mirror;
            subsets.push_back(s);
            perSubset.emplace_back();
            it = bySubset.emplace(material, subsets.size() - 1).first;
        }
        perSubset[it->second].push_back(g);
    }
    ReleaseAttributes(lineAttributes);
    for (size_t i = 0; i < subsets.size(); ++i) {
        // Counts vertices, while lineCount counts segments: with 2 segments in subset 0 and 1 in
        // subset 1, the second starts at vertex 4.
        subsets[i].firstLineVertex = uint32_t(lineVertices.size());
        subsets[i].lineCount = uint32_t(perSubset[i].size());
        for (size_t g : perSubset[i]) {
            lineVertices.push_back(lines[2 * g]);
            lineVertices.push_back(lines[2 * g + 1]);
        }
    }
}

void ModelConstructor_::Finish() {
    if (corners.size() >= 3) {
        Material_* const startMaterial = current.material;
        // The common planes come first, so each alternative set works on what they left over.
        bool cut = CutByPlanes(startMaterial, clipPlanes);
        if (cut && !clipPlaneSets.empty()) {
            // Each alternative set cuts a copy of the geometry; with two or more sets the results are joined.
            const std::vector<ModelVertexStruct_TYP> keptCorners = corners;
            std::vector<FaceAttributeStruct_TYP> keptAttributes = attributes;
            // The copy needs references of its own, because cutting releases those of the live
            // list.
            for (auto& a : keptAttributes)
                Ref(a.material);
            std::vector<ModelVertexStruct_TYP> joinedCorners;
            std::vector<FaceAttributeStruct_TYP> joinedAttributes;
            const size_t n = clipPlaneSets.size();
            for (size_t i = 0; i < n; ++i) {
                bool ok = CutByPlanes(startMaterial, clipPlaneSets[i]);
                // With a single set the live lists already are the result. With more, a set that
                // cut everything away adds nothing to the joined lists.
                if (n >= 2 && ok) {
                    joinedCorners.insert(joinedCorners.end(), corners.begin(), corners.end());
                    for (auto& a : attributes) {
                        Ref(a.material);
                        joinedAttributes.push_back(a);
                    }
                }
                if (i + 1 < n) {
                    // Puts the geometry back as it was before this set, with fresh references, so
                    // that the next set does not cut what this one left.
                    ReleaseAttributes(attributes);
                    corners = keptCorners;
                    for (auto& a : keptAttributes) {
                        Ref(a.material);
                        attributes.push_back(a);
                    }
                } else if (n >= 2) {
                    // attributes is empty after this, so the swap leaves nothing in
                    // joinedAttributes that still owns a reference.
                    ReleaseAttributes(attributes);
                    corners.swap(joinedCorners);
                    attributes.swap(joinedAttributes);
                }
            }
            ReleaseAttributes(keptAttributes);
        }
        current.material = startMaterial;
        // Cutting may have left nothing to weld.
        if (cut && corners.size() >= 3) {
            Weld();
            MarkFlatSubsets();
        }
    }
    // Runs even without faces, so a model made of lines alone still gets its subsets. It follows
    // Weld because lines are attached to the face subsets by material.
    BuildLines();
}

} // namespace ZTX
