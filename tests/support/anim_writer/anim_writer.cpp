/*
 * Serialises plain animation recipes into two little-endian binary layouts. WriteZtan appends
 * everything to one buffer in a single pass and fills in the total size at the end. WriteBlob
 * cannot do that, since its header and track headers hold offsets from the start of the result, so
 * it builds nodes, keys, clips and ids in separate buffers and joins them once their sizes are
 * known. Out packs the bytes for both.
 */
#include "tests/support/anim_writer/anim_writer.h"

#include <algorithm>
#include <cstring>

namespace anim_writer {

namespace {

struct Out {
    Bytes b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) {
        for (int i = 0; i < 2; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    // Overwrites four bytes that must already exist; it does not grow the buffer.
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    }
    void matrix(const Matrix& m) {
        for (float f : m.m)
            f32(f);
    }
};

// A key's size varies: three or four value floats, time and flags, then one float per set flag
// bit. A non-quaternion key with flags 5 takes 12 + 4 + 1 + 8 = 25 bytes.
void ZtanTrackOut(Out& o, const ZtanTrack& t) {
    o.u8(t.quaternion ? 1 : 0);
    o.f32(t.start);
    o.f32(t.end);
    o.i32(t.before);
    o.i32(t.after);
    o.u32(uint32_t(t.keys.size()));
    for (const ZtanKey& k : t.keys) {
        for (int i = 0; i < (t.quaternion ? 4 : 3); ++i)
            o.f32(k.value[i]);
        o.f32(k.time);
        o.u8(k.flags);
        if (k.flags & 1)
            o.f32(k.tension);
        if (k.flags & 2)
            o.f32(k.continuity);
        if (k.flags & 4)
            o.f32(k.bias);
    }
}

} // namespace

Bytes WriteZtan(const Ztan& z) {
    Out o;
    // The std::string leaves out the literal's terminating zero, which a loop over the literal
    // itself would write.
    for (char c : std::string("ZTAN"))
        o.u8(uint8_t(c));
    o.u32(z.version);
    o.u32(0); // size, patched
    o.u32(uint32_t(z.nodes.size()));
    o.u32(uint32_t(z.clips.size()));
    o.u32(uint32_t(z.ids.size()));
    o.u32(0);
    for (const ZtanNode& n : z.nodes) {
        o.matrix(n.a);
        o.matrix(n.b);
        for (float p : n.pivot)
            o.f32(p);
        // The bit order position, scale, rotation is also the order the tracks are written in
        // below. WriteBlob puts rotation before scale, so the two are not interchangeable.
        uint32_t flags =
            (n.position ? 1 : 0) | (n.scale ? 2 : 0) | (n.rotation ? 4 : 0) | (n.parent >= 0 ? 8 : 0);
        o.u32(flags);
        o.i32(n.parent);
        for (const auto* t : {&n.position, &n.scale, &n.rotation})
            if (*t)
                ZtanTrackOut(o, **t);
    }
    for (const ZtanClip& c : z.clips) {
        o.u32(uint32_t(c.name.size()));
        o.f32(c.start);
        o.f32(c.end);
        o.u32(c.before);
        o.u32(c.after);
        o.u8(c.loop);
        o.u8(c.reverse);
        o.u32(c.firstNode);
        o.u32(c.nodeCount);
        o.u32(uint32_t(c.values.size()));
        for (char ch : c.name)
            o.u8(uint8_t(ch));
        for (uint32_t v : c.values)
            o.u32(v);
    }
    for (int32_t id : z.ids)
        o.i32(id);
    // Offset 8 follows the four tag bytes and the version word.
    o.put32(8, uint32_t(o.b.size()));
    return o.b;
}

Bytes WriteBlob(const Blob& blob) {
    // Layout: header, nodes with track headers, keys, clips, node-id table, value array last.
    std::vector<float> values;
    Out nodes, keys;
    const size_t headerSize = 0x6C;
    size_t nodesSize = 0;
    // The node section is sized first because key offsets are needed while it is written. 0x94 is
    // two matrices (128), flags (4), pivot (12) and parent (4), and each track header adds eight
    // words. These sums must follow any change to the loop below.
    for (const BlobNode& n : blob.nodes)
        nodesSize += 0x94 + 32 * ((n.position ? 1 : 0) + (n.rotation ? 1 : 0) + (n.scale ? 1 : 0));
    const size_t keysAt = headerSize + nodesSize;
    for (const BlobNode& n : blob.nodes) {
        nodes.matrix(n.a);
        nodes.matrix(n.b);
        nodes.u32((n.position ? 1 : 0) | (n.rotation ? 2 : 0) | (n.scale ? 4 : 0));
        for (float p : n.pivot)
            nodes.f32(p);
        nodes.i32(n.parent);
        for (const auto* opt : {&n.position, &n.rotation, &n.scale}) {
            if (!*opt)
                continue;
            const BlobTrack& t = **opt;
            uint32_t stride = t.keys.empty() ? 0 : uint32_t(t.keys[0].value.size());
            nodes.u32(uint32_t(t.keys.size()));
            nodes.u32(stride);
            // Read before this track's keys are appended, so the offset points at its first key.
            nodes.u32(uint32_t(keysAt + keys.b.size()));
            nodes.f32(t.startFrame);
            nodes.f32(t.endFrame);
            nodes.i32(t.before);
            nodes.i32(t.after);
            nodes.u32(0);
            for (const BlobKey& k : t.keys) {
                // Counts floats, not keys: a first key with three value floats and two three-float
                // tangents fills 0 to 8, and the next key gets 9. The floats are stored even when
                // valueIndex replaces the index.
                uint32_t index = uint32_t(values.size());
                values.insert(values.end(), k.value.begin(), k.value.end());
                if (k.flags & 0x20) {
                    values.insert(values.end(), k.in.begin(), k.in.end());
                    values.insert(values.end(), k.out.begin(), k.out.end());
                }
                keys.u32(k.valueIndex ? *k.valueIndex : index);
                keys.f32(k.frame);
                keys.u32(k.flags);
                if (k.flags & 1)
                    keys.f32(k.tension);
                if (k.flags & 2)
                    keys.f32(k.continuity);
                if (k.flags & 4)
                    keys.f32(k.bias);
                if (k.flags & 8)
                    keys.u32(0);
                if (k.flags & 16)
                    keys.u32(0);
            }
        }
    }
    Out clips;
    for (const BlobClip& c : blob.clips) {
        size_t at = clips.b.size();
        clips.b.resize(at + 148, 0);
        // At most 111 name bytes are kept, so the name ends where the unaligned firstNode word
        // begins.
        std::memcpy(clips.b.data() + at, c.name.data(), std::min<size_t>(c.name.size(), 111));
        clips.put32(at + 111, c.firstNode);
        clips.put32(at + 115, c.nodeCount);
        clips.put32(at + 128, uint32_t(c.values.size()));
        uint32_t bits;
        std::memcpy(&bits, &c.startFrame, 4);
        clips.put32(at + 132, bits);
        std::memcpy(&bits, &c.endFrame, 4);
        clips.put32(at + 136, bits);
        clips.b[at + 140] = uint8_t(c.before);
        clips.b[at + 141] = uint8_t(c.before >> 8);
        clips.b[at + 142] = uint8_t(c.after);
        clips.b[at + 143] = uint8_t(c.after >> 8);
        clips.put32(at + 144, c.flags);
        // Values directly follow their own record, so a clip takes 148 bytes plus four per value.
        for (uint32_t v : c.values)
            clips.u32(v);
    }
    Out ids;
    for (int32_t id : blob.ids)
        ids.i32(id);

    Out o;
    o.b.resize(headerSize, 0);
    const size_t clipsAt = keysAt + keys.b.size();
    const size_t idsAt = clipsAt + clips.b.size();
    const size_t valuesAt = idsAt + ids.b.size();
    uint32_t fpsBits;
    std::memcpy(&fpsBits, &blob.fps, 4);
    o.put32(0x3C, fpsBits);
    o.put32(0x40, uint32_t(blob.nodes.size()));
    o.put32(0x44, uint32_t(blob.clips.size()));
    o.put32(0x54, uint32_t(blob.ids.size()));
    o.put32(0x58, uint32_t(headerSize));
    o.put32(0x5C, uint32_t(clipsAt));
    o.put32(0x64, uint32_t(valuesAt));
    o.put32(0x68, uint32_t(idsAt));
    // This order must match the offsets computed above, with the values last.
    for (const Out* part : {&nodes, &keys, &clips, &ids})
        o.b.insert(o.b.end(), part->b.begin(), part->b.end());
    for (float f : values)
        o.f32(f);
    return o.b;
}

} // namespace anim_writer
