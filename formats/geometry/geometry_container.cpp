#include "formats/geometry/geometry_container.h"

#include "formats/common/byte_reader.h"
#include "formats/geometry/mesh_stream.h"

#include <algorithm>
#include <new>

namespace vi::geom {

int32_t ReadGeometryContainer(uint32_t max_version, const uint8_t* bytes, size_t size,
                              GeometryContainer& out) {
    out.clear();
    if (!bytes)
        return kGeomInvalidArg;
    if (size < 12)
        return kGeomFail;
    fmt::ByteReader r(bytes, size);
    uint32_t magic = 0, part_count = 0, total = 0;
    r.u32(magic);
    r.u32(part_count);
    r.u32(total);
    size_t header = 0;
    switch (magic) {
    case kMagicZTGY:
        header = 64;
        break;
    case kMagicZTGX:
        header = 20;
        break;
    case kMagicZTGE:
        header = 12;
        break;
    default:
        return kGeomFail;
    }
    if (total > size)
        return kGeomFail;
    // The parts keep within the container's own total size; a total that cannot hold the header is refused.
    const size_t bound = total;
    if (bound < header)
        return kGeomFail;
    out.magic = magic;
    size_t pos = header;
    try {
        if (magic != kMagicZTGE) {
            r.bytes(out.flag_bytes, 4);
            r.f32(out.model_value);
        }
        if (magic == kMagicZTGY) {
            uint32_t points = 0;
            r.u32(points);
            r.u8(out.flag_byte);
            r.f32(out.crease_angle);
            // Whole records that fit; parts start after all P records (none when those run past the data).
            const size_t fit = std::min<size_t>(points, (bound - header) / sizeof(GeometryLightPoint));
            out.light_points.resize(fit);
            fmt::ByteReader lp(bytes + header, bound - header);
            for (auto& p : out.light_points) {
                for (float& f : p.position)
                    lp.f32(f);
                for (float& f : p.color)
                    lp.f32(f);
            }
            pos = fit == points ? header + fit * sizeof(GeometryLightPoint) : bound;
        }
        for (uint32_t i = 0; i < part_count; ++i) {
            if (bound - pos < 4)
                break;
            const uint32_t length = fmt::ByteReader::load_le<uint32_t>(bytes + pos);
            pos += 4;
            const size_t available = bound - pos;
            // A part's stream is bounded by its own length word.
            const size_t stream = std::min<size_t>(length, available);
            DecodedMeshPart part;
            if (!DecodeMeshStream(max_version, bytes + pos, stream, &part, out.subset_count,
                                  out.subset_records))
                break;
            out.parts.push_back(std::move(part));
            if (length > available)
                break;
            pos += length;
        }
    } catch (const std::bad_alloc&) {
        // Keep what was decoded.
    }
    return kGeomOk;
}

} // namespace vi::geom
