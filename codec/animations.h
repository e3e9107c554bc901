#pragma once
// Animations of object files: a key-frame animation chunk bound to a part's model (chunk kind 3) and an
// animation blob among a model's extra chunks (id 20). One reference for the caller, or null when the
// bytes are refused.

#include <cstdint>
#include <span>

namespace ZTX {
class Animation_;
}

namespace vi::codec {

ZTX::Animation_* AnimationFromChunk(std::span<const uint8_t> bytes);
ZTX::Animation_* AnimationFromBlob(std::span<const uint8_t> bytes);

} // namespace vi::codec
