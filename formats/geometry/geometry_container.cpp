/*
 * Unpacks a geometry container from memory: three leading words, header fields that depend on the
 * magic, light points for one of the kinds, then length-prefixed mesh streams that
 * DecodeMeshStream turns into parts. One reader takes the header fields while another, cut to the
 * container's total size, walks the data after the header. Faults found up to the header check
 * clear the output and refuse the container. Later damage only ends the reading, and the call
 * still succeeds with what was decoded.
 */
#include "formats/geometry/geometry_container.h"

#include "formats/common/byte_reader.h"
#include "formats/geometry/mesh_stream.h"

#include <algorithm>
#include <new>
#include <span>

namespace vi::geometry {

int32_t ReadGeometryContainer(uint32_t max_version, const uint8_t* bytes, size_t size,
                              GeometryContainer& out) {
    out.clear();
    if (!bytes)
        return kGeomInvalidArg;
    auto refuse = [&](GeometryFault fault) {
        out.clear();
        out.fault = fault;
        return kGeomFail;
    };
    if (size < 12)
        return refuse(GeometryFault::container_too_short);
    fmt::ByteReader file(bytes, size);
    uint32_t magic = 0, part_count = 0, total = 0;
    file.u32(magic);
    file.u32(part_count);
    file.u32(total);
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
        return refuse(GeometryFault::container_magic);
    }
    if (total > size)
        return refuse(GeometryFault::container_total_size);
    // Everything, parts included, keeps within the container's own total size.
    fmt::ByteReader r;
    file.seek(0);
    file.sub(total, r);
    if (!r.skip(header))
        return refuse(GeometryFault::container_header_truncated);
    out.magic = magic;
    try {
        // A reader of its own over the header leaves r at the first byte after it, however few
        // fields are read. The checks above ensure that these bytes exist.
        fmt::ByteReader fields(bytes, header);
        fields.skip(12);
        if (magic != kMagicZTGE) {
            fields.bytes(out.flag_bytes, 4);
            fields.f32(out.model_value);
        }
        if (magic == kMagicZTGY) {
            uint32_t points = 0;
            fields.u32(points);
            fields.u8(out.flag_byte);
            fields.f32(out.crease_angle);
            // Whole records that fit; parts start after all P records (none when those run past the data).
            const size_t fit = std::min<size_t>(points, r.remaining() / sizeof(GeometryLightPoint));
            // Sized by the data present, not by the stated count, so a huge count cannot force a
            // huge allocation.
            out.light_points.resize(fit);
            for (auto& p : out.light_points) {
                for (float& f : p.position)
                    r.f32(f);
                for (float& f : p.color)
                    r.f32(f);
            }
            if (fit < points)
                r.skip(r.remaining());
        }
        // The stated count is only an upper limit; running out of data ends the loop earlier.
        for (uint32_t i = 0; i < part_count; ++i) {
            const size_t at = r.pos();
            uint32_t length = 0;
            if (!r.u32(length))
                break;
            // A part's stream is bounded by its own length word and by the container.
            std::span<const uint8_t> stream;
            // A length of 100 with 40 bytes left gives a stream of 40, and the decoder judges
            // whether that is enough.
            r.view(std::min<size_t>(length, r.remaining()), stream);
            DecodedMeshPart part;
            MeshStreamReport report;
            const bool ok =
                DecodeMeshStream(max_version, stream, &part, out.subset_count, out.subset_records, &report);
            // A notice can go with a part that decoded; its offset is that of the part's length
            // word.
            if (report.fault != GeometryFault::none)
                out.notices.push_back({report.fault, report.table_fault, i, at, ok});
            if (!ok)
                break;
            out.parts.push_back(std::move(part));
        }
    } catch (const std::bad_alloc&) {
        // Keep what was decoded.
    }
    return kGeomOk;
}

} // namespace vi::geometry
