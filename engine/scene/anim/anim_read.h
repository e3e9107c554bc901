#pragma once
// Shared steps of the animation readers.

#include <cstdint>

#include "engine/scene/anim/animation.h"
#include "formats/common/byte_reader.h"

namespace ZTX {

// The ZTAN reader into an empty animation: 0 or E_FAIL.
int32_t ParseAnimChunk(const void* bytes, uint32_t available, uint32_t* chunkSize, Animation_& anim);

namespace anim_read {

// A stored out-of-range mode; values other than 0 to 5 become hold.
uint32_t Mode(int32_t stored);
// The clip's node range, kept within the node array (a first node outside it covers none).
void SetClipNodes(Animation_& anim, AnimClipStruct_TYP& clip, uint32_t first, uint32_t count);
// length i32 node indices; entries outside the node array become -1. False when they do not fit.
bool ReadNodeIdTable(vi::fmt::ByteReader& r, uint32_t length, Animation_& anim);

} // namespace anim_read
} // namespace ZTX
