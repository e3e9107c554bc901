// Geometry containers: read and check the container-wide numbering.
#include "formats/geometry/geometry_container.h"

#include <cstdlib>

using namespace vi::geometry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GeometryContainer c;
    const int32_t hr = ReadGeometryContainer(2, data, size, c);
    if (hr != kGeomOk) {
        // A rejected read must leave neither parts nor a subset count behind.
        if (!c.parts.empty() || c.subset_count)
            std::abort();
        return 0;
    }
    if (c.subset_records.size() != c.subset_count)
        std::abort();
    // At most one light point for each 28 input bytes: 280 bytes allow 10.
    if (c.light_points.size() > size / 28)
        std::abort();
    // Attributes number subsets across the whole container, hence the bound is the total count.
    for (const auto& p : c.parts)
        for (uint32_t a : p.attributes)
            if (a >= c.subset_count)
                std::abort();
    return 0;
}
