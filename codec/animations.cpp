/*
 * Wraps the engine's two animation creators, whose success results are opposite, so that callers
 * only test for null.
 */
#include "codec/animations.h"

#include "engine/scene/anim/animation.h"

namespace vi::codec {

ZTX::Animation_* AnimationFromChunk(std::span<const uint8_t> bytes) {
    ZTX::Animation_* animation = nullptr;
    if (bytes.empty() ||
        ZTX::CreateAnimationFromChunk(bytes.data(), uint32_t(bytes.size()), &animation, nullptr) != 0)
        return nullptr;
    return animation;
}

ZTX::Animation_* AnimationFromBlob(std::span<const uint8_t> bytes) {
    ZTX::Animation_* animation = nullptr;
    // Nonzero means success here, whereas the chunk creator above returns 0 for it.
    if (bytes.empty() || !ZTX::CreateAnimationFromBlob(bytes.data(), uint32_t(bytes.size()), &animation))
        return nullptr;
    return animation;
}

} // namespace vi::codec
