// Animation chunk 20 of the blob formats: a header of section offsets, node records with track headers,
// key records whose values live in a shared float array, clips and the node-id table.

#include <algorithm>
#include <memory>

#include "engine/core/com_ref.h"
#include "engine/scene/anim/anim_read.h"
#include "engine/scene/anim/animation.h"
#include "formats/common/byte_reader.h"

namespace ZTX {

using vi::fmt::ByteReader;

namespace {

// Turns a blob whose sections are found by offset into an animation. ParseBlob reads the header,
// puts the frame rate, the bounds of the value array and a key budget into a BlobContext, and
// passes that to the node and clip readers. Nodes come first, because clips and the id table are
// checked against their number. Counts are compared with the bytes left before memory is sized by
// them. A structural error gives up the whole animation, while a key that points outside the value
// array is merely dropped.
constexpr size_t kHeaderSize = 0x6C;
// Two matrices (128 bytes), flags (4), pivot (12) and parent (4) make 148; track headers follow
// only for the flags that are set.
constexpr size_t kNodeMinSize = 0x94;
constexpr size_t kTrackHeaderSize = 32;
// The value index, frame and flags, which a key record has even when no optional word follows.
constexpr size_t kKeyMinSize = 12;
// Tracks may share key records, but all tracks together read at most this many times the records the
// chunk can hold: otherwise every track of every node can name one large key array.
constexpr size_t kKeyShareFactor = 8;
// The fixed part of a clip, up to the end of its flags word; the clip's values come after it.
constexpr size_t kClipMinSize = 148;
constexpr size_t kClipNameLimit = 111;

// Not the same bits as in the ZTAN chunks, where 2 is scale and 4 is rotation.
enum : uint32_t { kHasPosition = 1, kHasRotation = 2, kHasScale = 4 };
enum : uint32_t {
    kKeyTension = 1,
    kKeyContinuity = 2,
    kKeyBias = 4,
    kKeySkip1 = 8,
    kKeySkip2 = 16,
    kKeyTangents = 0x20
};

// State shared by the readers of one blob. ReadTrack lowers keysLeft, so the key budget spans all
// nodes; the rest stays fixed once ParseBlob has set it.
struct BlobContext {
    ByteReader whole;
    size_t valueOffset = 0;
    size_t valueCount = 0; // floats from the value offset to the end of the chunk
    float fps = kAnimDefaultFramesPerSecond;
    size_t keysLeft = 0; // keys the remaining tracks may still read

    // comps floats at value index v, or false when they lie outside the value array.
    bool Values(uint64_t v, uint32_t comps, amath::Vec4& out) const {
        // Testing v first keeps the subtraction from wrapping. With 10 floats and comps 4, index 6
        // passes and index 7 fails, as only 3 floats are left.
        if (v > valueCount || comps > valueCount - v)
            return false;
        // Starts at zero so that a three-component value gets w = 0.
        float f[4] = {};
        ByteReader r(whole.data() + valueOffset + size_t(v) * 4, comps * 4);
        for (uint32_t i = 0; i < comps; ++i)
            r.f32(f[i]);
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
};

// A matrix whose last element is 0 stands for identity.
bool ReadMatrix(ByteReader& r, smath::Mat4& m) {
    for (auto& row : m.m)
        for (float& v : row)
            r.f32(v);
    if (r.ok() && m.m[3][3] == 0.0f)
        m = smath::Identity();
    return r.ok();
}

// The header comes from the node record, but the keys lie elsewhere, at keyOffset from the start
// of the blob. Null means a broken header or key array and makes the node fail; a track whose keys
// were all dropped is still returned.
std::unique_ptr<AnimTrack_> ReadTrack(ByteReader& header, BlobContext& ctx, bool rotation) {
    uint32_t keyCount = 0, stride = 0, keyOffset = 0;
    float startFrame = 0, endFrame = 0;
    int32_t before = 0, after = 0;
    header.u32(keyCount);
    header.u32(stride);
    header.u32(keyOffset);
    header.f32(startFrame);
    header.f32(endFrame);
    header.i32(before);
    header.i32(after);
    header.skip(4);
    if (!header.ok())
        return nullptr;
    auto track = std::make_unique<AnimTrack_>();
    track->quaternion = rotation ? 1 : 0;
    // Frames become seconds: at 30 frames per second, frame 45 is 1.5.
    track->defaultStart = startFrame / ctx.fps;
    track->defaultEnd = endFrame / ctx.fps;
    track->defaultModeBefore = anim_read::Mode(before);
    track->defaultModeAfter = anim_read::Mode(after);

    // A copy, so that seeking to the keys moves neither the shared reader nor the node reader.
    ByteReader r = ctx.whole;
    // Dividing the bytes left avoids an overflowing product and bounds the reserve below.
    if (!r.seek(keyOffset) || keyCount > r.remaining() / kKeyMinSize || keyCount > ctx.keysLeft)
        return nullptr;
    // Charged for the full count up front, so keys that are dropped later use up the budget too.
    ctx.keysLeft -= keyCount;
    const uint32_t comps = rotation ? 4 : 3;
    track->keys.reserve(keyCount);
    for (uint32_t i = 0; i < keyCount; ++i) {
        uint32_t v = 0, flags = 0;
        float frame = 0;
        AnimKeyStruct_TYP k{};
        r.u32(v);
        r.f32(frame);
        r.u32(flags);
        // Optional words follow in flag order, and those not wanted must still be stepped over or
        // the next record would start in the wrong place. Flags 9 (tension and the first skipped
        // word) make a record of 20 bytes.
        if (flags & kKeyTension)
            r.f32(k.tension);
        if (flags & kKeyContinuity)
            r.f32(k.continuity);
        if (flags & kKeyBias)
            r.f32(k.bias);
        if (flags & kKeySkip1)
            r.skip(4);
        if (flags & kKeySkip2)
            r.skip(4);
        if (!r.ok())
            return nullptr;
        k.time = frame / ctx.fps;
        // A key whose value (or tangents) lie outside the value array is not read.
        if (!ctx.Values(v, comps, k.value))
            continue;
        // Tangents lie in the value array, one and two strides after the value: index 12 with
        // stride 4 puts them at 16 and 20. The 64-bit sums cannot wrap.
        if (flags & kKeyTangents) {
            if (!ctx.Values(uint64_t(v) + stride, comps, k.inTangent) ||
                !ctx.Values(uint64_t(v) + 2 * uint64_t(stride), comps, k.outTangent))
                continue;
            k.hasTangents = 1;
        }
        // Negating w alone reverses the rotation, since (x, y, z, -w) and the conjugate (-x, -y,
        // -z, w) stand for the same turn.
        if (rotation) {
            k.value.w = -k.value.w;
            k.value = amath::QuaternionNormalize(k.value);
        }
        track->keys.push_back(k);
    }
    return track;
}

bool ReadNode(ByteReader& r, BlobContext& ctx, Animation_& anim, AnimNodeStruct_TYP& node) {
    uint32_t flags = 0;
    int32_t parent = -1;
    ReadMatrix(r, node.a);
    ReadMatrix(r, node.b);
    r.u32(flags);
    for (float& p : node.pivot)
        r.f32(p);
    r.i32(parent);
    if (!r.ok())
        return false;
    // A parent may come later in the array, which already has its final size. An index out of
    // range sets no parent.
    if (parent >= 0 && size_t(parent) < anim.nodes.size())
        node.parent = &anim.nodes[size_t(parent)];
    // Track headers in the order position, rotation, scale.
    for (uint32_t bit : {kHasPosition, kHasRotation, kHasScale}) {
        // A track whose bit is clear has no header in the record, so nothing is skipped for it.
        if (!(flags & bit))
            continue;
        ByteReader header;
        if (!r.sub(kTrackHeaderSize, header))
            return false;
        std::unique_ptr<AnimTrack_> t = ReadTrack(header, ctx, bit == kHasRotation);
        if (!t)
            return false;
        AnimTrack_*& slot = bit == kHasPosition   ? node.position
                            : bit == kHasRotation ? node.rotation
                                                  : node.scale;
        // The node takes over the raw pointer from here.
        slot = t.release();
    }
    return true;
}

// The fixed part is read by position through its own reader, while r moves on to the values behind
// it. A clip with 3 values therefore takes 148 + 12 = 160 bytes.
bool ReadClip(ByteReader& r, const BlobContext& ctx, Animation_& anim, AnimClipStruct_TYP& clip) {
    ByteReader fixed;
    if (!r.sub(kClipMinSize, fixed))
        return false;
    const uint8_t* name = fixed.data();
    size_t nameLength = 0;
    // The name ends at a zero byte or after 111 bytes, so a full-length name needs no terminator.
    while (nameLength < kClipNameLimit && name[nameLength] != 0)
        ++nameLength;
    clip.name.assign(reinterpret_cast<const char*>(name), nameLength);
    uint32_t first = 0, count = 0, valueCount = 0, flags = 0;
    float startFrame = 0, endFrame = 0;
    uint16_t before = 0, after = 0;
    fixed.seek(111);
    fixed.u32(first);
    fixed.u32(count);
    fixed.seek(128);
    fixed.u32(valueCount);
    fixed.f32(startFrame);
    fixed.f32(endFrame);
    fixed.u16(before);
    fixed.u16(after);
    fixed.u32(flags);
    if (!fixed.ok() || valueCount > r.remaining() / 4)
        return false;
    clip.start = startFrame / ctx.fps;
    clip.end = endFrame / ctx.fps;
    clip.modeBefore = anim_read::Mode(before);
    clip.modeAfter = anim_read::Mode(after);
    clip.loop = (flags & 1) ? 1 : 0;
    clip.reverse = (flags & 2) ? 1 : 0;
    // Without bit 4 the stored range is ignored and the clip covers all the nodes.
    if (flags & 4)
        anim_read::SetClipNodes(anim, clip, first, count);
    else
        anim_read::SetClipNodes(anim, clip, 0, uint32_t(anim.nodes.size()));
    clip.values.resize(valueCount);
    for (uint32_t& v : clip.values)
        r.u32(v);
    return r.ok();
}

// On false, anim may be partly filled, so the caller has to drop it.
bool ParseBlob(const void* bytes, uint32_t size, Animation_& anim) {
    ByteReader head(bytes, size);
    float fps = 0;
    uint32_t nodeCount = 0, clipCount = 0, idLength = 0, nodeOffset = 0, clipOffset = 0, valueOffset = 0,
             idOffset = 0;
    if (size < kHeaderSize)
        return false;
    head.seek(0x3C);
    head.f32(fps);
    head.u32(nodeCount);
    head.u32(clipCount);
    // Six words from 0x54, one of them skipped, end exactly at the header size of 0x6C.
    head.seek(0x54);
    head.u32(idLength);
    head.u32(nodeOffset);
    head.u32(clipOffset);
    head.skip(4);
    head.u32(valueOffset);
    head.u32(idOffset);
    if (!head.ok() || nodeCount == 0)
        return false;

    BlobContext ctx{ByteReader(bytes, size)};
    // Times are divided by this rate, so a stored zero is replaced by the default.
    ctx.fps = fps == 0.0f ? kAnimDefaultFramesPerSecond : fps;
    // An offset past the end leaves valueCount at 0: the nodes still load, but every key is
    // dropped.
    if (valueOffset <= size) {
        ctx.valueOffset = valueOffset;
        ctx.valueCount = (size - valueOffset) / 4;
    }
    anim.framesPerSecond = ctx.fps;
    // A blob of 1200 bytes has room for 100 smallest records, so its tracks may read 800 keys
    // together.
    ctx.keysLeft = kKeyShareFactor * (size / kKeyMinSize);

    ByteReader r(bytes, size);
    if (!r.seek(nodeOffset) || nodeCount > r.remaining() / kNodeMinSize)
        return false;
    // Must not be resized again: parents and clips keep pointers into it.
    anim.nodes.resize(nodeCount);
    for (AnimNodeStruct_TYP& node : anim.nodes)
        if (!ReadNode(r, ctx, anim, node))
            return false;

    if (clipCount == 0) {
        anim.clips.resize(1);
        anim_read::SetClipNodes(anim, anim.clips[0], 0, nodeCount);
    } else {
        ByteReader c(bytes, size);
        if (!c.seek(clipOffset) || clipCount > c.remaining() / kClipMinSize)
            return false;
        anim.clips.resize(clipCount);
        for (AnimClipStruct_TYP& clip : anim.clips)
            if (!ReadClip(c, ctx, anim, clip))
                return false;
    }

    // With an empty table the offset is not even looked at, so it may hold anything.
    ByteReader ids(bytes, size);
    if (idLength != 0 && (!ids.seek(idOffset) || !anim_read::ReadNodeIdTable(ids, idLength, anim)))
        return false;
    anim.FinishBuild();
    return true;
}

} // namespace

// The output is cleared before parsing and set only on success, when Detach hands the reference to
// the caller.
bool CreateAnimationFromBlob(const void* bytes, uint32_t size, Animation_** out) {
    if (!out)
        return false;
    *out = nullptr;
    if (!bytes || size == 0)
        return false;
    // Held until it is whole: a parse that runs out of memory drops it too.
    ComRef<Animation_> anim(new Animation_);
    if (!ParseBlob(bytes, size, *anim.Get()))
        return false;
    *out = anim.Detach();
    return true;
}

} // namespace ZTX
