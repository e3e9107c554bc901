#pragma once
// Test-only writers of animation chunks that once multiplied the builders' work or memory.

#include <cstdint>

#include "tests/support/anim_writer/anim_writer.h"

namespace anim_writer {

// A blob chunk 20 of `nodes` nodes whose position tracks all name the first node's array of `keys` keys.
Bytes BlobOfSharedKeys(uint32_t nodes, uint32_t keys);

// A ZTAN chunk of `nodes` nodes in one parent chain (node i under node i - 1), each with a moving position,
// and `clips` clips.
Bytes ZtanParentChain(uint32_t nodes, uint32_t clips);

} // namespace anim_writer
