/*
 * Keeps a model's chunks and strings as private copies and fills in the reflection fields of a
 * subset. The chunk list pairs an array of entries with a map from id to array position, and both
 * must change together. The string list is one packed byte array that is rebuilt on every Set. The
 * reflection code derives a unit normal and tangent only after HasDirection has accepted the
 * plane.
 */
#include "engine/scene/model/model_records.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/result_codes.h"

namespace ZTX {

namespace {

// The finite test is needed because NaN compares unequal to zero and would otherwise pass as a
// direction.
bool HasDirection(const float* p) {
    bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    return finite && (p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f);
}
} // namespace

int32_t ModelChunkList::Set(const ModelChunkStruct_TYP* chunk) {
    if (!chunk || (chunk->size && !chunk->data))
        return kEInvalidArg;
    // At least one byte is requested, so a null result can only mean failure, even for an empty
    // chunk.
    void* copy = std::malloc(chunk->size ? chunk->size : 1);
    if (!copy)
        return kEOutOfMemory;
    if (chunk->size)
        std::memcpy(copy, chunk->data, chunk->size);
    if (const auto found = index_.find(chunk->id); found != index_.end()) {
        ModelChunkStruct_TYP& e = entries_[found->second];
        // Freed only after the new copy exists, so a failed allocation keeps the old bytes and the
        // input may even be this entry's own data.
        std::free(e.data);
        e.data = copy;
        e.size = chunk->size;
        return kOk;
    }
    try {
        index_.emplace(chunk->id, entries_.size());
        entries_.push_back({chunk->id, copy, chunk->size});
    } catch (const std::bad_alloc&) {
        // If push_back threw, the id already maps to a position past the end of the array and must
        // go.
        index_.erase(chunk->id);
        std::free(copy);
        return kEOutOfMemory;
    }
    return kOk;
}

void ModelChunkList::Clear() {
    for (auto& e : entries_)
        std::free(e.data);
    entries_.clear();
    index_.clear();
}

void ModelStringList::Set(const char* strings, size_t limit) {
    bytes_.clear();
    count_ = 0;
    if (!strings)
        return;
    // "ab", "c" and the closing zero take 6 bytes and give a count of 2. With a limit of 4 the "c"
    // has no terminator in reach, so only "ab" is kept.
    size_t pos = 0;
    while (pos < limit && strings[pos] != '\0') {
        size_t len = strnlen(strings + pos, limit - pos);
        if (pos + len >= limit)
            break; // not terminated within the limit
        bytes_.insert(bytes_.end(), strings + pos, strings + pos + len + 1);
        ++count_;
        pos += len + 1;
    }
    bytes_.push_back('\0');
}

void ApplySubsetReflection(SubsetStruct_TYP& s, uint32_t classWord, const SubsetReflectionStruct_TYP* r) {
    s.materialClass = classWord;
    // Without a record only the class changes; planes, flags, normal and tangent stay as they
    // were.
    if (!r)
        return;
    std::memcpy(s.plane, r->plane, sizeof(s.plane));
    s.planar = r->planar && HasDirection(r->plane) ? 1 : 0;
    if (s.planar) {
        const float* p = r->plane;
        // A plane direction of (0, 3, 4) has length 5 and gives the normal (0, 0.6, 0.8) and the
        // tangent (-1, 0, 0).
        float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int i = 0; i < 3; ++i)
            s.normal[i] = p[i] / len;
        // A normal along z has no horizontal part to divide by, so the x axis serves as its
        // tangent.
        if (s.normal[0] == 0.0f && s.normal[1] == 0.0f) {
            s.tangent[0] = 1.0f;
            s.tangent[1] = 0.0f;
            s.tangent[2] = 0.0f;
        } else {
            float tl = std::sqrt(s.normal[0] * s.normal[0] + s.normal[1] * s.normal[1]);
            s.tangent[0] = -s.normal[1] / tl;
            s.tangent[1] = s.normal[0] / tl;
            s.tangent[2] = 0.0f;
        }
    }
    std::memcpy(s.mirrorPlane, r->mirrorPlane, sizeof(s.mirrorPlane));
    s.mirror = r->mirror && HasDirection(r->mirrorPlane) ? 1 : 0;
}

} // namespace ZTX
