// Animation chunks: the first byte picks the reader (ZTAN or blob chunk 20); every node of an accepted
// animation is then posed under every clip at times inside and outside the ranges.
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
    uint32_t chunkSize = 0;
    bool ok = blob ? CreateAnimationFromBlob(bytes, n, &a)
                   : CreateAnimationFromChunk(bytes, n, &a, &chunkSize) == 0;
    if (!ok) {
        if (a)
            std::abort();
        return 0;
    }
    if (!blob && (chunkSize > n || chunkSize < 28))
        std::abort();
    const float times[] = {-1e9f, -3.5f, 0.0f, 0.25f, 1.0f, 7.75f, 1e9f};
    for (AnimNodeStruct_TYP& node : a->nodes) {
        for (float t : times) {
            const smath::Mat4* w = nullptr;
            a->EvaluateNode(&node, nullptr, t, &w);
            for (const AnimClipStruct_TYP& clip : a->clips)
                a->EvaluateNode(&node, &clip, t, &w);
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
