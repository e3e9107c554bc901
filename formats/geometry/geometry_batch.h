#pragma once
// Several geometry containers decoded on a few threads and handed on one after the other in their order, so
// that what the receiver builds from them is what decoding them one by one would give.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "formats/geometry/geometry_records.h"

namespace vi::geometry {

// ReadGeometryContainer(max_version, ...) on every input, on up to `threads` threads (0: the hardware's
// count, at most one an input); take(i, result, container) receives them in input order on the calling
// thread and may keep the container's contents. At most `threads` decoded containers are held ahead of it.
void DecodeGeometryBatch(std::span<const std::span<const uint8_t>> inputs, uint32_t max_version,
                         unsigned threads,
                         const std::function<void(size_t, int32_t, GeometryContainer&)>& take);

} // namespace vi::geometry
