#include "tests/support/geometry_writer/container_writer.h"

#include <string>

namespace vi::geomw {

Bytes WriteContainer(const ContainerSpec& spec) {
    const std::string magic(spec.magic, 4);
    ByteWriter w;
    w.tag(spec.magic);
    w.u32(spec.part_count < 0 ? static_cast<uint32_t>(spec.parts.size())
                              : static_cast<uint32_t>(spec.part_count));
    w.u32(0); // total size, patched below
    if (magic == "ZTGY" || magic == "ZTGX") {
        for (uint8_t b : spec.flag_bytes)
            w.u8(b);
        w.f32(spec.model_value);
    }
    if (magic == "ZTGY") {
        w.u32(static_cast<uint32_t>(spec.light_points.size()));
        w.u8(spec.flag_byte);
        w.f32(spec.crease_angle); // offset 25, unaligned
        w.zeros(35);
        for (const auto& p : spec.light_points) {
            for (float f : p.position)
                w.f32(f);
            for (float f : p.color)
                w.f32(f);
        }
    }
    for (const Bytes& part : spec.parts) {
        w.u32(static_cast<uint32_t>(part.size()));
        w.append(part);
    }
    w.patch_u32(8, spec.total_size < 0 ? static_cast<uint32_t>(w.size())
                                       : static_cast<uint32_t>(spec.total_size));
    return w.take();
}

} // namespace vi::geomw
