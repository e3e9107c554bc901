/*
 * Turns a model's input arrays into a plan of buckets that each stay within a vertex and a face
 * limit. PlanModelBuild checks the input, copies the subsets and clamps them to the arrays; input
 * within both limits becomes one bucket with its order unchanged. Larger input is renumbered
 * subset by subset, oversized subsets are cut into pieces, and neighbouring subsets are grouped
 * into buckets. Face offsets and line vertices come last, because they follow the final list of
 * subsets. The buckets point into the plan's own vectors, so those must not be resized once the
 * buckets exist.
 */
#include "engine/scene/model/model_build_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/result_codes.h"

namespace ZTX {

// Every byte is cleared first, so only the node id and the two container words start at something
// other than 0.
SubsetStruct_TYP MakeEmptySubset() {
    SubsetStruct_TYP s;
    std::memset(&s, 0, sizeof(s));
    s.animationNodeId = -1;
    s.containerWords[0] = -1;
    s.containerWords[1] = -1;
    return s;
}

// Gives a unit vector at right angles to the segment, tilted towards +z. For a = (0, 0, 0) and b =
// (3, 0, 4), n is (-12, 0, 9) with length 15, so the result is (-0.8, 0, 0.6).
void LineNormal(const float a[3], const float b[3], float out[3]) {
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    // A segment along z, or one of no length, would make n zero, so it gets a fixed direction,
    // which is not of unit length.
    if (dx == 0.0f && dy == 0.0f) {
        out[0] = 1.0f;
        out[1] = 1.0f;
        out[2] = 0.0f;
        return;
    }
    float n[3] = {-dx * dz, -dy * dz, dx * dx + dy * dy};
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = len > 0.0f ? n[i] / len : 0.0f;
}

namespace {

// Marks a source vertex without a copy as well as the low end of an empty range; as the highest
// uint32_t it is also the right start for std::min.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The bytes a vertex given as bytes must hold at least: position and u, v.
constexpr uint32_t kShortestInputVertex = 20;

// Input vertex i in the model's vertex format.
ModelVertexStruct_TYP InputVertex(const ModelBuildInput& in, uint32_t i) {
    if (!in.vertexBytes)
        return in.vertices[i];
    // Zeroed first, because a stride shorter than the vertex fills only its leading fields. Bytes
    // of a longer stride past the vertex are ignored.
    ModelVertexStruct_TYP v{};
    std::memcpy(&v, in.vertexBytes + size_t(i) * in.vertexStride,
                std::min<size_t>(in.vertexStride, sizeof v));
    return v;
}

// Keeps each subset's faces and lines inside what the arrays hold.
void ClampSubsets(std::vector<SubsetStruct_TYP>& subsets, uint32_t faceCount, uint32_t lineVertexCount) {
    for (auto& s : subsets) {
        if (s.firstFace > faceCount)
            s.firstFace = faceCount;
        // Compared with the faces left instead of adding first and count, which could overflow.
        // With 10 faces, a subset starting at 8 with 5 faces keeps 2.
        if (s.faceCount > faceCount - s.firstFace)
            s.faceCount = faceCount - s.firstFace;
        // Only whole segments that lie inside the line vertices stay.
        if (s.firstLineVertex >= lineVertexCount)
            s.lineCount = 0;
        else
            s.lineCount = std::min(uint32_t(s.lineCount), (lineVertexCount - s.firstLineVertex) / 2);
    }
}

// The lowest and highest vertex index of each subset's faces (kNone and 0 for a subset without faces).
struct VertexRanges {
    std::vector<uint32_t> lo, hi;
};

// Renumbers the vertices so that each subset uses its own run and no face's corners lie span or more apart.
// The face array is rewritten in subset order and each subset's first face follows it; ranges gets each
// subset's vertex range.
bool ReorderVerticesBySubset(ModelBuildPlan& plan, const ModelBuildInput& in, uint32_t span,
                             VertexRanges& ranges) {
    size_t totalFaces = 0;
    for (const auto& s : plan.subsets)
        totalFaces += s.faceCount;
    if (totalFaces * 3 > 0xFFFFFFF0u)
        return false;
    // For each source vertex, the number of its most recent copy. The faces index this without a
    // check, so PlanModelBuild must have rejected corners outside the vertices.
    std::vector<uint32_t> latest(in.vertexCount, kNone);
    std::vector<ModelVertexStruct_TYP> vertices;
    std::vector<uint32_t> faces(totalFaces * 3);
    vertices.reserve(in.vertexCount);
    ranges.lo.assign(plan.subsets.size(), kNone);
    ranges.hi.assign(plan.subsets.size(), 0);
    uint32_t next = 0;
    // Appends another copy of a source vertex and makes it the one that later faces of the subset
    // reuse. Source vertices that no subset's face uses are never copied.
    auto fresh = [&](uint32_t src) {
        vertices.push_back(InputVertex(in, src));
        latest[src] = next;
        return next++;
    };
    uint32_t* out = faces.data();
    for (size_t i = 0; i < plan.subsets.size(); ++i) {
        SubsetStruct_TYP& s = plan.subsets[i];
        uint32_t subsetStart = next;
        uint32_t newFirst = uint32_t((out - faces.data()) / 3);
        uint32_t lo = kNone, hi = 0;
        for (uint32_t f = s.firstFace; f < s.firstFace + s.faceCount; ++f) {
            const uint32_t* src = &in.faces[size_t(f) * 3];
            uint32_t n[3];
            for (int c = 0; c < 3; ++c) {
                uint32_t l = latest[src[c]];
                // A copy numbered below subsetStart belongs to an earlier subset, so a vertex
                // shared by two subsets is duplicated. This keeps each subset's vertices in one
                // run.
                n[c] = (l == kNone || l < subsetStart) ? fresh(src[c]) : l;
            }
            static const int pairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
            // The corner with the lower number is copied again at the end of the run. With span 4,
            // next 6 and corners (0, 1, 5), corner 0 becomes 6 and corner 1 becomes 7, giving (6,
            // 7, 5). The second pass is there because a replacement can stretch a pair that was
            // already compared.
            for (int pass = 0; pass < 2; ++pass)
                for (const auto& p : pairs) {
                    int64_t diff = int64_t(n[p[0]]) - int64_t(n[p[1]]);
                    if (diff >= int64_t(span) || -diff >= int64_t(span)) {
                        int c = n[p[0]] < n[p[1]] ? p[0] : p[1];
                        n[c] = fresh(src[c]);
                    }
                }
            out[0] = n[0];
            out[1] = n[1];
            out[2] = n[2];
            out += 3;
            lo = std::min({lo, n[0], n[1], n[2]});
            hi = std::max({hi, n[0], n[1], n[2]});
        }
        // Written only after the loop above, which still reads the subset's faces at their input
        // position.
        s.firstFace = newFirst;
        ranges.lo[i] = lo;
        ranges.hi[i] = hi;
    }
    plan.vertices.swap(vertices);
    plan.faces.swap(faces);
    return true;
}

void CornerRange(const uint32_t* face, uint32_t& lo, uint32_t& hi) {
    lo = std::min({face[0], face[1], face[2]});
    hi = std::max({face[0], face[1], face[2]});
}

// Cuts subsets that hold too many faces or span too many vertices into pieces. Subsets without faces are
// dropped unless they have lines; every subset keeps the material slot of its input subset. The ranges
// follow the subsets.
bool SplitSubsetsFor16BitIndices(ModelBuildPlan& plan, uint32_t span, uint32_t faceLimit,
                                 VertexRanges& ranges) {
    bool needed = false;
    for (size_t i = 0; i < plan.subsets.size(); ++i) {
        const SubsetStruct_TYP& s = plan.subsets[i];
        // The face count is tested first because the range of an empty subset is meaningless: 0 -
        // kNone + 1 wraps round to 2.
        if (s.faceCount != 0 && (s.faceCount > faceLimit || ranges.hi[i] - ranges.lo[i] + 1 > span)) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return true;
    std::vector<SubsetStruct_TYP> out;
    std::vector<uint32_t> source;
    VertexRanges pieces;
    for (size_t i = 0; i < plan.subsets.size(); ++i) {
        const SubsetStruct_TYP& s = plan.subsets[i];
        if (s.faceCount == 0) {
            // Without faces and lines there is nothing to keep; its material slot needs no subset.
            if (s.lineCount != 0) {
                out.push_back(s);
                source.push_back(plan.subsetSource[i]);
                pieces.lo.push_back(kNone);
                pieces.hi.push_back(0);
            }
            continue;
        }
        SubsetStruct_TYP piece = s;
        uint32_t lo = kNone, hi = 0, taken = 0;
        for (uint32_t f = s.firstFace; f < s.firstFace + s.faceCount; ++f) {
            uint32_t a, b;
            CornerRange(&plan.faces[size_t(f) * 3], a, b);
            // A face wider than span fits no piece, so the whole plan fails. A vertex limit of 2,
            // for example, cannot hold a face with three different corners.
            if (b - a + 1 > span)
                return false;
            uint32_t nlo = std::min(lo, a), nhi = std::max(hi, b);
            // Faces are taken greedily in order: with a face limit of 100, a subset of 250 faces
            // becomes pieces of 100, 100 and 50. The first face always passes, as faceLimit is not
            // 0 and its own width was just checked, so no piece is stored without faces.
            if (taken < faceLimit && nhi - nlo + 1 <= span) {
                lo = nlo;
                hi = nhi;
                ++taken;
                continue;
            }
            piece.faceCount = taken;
            out.push_back(piece);
            source.push_back(plan.subsetSource[i]);
            pieces.lo.push_back(lo);
            pieces.hi.push_back(hi);
            piece.firstFace = f;
            // Provisional; the count is set from taken when the piece is stored.
            piece.faceCount = s.firstFace + s.faceCount - f;
            piece.lineCount = 0; // the lines stay with the first piece
            lo = a;
            hi = b;
            taken = 1;
        }
        piece.faceCount = taken;
        out.push_back(piece);
        source.push_back(plan.subsetSource[i]);
        pieces.lo.push_back(lo);
        pieces.hi.push_back(hi);
    }
    plan.subsets.swap(out);
    plan.subsetSource.swap(source);
    ranges = std::move(pieces);
    return true;
}

// The order matters: splitting needs the compact vertex runs and ranges that the reordering makes,
// and grouping needs subsets that each fit a bucket by themselves.
bool BuildIndexBuckets(ModelBuildPlan& plan, const ModelBuildInput& in) {
    VertexRanges ranges;
    if (!ReorderVerticesBySubset(plan, in, in.vertexLimit, ranges))
        return false;
    if (!SplitSubsetsFor16BitIndices(plan, in.vertexLimit, in.faceLimit, ranges))
        return false;
    const size_t n = plan.subsets.size();
    const std::vector<uint32_t>& lo = ranges.lo;
    const std::vector<uint32_t>& hi = ranges.hi;
    // Group consecutive subsets into buckets.
    struct Group {
        uint32_t firstSubset = 0, subsetCount = 0;
        uint32_t faces = 0, lo = kNone, hi = 0, lowFace = kNone, highFace = 0;
    };
    std::vector<Group> groups(1);
    for (size_t i = 0; i < n; ++i) {
        auto& s = plan.subsets[i];
        Group* g = &groups.back();
        if (s.faceCount != 0) {
            uint64_t total = uint64_t(g->faces) + s.faceCount;
            uint32_t nlo = std::min(g->lo, lo[i]), nhi = std::max(g->hi, hi[i]);
            // A group without faces accepts any subset, since the split has already made each one
            // fit. With a face limit of 100, subsets of 60, 30 and 20 faces give one group of 90
            // and one of 20.
            if (g->faces != 0 && (total > in.faceLimit || nhi - nlo + 1 > in.vertexLimit)) {
                groups.push_back(Group{uint32_t(i), 0});
                // push_back may have moved the groups, so the old pointer must not be used again.
                g = &groups.back();
                nlo = lo[i];
                nhi = hi[i];
            }
            g->faces += s.faceCount;
            g->lo = nlo;
            g->hi = nhi;
            g->lowFace = std::min(g->lowFace, uint32_t(s.firstFace));
            g->highFace = std::max(g->highFace, uint32_t(s.firstFace + s.faceCount - 1));
        }
        // A subset without faces joins the current group and leaves its ranges alone, so lines
        // alone never start a bucket.
        s.bucket = uint32_t(groups.size() - 1);
        ++g->subsetCount;
    }
    plan.buckets.clear();
    for (const auto& g : groups) {
        ModelBucketStruct_TYP b{};
        b.lowSubset = g.firstSubset;
        b.highSubset = g.firstSubset + (g.subsetCount ? g.subsetCount - 1 : 0);
        b.firstSubset = g.firstSubset;
        b.subsetCount = g.subsetCount;
        b.subsets = n ? &plan.subsets[g.firstSubset] : nullptr;
        if (g.faces != 0) {
            b.lowVertex = g.lo;
            b.highVertex = g.hi;
            b.lowFace = g.lowFace;
            b.highFace = g.highFace;
            // The corners in plan.faces keep their plan-wide numbers; subtracting firstVertexIndex
            // gives the place in the bucket's vertices. With g.lo = 65000, corner 70000 is the
            // bucket's vertex 5000.
            b.vertices = &plan.vertices[g.lo];
            b.vertexCount = g.hi - g.lo + 1;
            b.faces = &plan.faces[size_t(g.lowFace) * 3];
            // The reordered faces lie in subset order without gaps, so this span holds exactly the
            // faces of the group's subsets.
            b.faceCount = g.highFace - g.lowFace + 1;
            b.firstVertexIndex = g.lo;
        }
        plan.buckets.push_back(b);
    }
    for (auto& s : plan.subsets) {
        const auto& b = plan.buckets[s.bucket];
        // From here on the first face counts from the start of the bucket: face 130 in a bucket
        // whose lowFace is 100 becomes 30.
        s.firstFace = s.faceCount ? s.firstFace - b.lowFace : 0;
    }
    return true;
}

// Copies the segments in subset order and points each subset at its own run. Subsets with 2 and 3
// lines start at line vertices 0 and 4, out of 10 in all. It runs after any split, so
// subsetFirstLines has one entry for each final subset.
void PackLines(ModelBuildPlan& plan, const ModelBuildInput& in) {
    uint32_t total = 0;
    for (const auto& s : plan.subsets)
        total += s.lineCount;
    if (total == 0)
        return;
    plan.subsetFirstLines.assign(plan.subsets.size(), 0);
    plan.lineVertices.reserve(size_t(total) * 2);
    uint32_t r = 0;
    for (size_t i = 0; i < plan.subsets.size(); ++i) {
        auto& s = plan.subsets[i];
        for (uint32_t k = 0; k < s.lineCount; ++k) {
            const ModelVertexStruct_TYP& a = in.lineVertices[s.firstLineVertex + 2 * k];
            const ModelVertexStruct_TYP& b = in.lineVertices[s.firstLineVertex + 2 * k + 1];
            float normal[3];
            LineNormal(a.position, b.position, normal);
            // Both ends share the segment's normal, and the one texture coordinate pair fills both
            // sets.
            for (const ModelVertexStruct_TYP* v : {&a, &b}) {
                DeviceVertexStruct_TYP d;
                std::memcpy(d.position, v->position, sizeof(d.position));
                std::memcpy(d.normal, normal, sizeof(d.normal));
                d.u0 = d.u1 = v->u;
                d.v0 = d.v1 = v->v;
                plan.lineVertices.push_back(d);
            }
        }
        // Replaces the input position, so it has to wait until the segments have been read.
        s.firstLineVertex = r;
        plan.subsetFirstLines[i] = r;
        r += 2 * s.lineCount;
    }
}

} // namespace

int32_t PlanModelBuild(const ModelBuildInput& in, ModelBuildPlan& plan) {
    // Clears what an earlier call left, so the plan is empty on every failure return below.
    plan = ModelBuildPlan{};
    if ((in.vertexCount && !in.vertices && !in.vertexBytes) || (in.faceCount && !in.faces) ||
        (in.subsetCount && !in.subsets) || (in.vertexBytes && in.vertexStride < kShortestInputVertex))
        return kEFail;
    // A face limit of 0 would make the split store a piece without faces.
    if (in.vertexLimit == 0 || in.faceLimit == 0 || size_t(in.faceCount) * 3 > 0xFFFFFFF0u)
        return kEFail;
    for (size_t i = 0; i < size_t(in.faceCount) * 3; ++i)
        if (in.faces[i] >= in.vertexCount)
            return kEFail;

    uint32_t lineVertexCount = 0;
    if (in.lineVertices && in.lineVertexCount)
        lineVertexCount = std::min(in.lineVertexCount, kBucketVertexLimit);

    plan.subsets.assign(in.subsets, in.subsets + in.subsetCount);
    plan.subsetSource.resize(in.subsetCount);
    for (uint32_t i = 0; i < in.subsetCount; ++i) {
        plan.subsetSource[i] = i;
        // The input position is kept as the slot, so pieces of a split subset still lead back to
        // the same material.
        plan.subsets[i].materialSlot = i;
    }
    // Must come before any step that walks a subset's faces or lines, as those loops rely on the
    // clamped counts.
    ClampSubsets(plan.subsets, in.faceCount, lineVertexCount);

    if (in.lightPoints)
        for (uint32_t i = 0; i < in.lightPointCount; ++i) {
            const auto& p = in.lightPoints[i];
            LightPointStruct_TYP q;
            std::memcpy(q.position, p.position, sizeof(q.position));
            std::memcpy(q.color, p.color, sizeof(p.color));
            // Set after the copy, so the fourth colour value is 1 whatever the input held.
            q.color[3] = 1.0f;
            plan.lightPoints.push_back(q);
        }

    // Both limits are inclusive. On this path unused vertices and faces outside all subsets stay
    // in the plan, while the split path drops them.
    if (in.faceCount <= in.faceLimit && in.vertexCount <= in.vertexLimit) {
        if (in.vertexBytes) {
            plan.vertices.resize(in.vertexCount);
            for (uint32_t v = 0; v < in.vertexCount; ++v)
                plan.vertices[v] = InputVertex(in, v);
        } else {
            plan.vertices.assign(in.vertices, in.vertices + in.vertexCount);
        }
        plan.faces.assign(in.faces, in.faces + size_t(in.faceCount) * 3);
        // Zeroed, so lowVertex, lowFace and firstVertexIndex are 0 and the input's face and vertex
        // numbers already fit the bucket.
        ModelBucketStruct_TYP b{};
        b.lowSubset = 0;
        b.highSubset = in.subsetCount ? in.subsetCount - 1 : 0;
        b.firstSubset = 0;
        b.subsetCount = in.subsetCount;
        b.subsets = plan.subsets.data();
        b.vertices = plan.vertices.data();
        b.vertexCount = in.vertexCount;
        b.faces = plan.faces.data();
        b.faceCount = in.faceCount;
        b.highVertex = in.vertexCount ? in.vertexCount - 1 : 0;
        b.highFace = in.faceCount ? in.faceCount - 1 : 0;
        plan.buckets.push_back(b);
        for (auto& s : plan.subsets)
            s.bucket = 0;
    } else {
        plan.split = true;
        if (!BuildIndexBuckets(plan, in)) {
            plan = ModelBuildPlan{};
            return kEFail;
        }
    }
    // A running face count over all buckets, unlike firstFace, which restarts in each bucket of a
    // split plan. Subsets with 4, 0 and 6 faces get 0, 4 and 4.
    uint32_t offset = 0;
    for (auto& s : plan.subsets) {
        s.modelFaceOffset = offset;
        offset += s.faceCount;
    }
    if (lineVertexCount)
        PackLines(plan, in);
    else
        for (auto& s : plan.subsets)
            s.lineCount = 0;
    return kOk;
}

} // namespace ZTX
