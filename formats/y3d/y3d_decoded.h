#pragma once
// A whole object file read and its geometry containers decoded ahead of the reader that takes them (for
// instance while the engine starts): what a reader's own read of the same bytes would give.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/geometry/geometry_records.h"
#include "formats/y3d/y3d_container.h"

namespace vi::y3d {

struct DecodedGeometry {
    int32_t result = 0; // of ReadGeometryContainer
    vi::geometry::GeometryContainer container;
};

struct Y3DDecodedFile {
    HeaderFault fault = HeaderFault::none;
    Y3DReadReport report;
    Y3DContainerState state; // read into a fresh state
    // Per part: its container decoded (mesh streams up to version 2); none for a part without geometry.
    std::vector<DecodedGeometry> geometry;
};

// ReadContainer on a fresh state, then every part's container; both on up to `threads` threads.
void DecodeObjectFile(std::span<const uint8_t> data, const Guid* const* accepted, Y3DDecodedFile& out,
                      unsigned threads = 0);

} // namespace vi::y3d
