/*
 * Serialises objects, their mesh command streams and the container around them. MeshPart encodes
 * commands through WriteCommands and keeps the bytes in the part; WriteObject later lays out the
 * header, tables, part records and those streams, and WriteContainer stores or deflates any
 * payload. Most counts come from the vectors, while a part's vertex and face counts are written as
 * given.
 */
#include "tests/support/zco_writer/q7k_writer.h"

#include <cstring>

#include "tests/support/zco_writer/le_out.h"
#include <zlib.h>

namespace q7k_writer {

namespace {
using Out = zco_writer_detail::LeOut;
const uint8_t kGuid[16] = {0x0A, 0xD4, 0x00, 0x08, 0x9B, 0x27, 0xD3, 0x11,
                           0x88, 0x28, 0x00, 0x60, 0x08, 0x57, 0xF4, 0x5C};
} // namespace

Bytes WriteCommands(const std::vector<Command>& commands) {
    Out o;
    for (const Command& c : commands) {
        o.u16(c.flags);
        // From here on, the replacement flags, when present, decide which fields follow; the first
        // flags are only written.
        uint16_t f = c.flags;
        if (c.replaced_flags) {
            o.u16(*c.replaced_flags);
            f = *c.replaced_flags;
        }
        if (f & 0x1)
            o.u8(c.options);
        // Bits 0x2 to 0x20 select the five deltas in turn. VertexOnly(5) has flags 0x82 and
        // becomes 82 00 05 00.
        for (int i = 0; i < 5; ++i)
            if (f & (0x2 << i))
                o.u16(uint16_t(c.delta[i]));
        if (f & 0x40)
            o.u16(c.material);
        // The first three back references hang on flag bits, the fourth on two option bits. Bit
        // 0x200 writes them as 16-bit values; otherwise only the low byte is kept.
        const bool present[4] = {bool(f & 0x400), bool(f & 0x800), bool(f & 0x1000),
                                 (c.options & 1) && (c.options & 2)};
        for (int i = 0; i < 4; ++i)
            if (present[i] && (i < 3 || (c.options & 1)))
                (f & 0x200) ? o.u16(c.back[i]) : o.u8(uint8_t(c.back[i]));
    }
    return o.b;
}

Bytes WriteObject(const Object& obj) {
    Out o;
    for (int i = 0; i < obj.guids; ++i)
        o.raw(Bytes(kGuid, kGuid + 16));
    // Remembers where the record begins after the optional GUIDs, so that the two table words can
    // be patched at 28 and 32 bytes from it.
    const size_t record = o.b.size();
    o.raw({'Q', '7', 'K', '1'});
    o.u32(0);
    o.u32(1);
    o.u32(0);
    o.u32(0);
    o.u32(40); // header right after the record
    o.u32(0);
    o.u32(0); // chunk table offset, patched
    o.u32(0); // chunk table size, patched
    o.u32(0);
    Bytes names;
    for (const auto& n : obj.texture_names) {
        names.insert(names.end(), n.begin(), n.end());
        names.push_back(0);
    }
    // A given field size wins over the name's length: "obj" in a field of 2 is cut to "ob" with no
    // zero, and in a larger field it is padded with zeros.
    const uint16_t name_field = obj.name_field ? obj.name_field : uint16_t(obj.name.size() + 1);
    for (int i = 0; i < 6; ++i)
        o.f32(float(i));
    o.f32(obj.option_value);
    o.u8(obj.option_bits);
    o.raw(Bytes(9, 0));
    o.u16(name_field);
    o.u16(uint16_t(names.size()));
    o.u16(uint16_t(obj.lights.size()));
    o.u16(uint16_t(obj.materials.size()));
    o.u16(uint16_t(obj.texture_names.size()));
    o.u16(uint16_t(obj.parts.size()));
    Bytes field(name_field, 0);
    std::memcpy(field.data(), obj.name.data(), std::min<size_t>(obj.name.size(), name_field));
    o.raw(field);
    o.raw(names);
    // Each light needs at least six values. Colours are cast to bytes, so full intensity is 255,
    // not 1.
    for (const auto& l : obj.lights) {
        for (int i = 0; i < 3; ++i)
            o.u8(uint8_t(l[i]));
        for (int i = 3; i < 6; ++i)
            o.f32(l[i]);
    }
    for (const auto& m : obj.materials) {
        o.raw(Bytes(m.colour, m.colour + 3));
        o.raw(Bytes(m.specular, m.specular + 3));
        for (uint16_t w : {m.opacity, m.ambient, m.diffuse, m.specular_factor, m.shininess, m.texture})
            o.u16(w);
        o.u8(0);
        o.u8(m.flags);
    }
    for (const auto& p : obj.parts) {
        o.u8(p.instance ? 1 : 0);
        if (p.instance) {
            for (float f : p.matrix)
                o.f32(f);
            o.u16(p.repeats);
        } else {
            for (float f : p.box)
                o.f32(f);
            o.u16(p.vertices);
            o.u16(p.faces);
            o.u16(p.commands);
        }
    }
    // Streams follow only after all part records, in part order; instance parts have none.
    for (const auto& p : obj.parts)
        if (!p.instance)
            o.raw(p.stream);
    if (!obj.chunks.empty()) {
        const size_t table = o.b.size();
        for (const auto& c : obj.chunks) {
            o.u32(c.id);
            o.u32(uint32_t(c.data.size()));
            o.raw(c.data);
        }
        // The offset counts from the start of the returned bytes, GUIDs included, and the size
        // covers each chunk's 8-byte head. Without chunks both words stay zero.
        o.put32(record + 28, uint32_t(table));
        o.put32(record + 32, uint32_t(o.b.size() - table));
    }
    return o.b;
}

Command VertexOnly(int16_t dx, int16_t dy) {
    Command c;
    // A dy of 0 leaves out its bit, and with it the y word.
    c.flags = uint16_t(0x80 | 0x2 | (dy ? 0x4 : 0));
    c.delta[0] = dx;
    c.delta[1] = dy;
    return c;
}

Part MeshPart(const std::vector<Command>& commands, uint16_t vertices, uint16_t faces) {
    Part p;
    p.vertices = vertices;
    p.faces = faces;
    p.commands = uint16_t(commands.size());
    p.stream = WriteCommands(commands);
    return p;
}

Bytes WriteContainer(const Bytes& payload, uint32_t compression, std::optional<uint32_t> unpacked) {
    Out o;
    o.raw({'q', '7', 'k', '!'});
    o.u32(0);
    o.u32(24);
    o.u32(compression);
    // An explicit 0 is written as 0; only an absent value falls back to the payload's size.
    o.u32(unpacked ? *unpacked : uint32_t(payload.size()));
    o.u32(0);
    if (compression == 1) {
        // compressBound gives the worst-case size; compress then sets n to the real one.
        // Compression values other than 1 are written as given, with the payload stored.
        uLongf n = compressBound(uLong(payload.size()));
        Bytes z(n);
        compress(z.data(), &n, payload.data(), uLong(payload.size()));
        z.resize(n);
        o.raw(z);
    } else {
        o.raw(payload);
    }
    return o.b;
}

} // namespace q7k_writer
