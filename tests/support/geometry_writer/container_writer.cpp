/*
 * Lays out a container as a header chosen by the magic, then each part behind its length. The part
 * count and total size come from the content unless the recipe gives a non-negative override.
 */
#include "tests/support/geometry_writer/container_writer.h"

#include <string>

namespace vi::geomw {

Bytes WriteContainer(const ContainerDesc& desc) {
    const std::string magic(desc.magic, 4);
    ByteWriter w;
    w.tag(desc.magic);
    w.u32(desc.part_count < 0 ? static_cast<uint32_t>(desc.parts.size())
                              : static_cast<uint32_t>(desc.part_count));
    w.u32(0); // total size, patched below
    if (magic == "ZTGY" || magic == "ZTGX") {
        for (uint8_t b : desc.flag_bytes)
            w.u8(b);
        w.f32(desc.model_value);
    }
    if (magic == "ZTGY") {
        w.u32(static_cast<uint32_t>(desc.light_points.size()));
        w.u8(desc.flag_byte);
        w.f32(desc.crease_angle); // offset 25, unaligned
        // Fills the ZTGY header up to byte 64: 25 + 4 + 35.
        w.zeros(35);
        for (const auto& p : desc.light_points) {
            for (float f : p.position)
                w.f32(f);
            for (float f : p.color)
                w.f32(f);
        }
    }
    for (const Bytes& part : desc.parts) {
        w.u32(static_cast<uint32_t>(part.size()));
        w.append(part);
    }
    // Offset 8 follows the magic and the part count, and the size includes both.
    w.patch_u32(8, desc.total_size < 0 ? static_cast<uint32_t>(w.size())
                                       : static_cast<uint32_t>(desc.total_size));
    return w.take();
}

} // namespace vi::geomw
