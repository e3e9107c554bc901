// Animation chunks: the first byte picks the reader (ZTAN or blob chunk 20); every node of an accepted
// animation is then posed without a clip and under its first clips at times inside and outside the ranges.
#include <cstdlib>

#include "engine/scene/anim/animation.h"

using namespace ZTX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1u << 20)
        return 0;
    const bool blob = data[0] & 1;
    const uint8_t* bytes = data + 1;
    const uint32_t n = uint32_t(size - 1);
    Animation_* a = nullptr;
    uint32_t chunkSize = 0; // handed on as stored, whatever it says
    bool ok = blob ? CreateAnimationFromBlob(bytes, n, &a)
                   : CreateAnimationFromChunk(bytes, n, &a, &chunkSize) == 0;
    if (!ok) {
        if (a)
            std::abort();
        return 0;
    }
    // Posed as the engine poses a model: every node under one clip and time, then the next. A node's
    // ancestors are then evaluated once per clip and time, not once per node; the clips posed are capped,
    // since clips and nodes both grow with the bytes.
    const float times[] = {-1e9f, -3.5f, 0.0f, 0.25f, 1.0f, 7.75f, 1e9f};
    const size_t clips = a->clips.size() < 8 ? a->clips.size() : 8;
    for (size_t c = 0; c <= clips; ++c) {
        const AnimClipStruct_TYP* clip = c == 0 ? nullptr : &a->clips[c - 1];
        for (float t : times)
            for (AnimNodeStruct_TYP& node : a->nodes) {
                const smath::Mat4* w = nullptr;
                a->EvaluateNode(&node, clip, t, &w);
                if (!w)
                    std::abort();
            }
    }
    for (int32_t id = -1; id <= int32_t(a->nodeIdTable.size()); ++id)
        if (AnimNodeStruct_TYP* node = a->NodeForId(id);
            node && (node < a->nodes.data() || node >= a->nodes.data() + a->nodes.size()))
            std::abort();
    a->Release();
    return 0;
}
