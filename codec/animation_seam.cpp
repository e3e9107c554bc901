#include "codec/animation_seam.h"

namespace vi::codec {

// The engine has no key-frame decoder yet: every animation is refused, which leaves the model without one.
ZTX::Animation_* AnimationFromChunk(std::span<const uint8_t>) {
    return nullptr;
}

ZTX::Animation_* AnimationFromBlob(std::span<const uint8_t>) {
    return nullptr;
}

} // namespace vi::codec
