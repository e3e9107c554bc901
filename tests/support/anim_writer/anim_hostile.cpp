#include "tests/support/anim_writer/anim_hostile.h"

#include <cstring>

namespace anim_writer {

Bytes BlobOfSharedKeys(uint32_t nodes, uint32_t keys) {
    Blob blob;
    blob.nodes.resize(nodes);
    BlobTrack first;
    for (uint32_t k = 0; k < keys; ++k)
        first.keys.push_back(BlobKey{float(k), 0, 0, 0, 0, {1, 2, 3}, {}, {}, 0u});
    blob.nodes[0].position = first;
    for (uint32_t n = 1; n < nodes; ++n)
        blob.nodes[n].position = BlobTrack{};
    Bytes b = WriteBlob(blob);
    // Each node is 0x94 bytes and its track header; the header starts with the key count, the stride and
    // the key offset, which every later track takes from the first.
    const size_t header = 0x6C, node = 0x94 + 32;
    for (uint32_t n = 1; n < nodes; ++n)
        std::memcpy(&b[header + n * node + 0x94], &b[header + 0x94], 12);
    return b;
}

Bytes ZtanParentChain(uint32_t nodes, uint32_t clips) {
    Ztan z;
    z.nodes.resize(nodes);
    for (uint32_t n = 0; n < nodes; ++n) {
        ZtanTrack t;
        t.end = 1;
        t.keys = {ZtanKey{{0, 0, 0, 0}, 0}, ZtanKey{{1, 0, 0, 0}, 1}};
        z.nodes[n].position = t;
        z.nodes[n].parent = int32_t(n) - 1;
    }
    for (uint32_t c = 0; c < clips; ++c) {
        ZtanClip clip;
        clip.name = "clip" + std::to_string(c);
        clip.end = 1;
        clip.nodeCount = nodes;
        z.clips.push_back(clip);
    }
    return WriteZtan(z);
}

} // namespace anim_writer
