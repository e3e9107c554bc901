#include "engine/scene/model/vertex_cache.h"

#include <cstring>

namespace ZTX {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMoved = 0x80000000u;
// Dead ends remembered: the most recent ones are the useful ones, older ones fall to the first-use scan.
constexpr uint32_t kDeadEnds = 1024;

// The new face order by greedy fanning: the next fan vertex is the candidate of the last fan that stays in
// the cache longest while its remaining faces are emitted, else the most recent dead end that still has
// faces, else the next vertex in first-use order. Every face is emitted once and every vertex fans at most
// once, so the work is linear. Faces are emitted with their corners already renumbered by first use.
class CacheOrder {
  public:
    CacheOrder(const MeshArrays& mesh, uint16_t* outIndices, uint32_t* order)
        : in_(mesh.indices.data()), out_(outIndices), order_(order), vertex_(mesh.VertexCount()),
          newIndex_(mesh.VertexCount(), kNone) {}

    void Range(uint32_t firstFace, uint32_t faceCount) {
        Gather(firstFace, faceCount);
        emitted_.assign(faceCount, 0);
        deadTop_ = deadCount_ = 0;
        cursor_ = 0;
        // Time stamps start past the cache size, so every vertex counts as out of the cache.
        time_ = kVertexCacheSize + 1;
        uint32_t fan = touched_.empty() ? kNone : touched_[0];
        while (fan != kNone) {
            candidates_.clear();
            const Vertex& f = vertex_[fan];
            for (uint32_t k = f.start; k < f.start + f.degree; ++k) {
                const uint32_t t = faces_[k];
                if (emitted_[t])
                    continue;
                emitted_[t] = 1;
                const uint32_t face = firstFace + t;
                order_[emittedCount_] = face;
                for (int j = 0; j < 3; ++j) {
                    const uint32_t v = in_[size_t(face) * 3 + j];
                    Vertex& x = vertex_[v];
                    PushDeadEnd(v);
                    candidates_.push_back(v);
                    --x.live;
                    if (time_ - x.stamp > kVertexCacheSize)
                        x.stamp = time_++;
                    if (newIndex_[v] == kNone)
                        newIndex_[v] = used_++;
                    out_[size_t(emittedCount_) * 3 + j] = uint16_t(newIndex_[v]);
                }
                ++emittedCount_;
            }
            fan = NextFan();
        }
    }

    // Old vertex number to new, kNone for vertices no face uses.
    std::vector<uint32_t>& NewIndex() { return newIndex_; }
    // The face lists' array, 3 entries a face, free once the order is made.
    std::vector<uint32_t>& FaceLists() { return faces_; }
    uint32_t Used() const { return used_; }

  private:
    struct Vertex {
        uint32_t live = 0;   // faces of the range not emitted yet (corner count while gathering)
        uint32_t stamp = 0;  // time it entered the cache
        uint32_t start = 0;  // its list in faces_
        uint32_t degree = 0; // length of the list
    };

    // Each vertex's faces of the range (range-local numbers); the vertices in first-use order.
    void Gather(uint32_t firstFace, uint32_t faceCount) {
        touched_.clear();
        const uint16_t* c = in_ + size_t(firstFace) * 3;
        for (size_t i = 0; i < size_t(faceCount) * 3; ++i)
            if (vertex_[c[i]].live++ == 0)
                touched_.push_back(c[i]);
        uint32_t offset = 0;
        for (uint32_t v : touched_) {
            Vertex& x = vertex_[v];
            x.start = offset;
            x.degree = 0;
            x.stamp = 0;
            offset += x.live;
        }
        faces_.resize(offset);
        for (uint32_t t = 0; t < faceCount; ++t)
            for (int j = 0; j < 3; ++j) {
                Vertex& x = vertex_[c[size_t(t) * 3 + j]];
                faces_[x.start + x.degree++] = t;
            }
    }

    void PushDeadEnd(uint32_t v) {
        dead_[deadTop_] = v;
        deadTop_ = (deadTop_ + 1) % kDeadEnds;
        if (deadCount_ < kDeadEnds)
            ++deadCount_;
    }

    uint32_t NextFan() {
        uint32_t best = kNone;
        uint32_t bestPriority = 0;
        for (uint32_t v : candidates_) {
            const Vertex& x = vertex_[v];
            if (x.live == 0)
                continue;
            // Stays in the cache while its remaining faces are emitted: prefer the oldest such entry.
            uint32_t priority = 0;
            if (time_ - x.stamp + 2 * x.live <= kVertexCacheSize)
                priority = time_ - x.stamp;
            if (best == kNone || priority > bestPriority) {
                best = v;
                bestPriority = priority;
            }
        }
        if (best != kNone)
            return best;
        while (deadCount_ > 0) {
            deadTop_ = (deadTop_ + kDeadEnds - 1) % kDeadEnds;
            --deadCount_;
            if (vertex_[dead_[deadTop_]].live > 0)
                return dead_[deadTop_];
        }
        while (cursor_ < touched_.size()) {
            const uint32_t v = touched_[cursor_++];
            if (vertex_[v].live > 0)
                return v;
        }
        return kNone;
    }

    const uint16_t* in_;
    uint16_t* out_;
    uint32_t* order_;
    std::vector<Vertex> vertex_;
    std::vector<uint32_t> newIndex_;
    std::vector<uint32_t> touched_, faces_, candidates_;
    std::vector<uint8_t> emitted_;
    uint32_t dead_[kDeadEnds];
    uint32_t deadTop_ = 0, deadCount_ = 0;
    uint32_t cursor_ = 0, time_ = 0, used_ = 0, emittedCount_ = 0;
};

// Moves item i of count items of N bytes to place to[i] (a permutation), following its cycles; marks to[] as
// it goes and clears the marks again.
template <size_t N> void PermuteInPlace(uint8_t* items, uint32_t* to, uint32_t count) {
    uint8_t carry[N], displaced[N];
    for (uint32_t i = 0; i < count; ++i) {
        if (to[i] & kMoved)
            continue;
        std::memcpy(carry, items + size_t(i) * N, N);
        uint32_t j = to[i];
        to[i] |= kMoved;
        while (j != i) {
            std::memcpy(displaced, items + size_t(j) * N, N);
            std::memcpy(items + size_t(j) * N, carry, N);
            std::memcpy(carry, displaced, N);
            const uint32_t next = to[j];
            to[j] |= kMoved;
            j = next;
        }
        std::memcpy(items + size_t(i) * N, carry, N);
    }
    for (uint32_t i = 0; i < count; ++i)
        to[i] &= ~kMoved;
}

// Vertices of any stride: the common one as a fixed block, others as an index permutation applied by copy.
void PermuteVertices(std::vector<uint8_t>& vertices, uint32_t stride, uint32_t* to, uint32_t count) {
    if (stride == kModelVertexSize) {
        PermuteInPlace<kModelVertexSize>(vertices.data(), to, count);
        return;
    }
    std::vector<uint8_t> moved(vertices.size());
    for (uint32_t v = 0; v < count; ++v)
        std::memcpy(&moved[size_t(to[v]) * stride], &vertices[size_t(v) * stride], stride);
    vertices.swap(moved);
}

} // namespace

bool OrderForVertexCache(MeshArrays& mesh, std::vector<AttributeRangeStruct_TYP>& ranges) {
    if (!MeshArraysAgree(mesh))
        return false;
    const uint32_t faces = mesh.FaceCount();
    const uint32_t vertexCount = mesh.VertexCount();
    uint32_t next = 0;
    for (const auto& r : ranges) {
        if (r.faceStart != next || r.faceCount > faces - next)
            return false;
        next += r.faceCount;
    }
    if (next != faces)
        return false;
    if (faces == 0)
        return true;

    std::vector<uint16_t> indices(mesh.indices.size());
    std::vector<uint32_t> order(faces);
    CacheOrder co(mesh, indices.data(), order.data());
    for (const auto& r : ranges)
        co.Range(r.faceStart, r.faceCount);
    // Vertices no face uses follow in their old order.
    std::vector<uint32_t>& newIndex = co.NewIndex();
    uint32_t used = co.Used();
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (newIndex[v] == kNone)
            newIndex[v] = used++;
    PermuteVertices(mesh.vertices, mesh.stride, newIndex.data(), vertexCount);
    mesh.indices.swap(indices);

    if (!mesh.adjacency.empty()) {
        // The new adjacency goes into the face lists' array, which is done with and holds as many entries.
        std::vector<uint32_t> newOf(faces);
        for (uint32_t f = 0; f < faces; ++f)
            newOf[order[f]] = f;
        std::vector<uint32_t>& adjacency = co.FaceLists();
        adjacency.resize(mesh.adjacency.size());
        for (uint32_t f = 0; f < faces; ++f)
            for (int j = 0; j < 3; ++j) {
                const uint32_t a = mesh.adjacency[size_t(order[f]) * 3 + j];
                adjacency[size_t(f) * 3 + j] = a < faces ? newOf[a] : kNoAdjacency;
            }
        mesh.adjacency.swap(adjacency);
    }

    for (auto& r : ranges) {
        if (!r.faceCount)
            continue;
        uint32_t lo = 0xFFFFu, hi = 0;
        const uint16_t* c = mesh.indices.data() + size_t(r.faceStart) * 3;
        for (size_t i = 0; i < size_t(r.faceCount) * 3; ++i) {
            lo = c[i] < lo ? c[i] : lo;
            hi = c[i] > hi ? c[i] : hi;
        }
        r.vertexStart = lo;
        r.vertexCount = hi - lo + 1;
    }
    return true;
}

} // namespace ZTX
