/*
 * Resets the result, reads the container into it and, once the header is accepted, decodes all
 * geometry in one batch. Parts without geometry stay out of the batch but keep a default entry, so
 * geometry is indexed like state.parts.
 */
#include "formats/y3d/y3d_decoded.h"

#include <utility>

#include "formats/geometry/geometry_batch.h"

namespace vi::y3d {

void DecodeObjectFile(std::span<const uint8_t> data, const Guid* const* accepted, Y3DDecodedFile& out,
                      unsigned threads) {
    out = Y3DDecodedFile{};
    out.fault = ReadContainer(data, accepted, out.state, &out.report, {threads});
    if (out.fault != HeaderFault::none)
        return;
    out.geometry.resize(out.state.parts.size());
    // Maps batch position to part index: with geometry only in parts 0 and 2 it holds {0, 2}, and
    // batch item 1 lands in geometry[2].
    std::vector<size_t> parts;
    std::vector<std::span<const uint8_t>> containers;
    for (size_t i = 0; i < out.state.parts.size(); ++i)
        if (!out.state.parts[i].geometry.empty()) {
            parts.push_back(i);
            containers.emplace_back(out.state.parts[i].geometry);
        }
    vi::geometry::DecodeGeometryBatch(containers, vi::geometry::kMaxMeshStreamVersion, threads,
                                      [&](size_t i, int32_t result, vi::geometry::GeometryContainer& c) {
                                          out.geometry[parts[i]].result = result;
                                          out.geometry[parts[i]].container = std::move(c);
                                      });
}

} // namespace vi::y3d
