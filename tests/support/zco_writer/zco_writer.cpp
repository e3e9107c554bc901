/*
 * Turns descriptions of models and texture tables into bytes for tests to read back. Each writer
 * appends to a LeOut and returns its byte vector without checking the input, so a test can also
 * describe inconsistent data. WriteImage stores no section offsets: the eight leading counts, the
 * section order and the record sizes place the data. WriteBlob instead patches a fixed header in
 * place and appends the tail and payload.
 */
#include "tests/support/zco_writer/zco_writer.h"

#include <cstring>

#include "tests/support/zco_writer/le_out.h"

namespace zco_writer {

namespace {
using Out = zco_writer_detail::LeOut;
} // namespace

Bytes WriteImage(const Image& im) {
    Out o;
    const uint32_t vc = uint32_t(im.vertices.size()), fc = uint32_t(im.faces.size());
    // The counts stand in the order in which their sections follow. The texture name count is
    // written even when with_names is false and the names are left out.
    const uint32_t counts[8] = {uint32_t(im.light_points.size()),
                                uint32_t(im.materials.size()),
                                uint32_t(im.texture_names.size()),
                                uint32_t(im.groups.size()),
                                im.section4,
                                uint32_t(im.normals.size()),
                                vc,
                                fc};
    for (uint32_t c : counts)
        o.u32(c);
    o.zeros(32);
    for (const auto& l : im.light_points) {
        for (int i = 0; i < 6; ++i)
            o.f32(l[i]);
        o.zeros(8);
    }
    for (const auto& m : im.materials) {
        for (float f : m.colour)
            o.f32(f);
        for (float f : m.specular)
            o.f32(f);
        for (float f : {m.transparency, m.ambient, m.diffuse, m.specular_factor, m.shininess})
            o.f32(f);
        o.u32(m.texture);
        o.u32(m.flags);
        o.zeros(12);
    }
    if (im.with_names)
        for (const auto& n : im.texture_names) {
            // A name takes 256 bytes: "abc" gives the length 3, three characters and 252 zeros. It
            // must not exceed 255 bytes.
            o.u8(uint8_t(n.size()));
            o.b.insert(o.b.end(), n.begin(), n.end());
            o.zeros(255 - n.size());
        }
    for (const auto& [v, f] : im.groups) {
        o.zeros(24);
        o.u32(v);
        o.u32(uint32_t(f));
        o.zeros(8);
    }
    o.zeros(12 * size_t(im.section4));
    for (const auto& n : im.normals)
        for (int i = 0; i < 3; ++i)
            o.f32(n[i]);
    // 65534 vertices still take the narrow form of 24 bytes a record; 65535 take the wide one of
    // 26.
    const bool wide_v = im.wide_vertices || vc > 0xFFFE;
    for (const auto& v : im.vertices) {
        for (float f : {v.x, v.y, v.z, v.u, v.v})
            o.f32(f);
        if (wide_v)
            o.u32(v.split);
        else
            o.u16(uint16_t(v.split));
        o.u16(v.flags);
    }
    // Either count can widen the faces, from 28 to 46 bytes a record. Flags, material and texture
    // stay 16-bit in both forms.
    const bool wide_f = im.wide_faces || vc > 0xFFFE || fc > 0xFFFE;
    for (const auto& f : im.faces) {
        auto word = [&](uint32_t v) { wide_f ? o.u32(v) : o.u16(uint16_t(v)); };
        o.u32(0); // not read, four bytes in both forms
        for (uint32_t c : f.corners)
            word(c);
        for (uint32_t n : f.neighbours)
            word(n);
        o.u16(f.flags);
        word(f.normal);
        o.u16(f.material);
        o.u16(f.texture);
    }
    return o.b;
}

uint32_t PayloadOffset(const Blob& b) {
    return uint32_t(256 + b.tail.size());
}

Bytes WriteBlob(const Blob& b) {
    Out o;
    o.zeros(256);
    o.b[0] = 'x';
    std::memcpy(&o.b[1], b.version.data(), std::min<size_t>(8, b.version.size()));
    // Slots lie 16 bytes apart from offset 24, and the last four bytes of each stay zero: slot 1
    // fills 40 to 51.
    for (size_t i = 0; i < b.inline_slots.size() && i < 4; ++i) {
        o.put32(24 + 16 * i, b.inline_slots[i].id);
        o.put32(28 + 16 * i, b.inline_slots[i].offset);
        o.put32(32 + 16 * i, b.inline_slots[i].size);
    }
    o.put32(92, b.option_bits);
    uint32_t value;
    std::memcpy(&value, &b.option_value, 4);
    o.put32(108, value);
    // The name ends at byte 218 at the latest, so byte 219 stays zero and terminates it.
    std::memcpy(&o.b[121], b.name.data(), std::min<size_t>(98, b.name.size()));
    uint32_t sum = 0;
    for (uint8_t x : b.payload)
        sum += x;
    o.put32(220, PayloadOffset(b));
    o.put32(224, uint32_t(b.payload.size()));
    // The sum wraps at 32 bits; a nonzero check_delta makes the stored value disagree with the
    // payload.
    o.put32(228, sum + uint32_t(b.check_delta));
    o.b.insert(o.b.end(), b.tail.begin(), b.tail.end());
    o.b.insert(o.b.end(), b.payload.begin(), b.payload.end());
    return o.b;
}

Bytes WriteTagged(const std::vector<std::string>& names, const Bytes& payload) {
    // The list is built first because its byte size goes into the header ahead of it.
    Out list;
    for (const auto& n : names) {
        list.b.insert(list.b.end(), n.begin(), n.end());
        list.u8(0);
    }
    Out o;
    o.u32(0xA7B6C5D4);
    o.u32(0);
    o.u32(uint32_t(payload.size()));
    o.u32(uint32_t(list.b.size()));
    o.zeros(32);
    o.b.insert(o.b.end(), list.b.begin(), list.b.end());
    o.b.insert(o.b.end(), payload.begin(), payload.end());
    return o.b;
}

Bytes WriteTextureTable(const std::vector<TextureEntry>& entries) {
    Out o;
    o.u16(uint16_t(entries.size()));
    for (const auto& e : entries) {
        o.u16(e.key);
        o.u32(uint32_t(e.value));
    }
    // The images follow the whole table: with two entries the first image starts at 2 + 2 * 6 =
    // 14.
    for (const auto& e : entries)
        o.b.insert(o.b.end(), e.image.begin(), e.image.end());
    return o.b;
}

} // namespace zco_writer
