/*
 * Serialises object files from the inside out. Payload functions build the content of a chunk,
 * Chunk puts kind and length before it, and a block function wraps the joined chunks with sizes
 * and a checksum; Concat then lines up header, blocks and end block. Everything passes through
 * ByteSink, which appends little-endian values without padding. Several functions accept a count
 * or length that replaces the computed one, so a test can make a file whose stated sizes disagree
 * with its content.
 */
#include "tests/support/y3d_writer/y3d_writer.h"

#include "tests/support/bmp_writer/bmp_writer.h"

#include <algorithm>
#include <bzlib.h>
#include <cstring>
#include <stdexcept>
#include <zlib.h>

namespace vi::y3d::test {

ByteSink& ByteSink::u8(uint8_t v) {
    b_.push_back(v);
    return *this;
}
ByteSink& ByteSink::u16(uint16_t v) {
    return u8(v & 0xFF).u8(v >> 8);
}
// The low half goes first, so 0x11223344 becomes 44 33 22 11 whatever the byte order of the host.
ByteSink& ByteSink::u32(uint32_t v) {
    return u16(v & 0xFFFF).u16(v >> 16);
}
// Copies the bit pattern, so negative zero and NaN payloads are not changed by a conversion.
ByteSink& ByteSink::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
ByteSink& ByteSink::bytes(const Bytes& b) {
    b_.insert(b_.end(), b.begin(), b.end());
    return *this;
}
ByteSink& ByteSink::bytes(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
    return *this;
}
ByteSink& ByteSink::cstr(const std::string& s) {
    return bytes(s.data(), s.size()).u8(0);
}
ByteSink& ByteSink::zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
}
// Overwrites four bytes already written and never grows the buffer; at() throws std::out_of_range
// when the offset reaches past the end.
void ByteSink::patch_u32(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

const GuidBytes kViewerFormatA = {0x73, 0x2b, 0x35, 0xaf, 0x5d, 0xe5, 0x8d, 0x4f,
                                  0xb8, 0x07, 0x78, 0xd4, 0xcd, 0x74, 0xe7, 0x6c};
const GuidBytes kViewerFormatB = {0x10, 0xa8, 0x3d, 0xbc, 0x6b, 0x54, 0x75, 0x4b,
                                  0xae, 0x56, 0xdd, 0xf6, 0x9d, 0x48, 0x8a, 0x16};
const GuidBytes kSignature = {0xf1, 0xd3, 0xff, 0x84, 0x43, 0x29, 0x77, 0x32,
                              0x86, 0x2d, 0xf2, 0x1d, 0xc4, 0xe5, 0x72, 0x62};

// The header is 76 bytes long: signature at 0, four words at 16, eight zero bytes at 32, the two
// format ids at 40 and 56, and the option word at 72.
Bytes Header(const HeaderOptions& o) {
    ByteSink s;
    s.bytes(o.signature.data(), 16).u32(o.check_word_1).u32(o.check_word_2).u32(o.word_a).u32(o.word_b);
    s.zeros(8).bytes(o.format.data(), 16).bytes(o.second.data(), 16).u32(o.option_word);
    return s.take();
}

// The length counts the payload alone, not the eight bytes before it: a payload of 5 bytes gives a
// chunk of 13 that states 5.
Bytes Chunk(uint32_t kind, const Bytes& payload) {
    ByteSink s;
    s.u32(kind).u32(static_cast<uint32_t>(payload.size())).bytes(payload);
    return s.take();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    ByteSink s;
    for (const Bytes& p : parts)
        s.bytes(p);
    return s.take();
}
Bytes Chunks(std::initializer_list<Bytes> chunks) {
    return Concat(chunks);
}

// The first call only fetches zlib's start value. Empty input gives 0.
uint32_t Crc32(const Bytes& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    return static_cast<uint32_t>(crc);
}

Bytes Bzip2Compress(const Bytes& raw) {
    // bzip2 asks for room of the input size plus 1% plus 600 bytes, so 1000 bytes get 1610. The
    // variable holds the capacity going in and the compressed size coming out, which is why the
    // buffer is cut to it afterwards.
    unsigned int length = static_cast<unsigned int>(raw.size() + raw.size() / 100 + 600);
    Bytes out(length);
    // The library takes a non-const source pointer, hence the copy.
    Bytes in = raw;
    int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                                      reinterpret_cast<char*>(in.data()),
                                      static_cast<unsigned int>(in.size()), 9, 0, 0);
    if (rc != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    out.resize(length);
    return out;
}

// Five words, 20 bytes, precede the data. The checksum covers the stored bytes, so for a
// compressed block it is taken after compression. Options replace only the header words: the data
// stays whole even when a different stored size is stated.
Bytes RawBlock(uint32_t type, uint32_t rawSize, const Bytes& stored, const BlockOptions& o) {
    ByteSink s;
    s.u32(0).u32(type).u32(o.raw_size.value_or(rawSize));
    s.u32(o.stored_size.value_or(static_cast<uint32_t>(stored.size())));
    s.u32(o.check_value.value_or(Crc32(stored))).bytes(stored);
    return s.take();
}

Bytes PlainBlock(const Bytes& chunks, const BlockOptions& o) {
    return RawBlock(0x20000000, static_cast<uint32_t>(chunks.size()), chunks, o);
}

Bytes Bzip2Block(const Bytes& chunks, const BlockOptions& o) {
    return RawBlock(0x10000000, static_cast<uint32_t>(chunks.size()), Bzip2Compress(chunks), o);
}

// The same five words as any block, with both sizes and the checksum zero and no data behind them.
Bytes EndBlock() {
    ByteSink s;
    s.u32(0).u32(0x80008000).u32(0).u32(0).u32(0);
    return s.take();
}

// Elements 12 to 14 are the translation of the matrix; the other elements keep the defaults of
// Instance.
Instance Placed(uint32_t objectIndex, float x, float y, float z, uint32_t library, uint32_t lightSet) {
    Instance i;
    i.object_index = objectIndex;
    i.material_library = library;
    i.light_set = lightSet;
    i.world[12] = x;
    i.world[13] = y;
    i.world[14] = z;
    return i;
}

// Two words and a 4x4 matrix make 72 bytes, and the light set brings that to 76. recordBytes must
// not be less than what is written, because the unsigned subtraction for the zero fill would wrap.
// A 72-byte record drops the light set without notice.
static void WriteInstance(ByteSink& s, const Instance& i, size_t recordBytes) {
    const size_t start = s.size();
    s.u32(i.object_index).u32(i.material_library);
    for (float f : i.world)
        s.f32(f);
    if (recordBytes > 72)
        s.u32(i.light_set);
    s.zeros(recordBytes - (s.size() - start));
}

// The stated count is separate from the records written, so the two can differ. Here the geometry
// comes before the instances; kinds 5 and 8 put it last.
Bytes PartKind1Counted(const Bytes& geometry, uint32_t count, const std::vector<Instance>& instances) {
    ByteSink s;
    s.u32(static_cast<uint32_t>(geometry.size())).bytes(geometry).u32(count);
    for (const Instance& i : instances)
        WriteInstance(s, i, 72);
    return s.take();
}

Bytes PartKind1(const Bytes& geometry, const std::vector<Instance>& instances) {
    return PartKind1Counted(geometry, static_cast<uint32_t>(instances.size()), instances);
}

Bytes PartKind5(const Bytes& geometry, const std::vector<Instance>& instances) {
    ByteSink s;
    s.u32(static_cast<uint32_t>(geometry.size())).u32(static_cast<uint32_t>(instances.size()));
    for (const Instance& i : instances)
        WriteInstance(s, i, 72);
    s.bytes(geometry);
    return s.take();
}

Bytes PartKind8(const Bytes& geometry, const std::vector<Instance>& instances, uint32_t recordSize) {
    ByteSink s;
    s.u32(static_cast<uint32_t>(geometry.size()))
        .u32(static_cast<uint32_t>(instances.size()))
        .u32(recordSize);
    // The size word holds recordSize as given, while the records themselves are 72 or 76 bytes: a
    // recordSize of 100 is stated as 100 and written as 76.
    const size_t recordBytes = recordSize > 72 ? 76 : 72;
    for (const Instance& i : instances)
        WriteInstance(s, i, recordBytes);
    s.bytes(geometry);
    return s.take();
}

Bytes MaterialLibrary(const std::vector<uint32_t>& slots, const std::vector<MaterialRecipe>& materials,
                      const std::vector<std::string>& strings) {
    // The string table is built first because its byte size is written ahead of it.
    ByteSink table;
    for (const std::string& str : strings)
        table.cstr(str);
    ByteSink s;
    s.bytes("ZTMA", 4).u32(1).u32(0).u32(static_cast<uint32_t>(slots.size()));
    s.u32(static_cast<uint32_t>(materials.size())).u32(static_cast<uint32_t>(strings.size()));
    s.u32(static_cast<uint32_t>(table.size()));
    for (uint32_t slot : slots)
        s.u32(slot);
    s.bytes(table.data());
    for (const MaterialRecipe& m : materials) {
        // A flag bit is set for each string that follows the fixed fields, name before texture. An
        // empty string sets no bit and writes nothing, not even a terminator.
        uint32_t flags = m.flags;
        ByteSink var;
        if (!m.name.empty()) {
            flags |= 0x800;
            var.cstr(m.name);
        }
        if (!m.base_texture.empty()) {
            flags |= 0x1000;
            var.cstr(m.base_texture);
        }
        // The size covers the whole record: 11 fixed words, including the leading 2 and the size
        // itself, then the strings. A material with only the name "Wuerfel" takes 44 + 8 = 52.
        const uint32_t size = static_cast<uint32_t>(44 + var.size());
        s.u32(2).u32(size).u32(m.ambient).u32(m.diffuse).u32(m.specular).u32(m.emissive);
        s.f32(m.power).f32(m.reflection).f32(m.bump).u32(flags).f32(m.mirror).bytes(var.data());
    }
    return s.take();
}

Bytes MinimalAnimation() {
    ByteSink s;
    // 172 is the length of the whole result: 28 bytes up to the matrices, 128 for two matrices and
    // 16 for the tail. It has to change with any field added or removed.
    s.bytes("ZTAN", 4).u32(1).u32(172).u32(1).u32(0).u32(0).u32(0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int m = 0; m < 2; ++m)
        for (float f : identity)
            s.f32(f);
    s.f32(0).f32(0).f32(0).u32(0);
    return s.take();
}

Bytes AnimationPayload(uint32_t partIndex, const Bytes& animation) {
    ByteSink s;
    s.u32(partIndex).bytes(animation);
    return s.take();
}

Bytes TexturePayload(const std::string& name, const Bytes& image) {
    ByteSink s;
    // The length includes the terminating zero, so "a.bmp" states 6.
    s.u32(static_cast<uint32_t>(name.size() + 1)).cstr(name).bytes(image);
    return s.take();
}

Bytes TexturePayloadFlags(uint32_t flags, const std::string& name, const Bytes& image) {
    ByteSink s;
    s.u32(flags).bytes(TexturePayload(name, image));
    return s.take();
}

Bytes SolidBmp(uint8_t r, uint8_t g, uint8_t b) {
    return bmp_writer::SolidBmp24(2, 2, r, g, b);
}

Bytes ExtraChunksPayload(const std::vector<ExtraRecord>& records) {
    ByteSink s;
    // The size counts the data alone, without the 12 bytes of id, size and part index.
    for (const ExtraRecord& r : records)
        s.u32(r.id).u32(static_cast<uint32_t>(r.data.size())).u32(r.part_index).bytes(r.data);
    return s.take();
}

Bytes LightChunk(const LightRecipe& l) {
    ByteSink s;
    // 153 is the full length of the chunk, magic included. The single byte before the last float
    // makes it odd and leaves that float unaligned, so fields must be written one by one in this
    // order.
    s.bytes("ZXLG", 4).u32(153).u32(l.type);
    for (const float* c : {l.diffuse, l.specular, l.ambient})
        for (int i = 0; i < 4; ++i)
            s.f32(c[i]);
    for (int i = 0; i < 3; ++i)
        s.f32(l.position[i]);
    for (int i = 0; i < 3; ++i)
        s.f32(l.direction[i]);
    s.f32(l.range).f32(1.0f).f32(1.0f).f32(0.0f).f32(0.0f).f32(0.5f).f32(1.0f); // falloff, att0-2, theta, phi
    s.u8(1).u8(0).u8(0).u8(0);                                                  // flare colour sources
    s.u32(0).u32(1).u32(1); // attenuation mode, glow type, flare type
    s.f32(1.0f).f32(30.0f).f32(1.0f).f32(0.5f).f32(0.5f);
    s.u8(0).f32(0.0f); // casts shadows, softness
    return s.take();
}

Bytes LightSetPayload(const std::vector<LightRecord>& records) {
    ByteSink s;
    // A given length is stated in place of the chunk's own size, but the whole chunk is still
    // written.
    for (const LightRecord& r : records)
        s.u32(r.light_slot).u32(r.length.value_or(static_cast<uint32_t>(r.chunk.size()))).bytes(r.chunk);
    return s.take();
}

Bytes SpecialFlagsPayload(const std::vector<uint32_t>& words) {
    ByteSink s;
    for (uint32_t w : words)
        s.u32(w);
    return s.take();
}

// Always 32 bytes, with the target before the eye point: seven floats and a zero word.
Bytes Viewpoint(const float target[3], const float eye[3], float angle) {
    ByteSink s;
    for (int i = 0; i < 3; ++i)
        s.f32(target[i]);
    for (int i = 0; i < 3; ++i)
        s.f32(eye[i]);
    s.f32(angle).u32(0);
    return s.take();
}

} // namespace vi::y3d::test
