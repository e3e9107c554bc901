/*
 * Builds nested chunk files in memory for tests. The recipe functions turn plain structs into
 * Chunk trees: numbers and names go into a Payload, and Make copies its bytes into a chunk
 * together with the children. Headers are encoded only when Write walks the tree, so a length
 * forced on a chunk still reaches the output. File puts finished editor and key-frame chunks under
 * one root and returns the bytes. Calls share no state, and inconsistent input is written as given
 * rather than rejected.
 */
#include "tests/support/studio_writer/studio_writer.h"

#include <cstring>

namespace studio_writer {

Payload& Payload::U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}
Payload& Payload::U16(uint16_t v) {
    // Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
    return *this;
}
Payload& Payload::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
}
Payload& Payload::F32(float v) {
    uint32_t u;
    // The bit pattern is copied, not converted to an integer value, so 1.0f (0x3F800000) comes out
    // as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    return U32(u);
}
Payload& Payload::Floats(std::initializer_list<float> v) {
    for (float f : v)
        F32(f);
    return *this;
}
Payload& Payload::Name(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
}
Payload& Payload::Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

Chunk Make(uint16_t id, const Payload& p, std::vector<Chunk> children) {
    return Chunk{id, p.bytes, std::move(children), {}};
}

// Works depth first: a child is complete, header included, before it is appended behind its
// parent's own payload.
Bytes Write(const Chunk& c) {
    Bytes body = c.payload;
    for (const Chunk& child : c.children) {
        Bytes b = Write(child);
        body.insert(body.end(), b.begin(), b.end());
    }
    Payload out;
    // The length counts the 6 header bytes (2 of id, 4 of length) plus payload and children: a
    // 4-byte payload without children gives 10. A forced length replaces just this number; the
    // body is still written in full.
    out.U16(c.id).U32(c.length ? *c.length : uint32_t(body.size() + 6)).Raw(body);
    return out.bytes;
}

Bytes WriteAll(const std::vector<Chunk>& chunks) {
    Bytes out;
    for (const Chunk& c : chunks) {
        Bytes b = Write(c);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

namespace {
Payload FloatList(const std::vector<float>& v) {
    Payload p;
    for (float f : v)
        p.F32(f);
    return p;
}
Chunk FloatColour(const std::vector<float>& rgb) {
    return Make(0x0010, FloatList(rgb));
}
// The number sits in a 0x0030 child, not in the chunk's own payload: 8 bytes inside a 14-byte
// chunk.
Chunk Percent(uint16_t id, int16_t v) {
    return Make(id, {}, {Make(0x0030, Payload().I16(v))});
}
} // namespace

Chunk MeshObject(const Mesh& m) {
    std::vector<Chunk> mesh;
    Payload v;
    // The count comes from the flat list by integer division and is kept to 16 bits: 24 floats
    // give 8. The loop writes every float, even those of an incomplete last vertex.
    v.U16(uint16_t(m.vertices.size() / 3));
    for (float f : m.vertices)
        v.F32(f);
    mesh.push_back(Make(0x4110, v));
    if (!m.uv.empty()) {
        Payload t;
        t.U16(uint16_t(m.uv.size() / 2));
        for (float f : m.uv)
            t.F32(f);
        mesh.push_back(Make(0x4140, t));
    }
    if (m.local)
        mesh.push_back(Make(0x4160, FloatList(*m.local)));
    Payload f;
    f.U16(uint16_t(m.faces.size() / 4));
    for (uint16_t x : m.faces)
        f.U16(x);
    // Collected before the 0x4120 chunk is made, because Make takes the children by value and
    // later additions would not reach it.
    std::vector<Chunk> face_children;
    for (const Group& g : m.groups) {
        Payload gp;
        gp.Name(g.material).U16(uint16_t(g.faces.size()));
        for (uint16_t x : g.faces)
            gp.U16(x);
        face_children.push_back(Make(0x4130, gp));
    }
    if (!m.smoothing.empty()) {
        Payload s;
        for (uint32_t x : m.smoothing)
            s.U32(x);
        face_children.push_back(Make(0x4150, s));
    }
    mesh.push_back(Make(0x4120, f, face_children));
    std::vector<Chunk> object{Make(0x4100, {}, mesh)};
    if (m.no_shadow)
        object.push_back(Make(0x4012));
    return Make(0x4000, Payload().Name(m.name), object);
}

Chunk MaterialChunk(const Material& m) {
    std::vector<Chunk> c{Make(0xA000, Payload().Name(m.name))};
    if (m.ambient)
        c.push_back(Make(0xA010, {}, {FloatColour(*m.ambient)}));
    if (m.diffuse)
        c.push_back(Make(0xA020, {}, {FloatColour(*m.diffuse)}));
    // Shares id 0xA020 with the float colour; with both set, two such chunks follow each other,
    // the float one first.
    if (m.diffuse_bytes) {
        Payload p;
        for (uint8_t b : *m.diffuse_bytes)
            p.U8(b);
        c.push_back(Make(0xA020, {}, {Make(0x0011, p)}));
    }
    if (m.specular)
        c.push_back(Make(0xA030, {}, {FloatColour(*m.specular)}));
    if (m.shininess)
        c.push_back(Percent(0xA040, *m.shininess));
    if (m.strength)
        c.push_back(Percent(0xA041, *m.strength));
    if (m.transparency)
        c.push_back(Percent(0xA050, *m.transparency));
    // A flag is carried by the mere presence of an empty chunk: 6 bytes of header and no payload.
    if (m.self_illum)
        c.push_back(Make(0xA080));
    if (m.two_sided)
        c.push_back(Make(0xA081));
    if (m.self_amount)
        c.push_back(Percent(0xA084, *m.self_amount));
    for (const Map& map : m.maps) {
        std::vector<Chunk> mc;
        if (map.percent)
            mc.push_back(Make(0x0030, Payload().I16(*map.percent)));
        mc.push_back(Make(0xA300, Payload().Name(map.file)));
        const std::pair<uint16_t, std::optional<float>> floats[] = {{0xA354, map.u_scale},
                                                                    {0xA356, map.v_scale},
                                                                    {0xA358, map.u_offset},
                                                                    {0xA35A, map.v_offset},
                                                                    {0xA35C, map.rotation}};
        // The test is whether a value is present, not whether it is nonzero, so an offset of 0 is
        // still written.
        for (const auto& [id, value] : floats)
            if (value)
                mc.push_back(Make(id, Payload().F32(*value)));
        c.push_back(Make(map.id, {}, mc));
    }
    return Make(0xAFFF, {}, c);
}

Chunk LightObject(const Light& l) {
    std::vector<Chunk> c;
    if (l.colour)
        c.push_back(FloatColour(*l.colour));
    // The two fixed floats go behind the target, so a 3-float target makes a 20-byte payload.
    if (l.spot_target)
        c.push_back(Make(0x4610, FloatList(*l.spot_target).Floats({30.0f, 45.0f})));
    if (l.off)
        c.push_back(Make(0x4620));
    if (l.multiplier)
        c.push_back(Make(0x465B, Payload().F32(*l.multiplier)));
    Payload p;
    p.Floats({l.position[0], l.position[1], l.position[2]});
    return Make(0x4000, Payload().Name(l.name), {Make(0x4600, p, c)});
}

Chunk TrackChunk(uint16_t id, const Track& t) {
    Payload p;
    // These fields take 14 bytes before the first key. A forced count changes the number stored
    // here, while the loop still writes the keys actually held.
    p.U16(t.flags).U32(0).U32(0).U32(t.count ? *t.count : uint32_t(t.keys.size()));
    for (const Key& k : t.keys) {
        // Nothing checks extras against the flag bits, so the caller has to keep them in step. A
        // key with no extras and three values takes 4 + 2 + 12 = 18 bytes.
        p.U32(k.frame).U16(k.flags);
        for (float f : k.extras)
            p.F32(f);
        for (float f : k.value)
            p.F32(f);
    }
    return Make(id, p);
}

Chunk NodeChunk(const Node& n) {
    std::vector<Chunk> c{Make(0xB010, Payload().Name(n.name).U16(0).U16(0).I16(n.parent))};
    if (n.instance)
        c.push_back(Make(0xB011, Payload().Name(*n.instance)));
    if (n.pivot)
        c.push_back(Make(0xB013, FloatList(*n.pivot)));
    if (n.position)
        c.push_back(TrackChunk(0xB020, *n.position));
    if (n.rotation)
        c.push_back(TrackChunk(0xB021, *n.rotation));
    if (n.scale)
        c.push_back(TrackChunk(0xB022, *n.scale));
    if (n.id)
        c.push_back(Make(0xB030, Payload().I16(*n.id)));
    return Make(0xB002, {}, c);
}

Bytes File(const std::vector<Chunk>& editor, const std::vector<Chunk>& keyframes,
           std::optional<float> scale) {
    std::vector<Chunk> e;
    if (scale)
        e.push_back(Make(0x0100, Payload().F32(*scale)));
    e.insert(e.end(), editor.begin(), editor.end());
    std::vector<Chunk> main{Make(0x0002, Payload().U32(3)), Make(0x3D3D, {}, e)};
    // Without key frames the 0xB000 chunk is left out altogether, not written with only its 0xB00A
    // child.
    if (!keyframes.empty()) {
        std::vector<Chunk> k{Make(0xB00A, Payload().U16(5).Name("").U16(100))};
        k.insert(k.end(), keyframes.begin(), keyframes.end());
        main.push_back(Make(0xB000, {}, k));
    }
    return Write(Make(0x4D4D, {}, main));
}

} // namespace studio_writer
