/*
 * Wraps each container read as one OrderedWork piece, so a refused input still reaches take with
 * its result code and does not stop the batch.
 */
#include "formats/geometry/geometry_batch.h"

#include <utility>

#include "formats/common/ordered_work.h"
#include "formats/geometry/geometry_container.h"

namespace vi::geometry {

namespace {
struct Decoded {
    int32_t result = kGeomFail;
    GeometryContainer container;
};
} // namespace

void DecodeGeometryBatch(std::span<const std::span<const uint8_t>> inputs, uint32_t max_version,
                         unsigned threads,
                         const std::function<void(size_t, int32_t, GeometryContainer&)>& take) {
    // Capturing by reference holds because work's destructor joins the workers before this call
    // returns.
    fmt::OrderedWork<Decoded> work(inputs.size(), threads, [&](size_t i) {
        Decoded d;
        d.result = ReadGeometryContainer(max_version, inputs[i].data(), inputs[i].size(), d.container);
        return d;
    });
    for (size_t i = 0; i < inputs.size(); ++i) {
        // An exception from decoding piece i is rethrown here, after take has received the earlier
        // pieces.
        Decoded d = work.Take();
        take(i, d.result, d.container);
    }
}

} // namespace vi::geometry
