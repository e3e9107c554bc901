// q7k! containers and Q7K1 objects.

#include "formats/blob/q7k_object.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "formats/common/byte_reader.h"
#include "formats/geometry/fp_env_guard.h"

namespace ZTX {

namespace {

using vi::fmt::ByteReader;

// These sixteen bytes may stand once or twice before the object record; ParseContainerObject steps
// over them.
constexpr uint8_t kGuid[16] = {0x0A, 0xD4, 0x00, 0x08, 0x9B, 0x27, 0xD3, 0x11,
                               0x88, 0x28, 0x00, 0x60, 0x08, 0x57, 0xF4, 0x5C};
// Both part sizes count the leading flag byte: 47 is 1 + ten floats + three 16-bit counts, 51 is 1
// + twelve matrix floats + one 16-bit index.
constexpr uint32_t kRecordSize = 40, kHeaderSize = 50, kMeshPartSize = 47, kInstancePartSize = 51;
// A deflated payload of a megabyte can state and make a gigabyte; what the model can use is far less.
constexpr size_t kMaxUnpacked = size_t(256) << 20;

// offset runs from the start of the container to its payload; compression is 0 for stored bytes
// and 1 for a zlib stream; unpacked is the stated payload size, which a stream may fall short of.
struct ContainerHeader {
    uint32_t offset, compression, unpacked;
};

// The size test up front covers the tag and the four words, so their reads go unchecked. An offset
// equal to the size passes and leaves an empty payload, which the callers meet as zero remaining
// bytes.
bool ReadContainerHeader(const void* bytes, uint32_t size, ContainerHeader& h) {
    if (!bytes || size < 20)
        return false;
    ByteReader r(bytes, size);
    uint32_t zero;
    if (std::memcmp(bytes, "q7k!", 4) != 0)
        return false;
    r.skip(4);
    r.u32(zero);
    r.u32(h.offset);
    r.u32(h.compression);
    r.u32(h.unpacked);
    return zero == 0 && h.offset <= size;
}

// One inflate call over the input into out; Z_OK or Z_STREAM_END, or another code. produced: the bytes
// written.
int InflateOnce(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t& produced) {
    produced = 0;
    z_stream s{};
    if (inflateInit(&s) != Z_OK)
        return Z_MEM_ERROR;
    // zlib declares next_in without const, but inflate only reads through it.
    s.next_in = const_cast<Bytef*>(in);
    s.avail_in = uInt(in_size);
    s.next_out = out;
    s.avail_out = uInt(out_size);
    const int rc = inflate(&s, Z_SYNC_FLUSH);
    produced = out_size - s.avail_out;
    inflateEnd(&s);
    return rc;
}

// Besides the tag, the 32-bit word at byte 8 must be 1.
bool IsObjectRecord(const uint8_t* p) {
    return std::memcmp(p, "Q7K1", 4) == 0 && ByteReader::load_le<uint32_t>(p + 8) == 1;
}

} // namespace

// Looks no further than the 40-byte record, so probing a large container inflates a few bytes and
// allocates no output buffer. The stated unpacked size plays no part here.
bool ProbeObjectContainer(const void* bytes, uint32_t size) {
    ContainerHeader h;
    if (!ReadContainerHeader(bytes, size, h))
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes) + h.offset;
    const size_t rest = size - h.offset;
    uint8_t record[kRecordSize];
    if (h.compression == 0) {
        if (rest < kRecordSize)
            return false;
        std::memcpy(record, p, kRecordSize);
    } else if (h.compression == 1) {
        // A stream cut short can answer Z_OK with part of the record unwritten.
        size_t produced;
        // Z_OK with a full record means that the stream goes on after it; a stream that reports
        // its end within this call is refused, since an object needs more than its record.
        if (InflateOnce(p, rest, record, kRecordSize, produced) != Z_OK || produced != kRecordSize)
            return false;
    } else {
        return false;
    }
    return IsObjectRecord(record);
}

// Leaves out empty on false. True does not promise the stated size: a zlib stream that ends early
// yields a shorter buffer, so the parser has to check its own bounds.
bool UnpackObjectContainer(const void* bytes, uint32_t size, std::vector<uint8_t>& out) {
    out.clear();
    ContainerHeader h;
    if (!ReadContainerHeader(bytes, size, h) || h.unpacked > kMaxUnpacked)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes) + h.offset;
    const size_t rest = size - h.offset;
    if (h.compression == 0) {
        // Stored bytes must be present in full; unlike a stream, they are not accepted short.
        if (h.unpacked > rest)
            return false;
        out.assign(p, p + h.unpacked);
        return true;
    }
    if (h.compression != 1)
        return false;
    // A zlib stream expands at most about 1032 times; a larger claim is not allocated.
    if (h.unpacked / 1032 > rest + 1)
        return false;
    // The buffer grows with what the stream gives, up to the stated size: a claim the stream does not fill
    // costs nothing. A stream that ends early gives what it holds, not a zero-filled tail.
    z_stream s{};
    if (inflateInit(&s) != Z_OK)
        return false;
    s.next_in = const_cast<Bytef*>(p);
    s.avail_in = uInt(rest);
    bool ok = true;
    // Each turn fills what is left of the buffer and then grows it. For a stated size of 200000
    // the buffer takes 65536, then 131072, then 200000 bytes. A stated size of 0 leaves at once
    // with an empty result.
    for (bool first = true;; first = false) {
        const size_t produced = s.total_out;
        if (produced == out.size()) {
            if (produced == h.unpacked)
                break; // as much as stated: the rest of the stream is not read
            out.resize(std::min<size_t>(h.unpacked, std::max<size_t>(size_t(64) << 10, 2 * produced)));
        }
        // Set anew on each turn, because the resize above may have moved the buffer.
        s.next_out = out.data() + produced;
        s.avail_out = uInt(out.size() - produced);
        const int rc = inflate(&s, Z_SYNC_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        // No progress on a later call: the input is used up, as a single call would have found.
        if (rc == Z_BUF_ERROR && !first)
            break;
        // Z_BUF_ERROR gets here on the first call alone, where it means that nothing could be
        // done, as with an empty payload. Damaged data also ends here, and what was unpacked
        // before it is thrown away.
        if (rc != Z_OK) {
            ok = false;
            break;
        }
        if (s.avail_out != 0)
            break; // the input is used up
    }
    const size_t produced = s.total_out;
    inflateEnd(&s);
    if (!ok) {
        out.clear();
        return false;
    }
    // Cuts off the part of the last growth step that the stream did not fill.
    out.resize(produced);
    return true;
}

// Runs a part's commands, each of which may add one vertex and then one face built from recent
// vertices. The part's counts are upper limits on entry and the real numbers on return. On failure
// both lists are empty and pos is unchanged; on success pos stands just past this part's commands,
// where the next mesh part begins.
bool DecodeMeshPartStream(Q7kPart& part, std::span<const uint8_t> data, size_t& pos, bool construction) {
    part.vertices.clear();
    part.faces.clear();
    vi::geometry::FpEnvGuard fp;
    auto fail = [&] {
        part.vertices.clear();
        part.faces.clear();
        return false;
    };
    if (pos > data.size())
        return fail();
    ByteReader r(data.data() + pos, data.size() - pos);
    part.vertices.reserve(part.vertex_count);
    part.faces.reserve(part.face_count);
    float step[5], min[5];
    // The box holds three minima, then three maxima for the position, but a minimum and maximum
    // side by side for each of the last two components.
    const int box_min[5] = {0, 1, 2, 6, 8}, box_max[5] = {3, 4, 5, 7, 9};
    for (int i = 0; i < 5; ++i) {
        min[i] = part.box[box_min[i]];
        // A running sum of 0 gives the minimum and 32767 the maximum: for a range of -1 to 1 a
        // step is 2 / 32767. Negative sums land below the minimum.
        step[i] = float((double(part.box[box_max[i]]) - double(part.box[box_min[i]])) / 32767.0);
    }
    // The sums and the material below carry over from command to command and start afresh for each
    // part.
    int16_t sums[5] = {};
    uint32_t material = 0;
    for (uint32_t c = 0; c < part.command_count; ++c) {
        uint16_t flags;
        if (!r.u16(flags))
            return fail();
        // With both bits set, a second flag word follows and replaces the first, so the tests
        // below see the second word alone.
        if ((flags & 0x80) && (flags & 0x400) && !r.u16(flags))
            return fail();
        uint8_t options = 0;
        if ((flags & 0x1) && !r.u8(options))
            return fail();
        // Bits 0x2 to 0x20 announce one delta each; a component without its bit keeps its last
        // value. The optional fields have no markers of their own, so they must be read in exactly
        // this order or the rest of the stream is misread.
        int16_t delta[5] = {};
        for (int i = 0; i < 5; ++i)
            if ((flags & (0x2 << i)) && !r.i16(delta[i]))
                return fail();
        if (flags & 0x40) {
            uint16_t m;
            if (!r.u16(m))
                return fail();
            // Stays in force for later faces until another command changes it.
            material = m;
        }
        const bool quad = options & 1;
        // Reads how many vertices to count back for a corner, as one byte or, with 0x200, two. An
        // absent distance takes its default without touching the stream; false means that the
        // stream ran out.
        auto back = [&](bool present, uint32_t otherwise, uint32_t& v) {
            if (!present) {
                v = otherwise;
                return true;
            }
            if (flags & 0x200) {
                uint16_t w;
                if (!r.u16(w))
                    return false;
                v = w;
            } else {
                uint8_t b;
                if (!r.u8(b))
                    return false;
                v = b;
            }
            return true;
        };
        uint32_t o, m, l, t = 3;
        // The defaults 0, 1, 2 and 3 name the latest vertices, so a strip needs no distances at
        // all. They are read even when the command makes no face, to keep the stream in step; the
        // fourth is read for quads alone.
        if (!back(flags & 0x400, 0, o) || !back(flags & 0x800, 1, m) || !back(flags & 0x1000, 2, l) ||
            (quad && !back(options & 2, 3, t)))
            return fail();
        // Any delta bit makes a new vertex, even with a delta of zero. Without one, the face below
        // uses vertices that already exist.
        if (flags & 0x3E) {
            if (part.vertices.size() >= part.vertex_count)
                return fail();
            float v[5];
            for (int i = 0; i < 5; ++i) {
                // The sum wraps at 16 bits, 32767 plus 1 giving -32768, so one delta can lead from
                // any value to any other.
                sums[i] = int16_t(uint16_t(sums[i]) + uint16_t(delta[i]));
                // In double precision, as the format computes; stored as a float.
                v[i] = float(double(min[i]) + double(step[i]) * double(sums[i]));
            }
            part.vertices.push_back({v[0], v[1], v[2], v[3], v[4]});
        }
        // Tested after the vertex is added: such a command only supplies a vertex for later faces.
        if (flags & 0x80)
            continue;
        // The empty test also keeps size() - 1 below from wrapping.
        if (part.faces.size() >= part.face_count || part.vertices.empty())
            return fail();
        const uint32_t last = uint32_t(part.vertices.size() - 1);
        // Distances count from the newest vertex, this command's own included. With 10 vertices, 0
        // is vertex 9 and 2 is vertex 7, while 10 fails.
        auto corner = [&](uint32_t back_by, uint32_t& out) {
            if (back_by > last)
                return false;
            out = last - back_by;
            return true;
        };
        Q7kFace f{};
        f.material = material;
        bool ok = corner(o, f.corners[0]);
        // The bit chooses the direction round the face. With 10 vertices and default distances, a
        // triangle is 9, 8, 7 with it and 9, 7, 8 without; a quad is 9, 8, 7, 6 or 9, 6, 7, 8. A
        // triangle repeats its third corner as the fourth.
        if (flags & 0x100) {
            ok = ok && corner(m, f.corners[1]) && corner(l, f.corners[2]);
            ok = ok && (quad ? corner(t, f.corners[3]) : (f.corners[3] = f.corners[2], true));
        } else if (quad) {
            ok = ok && corner(t, f.corners[1]) && corner(l, f.corners[2]) && corner(m, f.corners[3]);
        } else {
            ok = ok && corner(l, f.corners[1]) && corner(m, f.corners[2]);
            f.corners[3] = f.corners[2];
        }
        if (!ok)
            return fail();
        f.flags = (quad ? kQ7kFaceQuad : 0) | ((options & 8) ? kQ7kFaceTwoSided : 0);
        if (!construction) {
            // Edge k runs from corner k to the next, so the bit for an edge depends on the corner
            // order chosen above. 0x2000 is edge 0 throughout, but 0x4000 is edge 1 with 0x100,
            // otherwise edge 2 of a triangle or edge 3 of a quad. With construction set, no edge
            // is marked sharp.
            const bool b13 = flags & 0x2000, b14 = flags & 0x4000, b15 = flags & 0x8000, o2 = options & 4;
            bool bits[4];
            if (flags & 0x100)
                bits[0] = b13, bits[1] = b14, bits[2] = b15, bits[3] = quad && o2;
            else if (!quad)
                bits[0] = b13, bits[1] = b15, bits[2] = b14, bits[3] = false;
            else
                bits[0] = b13, bits[1] = o2, bits[2] = b15, bits[3] = b14;
            for (int k = 0; k < 4; ++k)
                if (bits[k])
                    f.flags |= Q7kFaceSharpEdge(k);
        }
        part.faces.push_back(f);
    }
    pos += r.pos();
    // Neither list can outgrow its 16-bit count from the part header, so the casts lose nothing.
    part.vertex_count = uint16_t(part.vertices.size());
    part.face_count = uint16_t(part.faces.size());
    return true;
}

// Dividing the limit instead of multiplying the size keeps the product from overflowing; small
// sources still get the minimum budget.
size_t Q7kElementBudget(size_t source_size) {
    const size_t per_bytes = source_size > kQ7kMaxElements / kQ7kElementsPerByte
                                 ? kQ7kMaxElements
                                 : source_size * kQ7kElementsPerByte;
    return std::max(kQ7kMinElementBudget, per_bytes);
}

// Reads the record, the optional descriptor table, the header with its names, lights, materials
// and part headers, and then the parts' data. True needs at least one decoded part; later ones may
// be missing, which all_parts reports. options, descriptors and all_parts may be null, and a
// source_size of 0 makes the payload's own size set the budget.
bool ParseContainerObject(ZcoOptions* options, std::span<const uint8_t> payload, Q7kObject& object,
                          bool construction, std::vector<ZcoDescriptor>* descriptors, bool* all_parts,
                          size_t source_size) {
    object = Q7kObject();
    if (descriptors)
        descriptors->clear();
    if (all_parts)
        *all_parts = false;
    if (payload.size() < 16)
        return false;
    vi::geometry::FpEnvGuard fp;
    size_t start = 0;
    for (int i = 0; i < 2 && payload.size() - start >= 16 && std::memcmp(&payload[start], kGuid, 16) == 0;
         ++i)
        start += 16;
    if (payload.size() - start < kRecordSize || std::memcmp(&payload[start], "Q7K1", 4) != 0)
        return false;
    ByteReader rec(payload.data() + start, kRecordSize);
    uint32_t header_offset = 0, table_offset = 0, table_size = 0;
    rec.skip(20);
    rec.u32(header_offset);
    rec.skip(4);
    rec.u32(table_offset);
    rec.u32(table_size);

    // The table offset counts from the start of the payload, whereas the header offset counts from
    // the record. A table that does not fit is passed over without failing the object.
    if (descriptors && table_size != 0 && table_offset <= payload.size() &&
        table_size <= payload.size() - table_offset) {
        ByteReader t(payload.data() + table_offset, table_size);
        uint32_t id, length;
        // Stops at the first entry whose data would leave the table and keeps those before it. The
        // stored offset points at the data, past the id and length: in a table at 100 the first
        // one is 108.
        while (t.u32(id) && t.u32(length) && t.has(length)) {
            descriptors->push_back({id, uint32_t(table_offset + t.pos()), length});
            t.skip(length);
        }
    }

    const size_t header_at = start + size_t(header_offset);
    if (header_offset > payload.size() || header_at > payload.size())
        return false;
    ByteReader r(payload.data() + header_at, payload.size() - header_at);
    // Covers the fixed fields down to part_count, so their reads are not tested one by one.
    if (!r.has(kHeaderSize))
        return false;
    uint8_t bits = 0;
    float value = 0;
    uint16_t name_size = 0, names_size = 0, light_count = 0, material_count = 0, name_count = 0,
             part_count = 0;
    for (float& f : object.first)
        r.f32(f);
    for (float& f : object.second)
        r.f32(f);
    r.f32(value);
    r.u8(bits);
    r.skip(9);
    r.u16(name_size);
    r.u16(names_size);
    r.u16(light_count);
    r.u16(material_count);
    r.u16(name_count);
    r.u16(part_count);
    // Values set here remain even if a later step fails, since fail() resets only the object and
    // the descriptors.
    if (options) {
        options->a = (bits >> 1) & 1;
        options->b = (bits >> 2) & 1;
        options->c = (bits >> 3) & 1;
        options->value = value;
        options->present = 1;
    }
    auto fail = [&] {
        object = Q7kObject();
        if (descriptors)
            descriptors->clear();
        return false;
    };
    std::span<const uint8_t> field;
    if (!r.view(name_size, field))
        return fail();
    // The name must end with a zero inside its field, so an empty field fails; bytes after the
    // zero are ignored.
    const void* end = std::memchr(field.data(), 0, field.size());
    if (!end)
        return fail();
    object.name.assign(reinterpret_cast<const char*>(field.data()),
                       static_cast<const uint8_t*>(end) - field.data());
    if (!r.view(names_size, field))
        return fail();
    // Names lie one after another, each closed by a zero. The list may end up shorter than
    // name_count: two closed names with a count of 3 give two entries, and an unclosed last name
    // is dropped.
    for (size_t at = 0; object.texture_names.size() < name_count && at < field.size();) {
        const void* e = std::memchr(field.data() + at, 0, field.size() - at);
        if (!e)
            break;
        const size_t n = static_cast<const uint8_t*>(e) - (field.data() + at);
        object.texture_names.emplace_back(reinterpret_cast<const char*>(field.data() + at), n);
        at += n + 1;
    }
    // Three colour bytes and three floats for each point, tested before the resize so that a count
    // the data cannot back allocates nothing.
    if (!r.has(15 * size_t(light_count)))
        return fail();
    object.light_points.resize(light_count);
    for (auto& l : object.light_points) {
        r.bytes(l.rgb, 3);
        for (float& f : l.position)
            r.f32(f);
    }
    if (!r.has(20 * size_t(material_count)))
        return fail();
    object.materials.resize(material_count);
    for (auto& m : object.materials) {
        uint16_t w[5] = {};
        r.bytes(m.colour, 3);
        r.bytes(m.specular, 3);
        for (uint16_t& x : w)
            r.u16(x);
        r.u16(m.texture_index);
        r.skip(1);
        r.u8(m.flags);
        // A word of 32768 gives 0.5, and 65535 stays just below 1. ConvertQ7kObject takes 0 as not
        // transparent. The factors below have eight fraction bits, so 384 is 1.5.
        m.opacity = w[0] / 65536.0f;
        m.ambient_factor = w[1] / 256.0f;
        m.diffuse_factor = w[2] / 256.0f;
        m.specular_factor = w[3] / 256.0f;
        m.shininess = w[4] / 256.0f;
    }
    // Uses the smaller part size as a lower bound before allocating; instances are longer, so each
    // part is tested again by its own kind.
    if (!r.has(kMeshPartSize * size_t(part_count)))
        return fail();
    object.parts.resize(part_count);
    for (auto& p : object.parts) {
        uint8_t flag;
        if (!r.u8(flag))
            return fail();
        p.instance = flag & 1;
        if (p.instance) {
            if (!r.has(kInstancePartSize - 1))
                return fail();
            for (auto& row : p.matrix)
                for (float& f : row)
                    r.f32(f);
            r.u16(p.repeats);
        } else {
            if (!r.has(kMeshPartSize - 1))
                return fail();
            for (float& f : p.box)
                r.f32(f);
            r.u16(p.vertex_count);
            r.u16(p.face_count);
            r.u16(p.command_count);
        }
    }

    // Parts in order; the first that fails ends the list, and so does one past the budget.
    const size_t budget = Q7kElementBudget(source_size ? source_size : payload.size());
    // The commands of the mesh parts follow the last part header back to back. Instances take no
    // bytes there, so pos moves only with mesh parts.
    size_t pos = header_at + r.pos();
    size_t decoded = 0, vertex_total = 0, face_total = 0;
    for (; decoded < object.parts.size(); ++decoded) {
        Q7kPart& p = object.parts[decoded];
        if (p.instance) {
            // An instance may repeat only a part before it, which is decoded by then; this rules
            // out itself and cycles. The source can be an instance too, and its already
            // transformed vertices are then transformed again.
            if (p.repeats >= decoded)
                break;
            const Q7kPart& src = object.parts[p.repeats];
            // Tested before copying, because a 51-byte instance can stand for thousands of
            // vertices. Both totals stay within the budget, so the subtractions cannot wrap.
            if (src.vertices.size() > budget - vertex_total || src.faces.size() > budget - face_total)
                break;
            p.vertex_count = src.vertex_count;
            p.face_count = src.face_count;
            // Corners number the part's own vertices, so the faces can be copied unchanged.
            p.faces = src.faces;
            p.vertices.reserve(src.vertices.size());
            for (const Q7kVertex& v : src.vertices) {
                Q7kVertex out = v;
                // The position is a row vector and the fourth matrix row is the shift: with
                // identity axes and a last row of 5, 0, 0, the point 1, 2, 3 becomes 6, 2, 3. The
                // other two components are copied as they are.
                const float in[3] = {v.x, v.y, v.z};
                float* dst[3] = {&out.x, &out.y, &out.z};
                for (int j = 0; j < 3; ++j)
                    *dst[j] = float(double(in[0]) * p.matrix[0][j] + double(in[1]) * p.matrix[1][j] +
                                    double(in[2]) * p.matrix[2][j] + double(p.matrix[3][j]));
                p.vertices.push_back(out);
            }
        } else if (!DecodeMeshPartStream(p, payload, pos, construction) ||
                   p.vertices.size() > budget - vertex_total || p.faces.size() > budget - face_total) {
            p.vertices.clear();
            p.faces.clear();
            break;
        }
        vertex_total += p.vertices.size();
        face_total += p.faces.size();
    }
    if (all_parts)
        *all_parts = decoded == object.parts.size();
    // Drops the part that stopped the loop and those after it, including their header data.
    object.parts.resize(decoded);
    // An object without a single decoded part is refused, and so is one that states no parts.
    if (decoded == 0)
        return fail();
    return true;
}

} // namespace ZTX
