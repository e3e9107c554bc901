// ZTAN animation chunks: header, node records with their tracks, clips and the node-id table.

#include <algorithm>
#include <memory>

#include "engine/core/com_ref.h"
#include "engine/core/result_codes.h"
#include "engine/scene/anim/anim_read.h"
#include "engine/scene/anim/animation.h"
#include "formats/common/byte_reader.h"

namespace ZTX {

using vi::fmt::ByteReader;

namespace {

// Reads a ZTAN chunk front to back with one reader: after the header come the nodes with their
// tracks inline, then the clips, then the node-id table. No offsets are stored, so each record has
// to use up exactly its own bytes for the next one to be found. The anim_read helpers hold the
// rules for modes, clip ranges and node ids, and the blob reader uses them too. An animation is
// handed out only after the whole parse succeeds.
constexpr uint32_t kZtanHeaderSize = 28;
// Two matrices (128 bytes), pivot (12), flags (4) and parent (4), without any tracks.
constexpr size_t kZtanNodeMinSize = 148;
// Eight words and two single bytes, for a clip with an empty name and no values.
constexpr size_t kZtanClipMinSize = 34;

enum : uint32_t { kHasPosition = 1, kHasScale = 2, kHasRotation = 4, kHasParent = 8 };

bool ReadMatrix(ByteReader& r, smath::Mat4& m) {
    for (auto& row : m.m)
        for (float& v : row)
            r.f32(v);
    return r.ok();
}

// Keys follow the track's header directly, and their times are stored as they are, with no
// division by a frame rate. Null means that the data ran out or the key count cannot fit.
std::unique_ptr<AnimTrack_> ReadTrack(ByteReader& r) {
    auto track = std::make_unique<AnimTrack_>();
    uint8_t quaternion = 0;
    int32_t before = 0, after = 0;
    uint32_t keyCount = 0;
    r.u8(quaternion);
    r.f32(track->defaultStart);
    r.f32(track->defaultEnd);
    r.i32(before);
    r.i32(after);
    r.u32(keyCount);
    if (!r.ok())
        return nullptr;
    track->quaternion = quaternion ? 1 : 0;
    track->defaultModeBefore = anim_read::Mode(before);
    track->defaultModeAfter = anim_read::Mode(after);
    // Three floats, the time and a flag byte make 17 bytes; a quaternion's fourth float makes 21.
    const size_t minKey = track->quaternion ? 21 : 17;
    if (keyCount > r.remaining() / minKey)
        return nullptr;
    track->keys.reserve(keyCount);
    for (uint32_t i = 0; i < keyCount; ++i) {
        AnimKeyStruct_TYP k{};
        uint8_t flags = 0;
        r.f32(k.value.x);
        r.f32(k.value.y);
        r.f32(k.value.z);
        if (track->quaternion)
            r.f32(k.value.w);
        r.f32(k.time);
        r.u8(flags);
        // The low three flag bits each add a float, so flags 5 make a 17-byte key 25 bytes long. A
        // parameter whose bit is clear keeps its initial value.
        if (flags & 1)
            r.f32(k.tension);
        if (flags & 2)
            r.f32(k.continuity);
        if (flags & 4)
            r.f32(k.bias);
        if (!r.ok())
            return nullptr;
        track->keys.push_back(k);
    }
    return track;
}

bool ReadNode(ByteReader& r, Animation_& anim, AnimNodeStruct_TYP& node) {
    uint32_t flags = 0;
    ReadMatrix(r, node.a);
    ReadMatrix(r, node.b);
    for (float& p : node.pivot)
        r.f32(p);
    r.u32(flags);
    int32_t parent = -1;
    r.i32(parent); // always present, read only with flag 8
    if (!r.ok())
        return false;
    node.cachedTime = 1e10f;
    // The parent index counts only with its flag set and within the node array, which already has
    // its full size, so a later node can be the parent.
    if ((flags & kHasParent) && parent >= 0 && size_t(parent) < anim.nodes.size())
        node.parent = &anim.nodes[size_t(parent)];
    // Tracks in the order position, scale, rotation.
    for (uint32_t bit : {kHasPosition, kHasScale, kHasRotation}) {
        if (!(flags & bit))
            continue;
        std::unique_ptr<AnimTrack_> t = ReadTrack(r);
        if (!t)
            return false;
        AnimTrack_*& slot = bit == kHasPosition ? node.position
                            : bit == kHasScale  ? node.scale
                                                : node.rotation;
        // Ownership of the track passes to the node.
        slot = t.release();
    }
    return true;
}

// The name and then the values follow the fixed words, and both lengths are checked against the
// bytes left before they are used.
bool ReadClip(ByteReader& r, Animation_& anim, AnimClipStruct_TYP& clip) {
    uint32_t nameLength = 0, firstNode = 0, nodeCount = 0, valueCount = 0;
    r.u32(nameLength);
    r.f32(clip.start);
    r.f32(clip.end);
    r.u32(clip.modeBefore);
    r.u32(clip.modeAfter);
    r.u8(clip.loop);
    r.u8(clip.reverse);
    r.u32(firstNode);
    r.u32(nodeCount);
    r.u32(valueCount);
    if (!r.ok() || nameLength > r.remaining())
        return false;
    // The name is not zero-terminated. Copying from the cursor does not move the reader, hence the
    // skip after it.
    clip.name.assign(reinterpret_cast<const char*>(r.cursor()), nameLength);
    r.skip(nameLength);
    if (valueCount > r.remaining() / 4)
        return false;
    clip.values.resize(valueCount);
    for (uint32_t& v : clip.values)
        r.u32(v);
    anim_read::SetClipNodes(anim, clip, firstNode, nodeCount);
    return r.ok();
}

} // namespace

namespace anim_read {

// A negative mode or one above kAnimRepeatOffset becomes hold, so stored numbers outside the known
// range do not reach the tracks.
uint32_t Mode(int32_t stored) {
    return stored >= 0 && stored <= int32_t(kAnimRepeatOffset) ? uint32_t(stored) : kAnimHold;
}

// Cuts the range to the nodes that exist: with 10 nodes, first 8 and count 5 give 2 nodes, while
// first 10 gives a null pointer and 0. The node array must have its final size, as the clip keeps
// a pointer into it.
void SetClipNodes(Animation_& anim, AnimClipStruct_TYP& clip, uint32_t first, uint32_t count) {
    if (first < anim.nodes.size()) {
        clip.firstNode = &anim.nodes[first];
        clip.nodeCount = uint32_t(std::min<size_t>(count, anim.nodes.size() - first));
    } else {
        clip.firstNode = nullptr;
        clip.nodeCount = 0;
    }
}

// Needs the nodes in place, because an entry that names none of them becomes -1. A length of 0
// gives an empty table and succeeds.
bool ReadNodeIdTable(ByteReader& r, uint32_t length, Animation_& anim) {
    if (length > r.remaining() / 4)
        return false;
    anim.nodeIdTable.resize(length);
    for (int32_t& e : anim.nodeIdTable) {
        r.i32(e);
        if (e < 0 || size_t(e) >= anim.nodes.size())
            e = -1;
    }
    return r.ok();
}

} // namespace anim_read

// Versions 1 and 2 share one layout here. On failure anim may be partly filled, and chunkSize may
// already be written, since it is set once the header passes and before the records are read.
int32_t ParseAnimChunk(const void* bytes, uint32_t available, uint32_t* chunkSize, Animation_& anim) {
    if (!bytes || available < kZtanHeaderSize)
        return kEFail;
    ByteReader head(bytes, available);
    uint32_t magic = 0, version = 0, size = 0, nodeCount = 0, clipCount = 0, idLength = 0;
    head.u32(magic);
    head.u32(version);
    head.u32(size);
    head.u32(nodeCount);
    head.u32(clipCount);
    head.u32(idLength);
    // The tag is loaded as a little-endian word like the field itself, so the comparison is one of
    // the four bytes in file order.
    if (magic != ByteReader::load_le<uint32_t>(reinterpret_cast<const uint8_t*>("ZTAN")) ||
        (version != 1 && version != 2) || nodeCount == 0)
        return kEFail;
    // The size word is only handed on (a caller that skips by it bounds it itself); the records are read by
    // their layout within the bytes given, so a wrong word costs no animation.
    if (chunkSize)
        *chunkSize = size;

    ByteReader r(bytes, available);
    // Six words were read above, 24 bytes; the records start at 28, so the last four header bytes
    // are passed over.
    r.seek(kZtanHeaderSize);
    if (nodeCount > r.remaining() / kZtanNodeMinSize)
        return kEFail;
    anim.framesPerSecond = kAnimDefaultFramesPerSecond;
    // The final size is set before any node is read, because parents and clips point into this
    // vector.
    anim.nodes.resize(nodeCount);
    for (AnimNodeStruct_TYP& node : anim.nodes)
        if (!ReadNode(r, anim, node))
            return kEFail;
    // This check has to wait until the nodes are read, since only then does r stand at the first
    // clip.
    if (clipCount > r.remaining() / kZtanClipMinSize)
        return kEFail;
    anim.clips.resize(clipCount);
    for (AnimClipStruct_TYP& clip : anim.clips)
        if (!ReadClip(r, anim, clip))
            return kEFail;
    if (!anim_read::ReadNodeIdTable(r, idLength, anim))
        return kEFail;
    // Runs last, when nodes, clips and the id table are all filled.
    anim.FinishBuild();
    return kOk;
}

int32_t CreateAnimationFromChunk(const void* bytes, uint32_t available, Animation_** out,
                                 uint32_t* chunkSize) {
    if (!out)
        return kEInvalidArg;
    *out = nullptr;
    // Held until it is whole: a parse that runs out of memory drops it too.
    ComRef<Animation_> anim(new Animation_);
    // Failure codes are negative. Leaving here lets the ComRef drop the half-read animation, and
    // the output stays null.
    if (ParseAnimChunk(bytes, available, chunkSize, *anim.Get()) < 0)
        return kEFail;
    *out = anim.Detach();
    return kOk;
}

} // namespace ZTX
