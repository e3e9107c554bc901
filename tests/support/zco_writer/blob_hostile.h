#pragma once
// Test-only writers of ZCO blobs and q7k! containers that once multiplied a reader's work or memory.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zco_writer {

// A ZCO blob of one triangle whose descriptor list (three inline slots of empty chunks, then `count` in the
// overflow form) has every overflow descriptor naming the whole blob, each under an id of its own.
std::vector<uint8_t> BlobOfWholeBlobDescriptors(uint32_t count);

// A deflated q7k! container of a one-triangle object that states `unpacked` bytes, its stream followed by
// `padding` zero bytes.
std::vector<uint8_t> Q7kStatingMore(uint32_t unpacked, size_t padding);

// A deflated q7k! container of one 60,000-face mesh part and `instances` instance parts of it.
std::vector<uint8_t> Q7kManyInstances(int instances);

} // namespace zco_writer
