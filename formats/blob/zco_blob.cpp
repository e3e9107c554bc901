// ZCO/LMO blobs, tagged containers, ZCO images and embedded-texture tables.

#include "formats/blob/zco_blob.h"

#include <cstring>

#include "formats/common/byte_reader.h"

namespace ZTX {

namespace {

using vi::fmt::ByteReader;

// Recognises ZCO/LMO blobs and tagged containers, checks their sizes and turns payloads into plain
// records. BlobToZCORObj verifies the byte sum and hands the payload to FixupZCOImage, which works
// out where the sections lie; ReadZcoRecords relies on those positions and counts, so an image has
// to be located first. ReadTaggedContainer stops at splitting header, names and payload and leaves
// the payload to its caller. ReadEmbeddedTextures works separately on the bytes of one chunk.
constexpr uint32_t kBlobHeaderSize = 256, kTaggedHeaderSize = 48, kImageHeaderSize = 64;
constexpr const char* kVersions[] = {"ZCO V1.0", "ZCO V1.1", "LMO V1.0", "LMO V1.1"};
constexpr uint8_t kQ7K1Guid[16] = {0x0A, 0xD4, 0x00, 0x08, 0x9B, 0x27, 0xD3, 0x11,
                                   0x88, 0x28, 0x00, 0x60, 0x08, 0x57, 0xF4, 0x5C};
// Record sizes of sections 0 to 5 (vertices and faces depend on the counts).
constexpr uint32_t kFixedRecordSize[6] = {32, 64, 256, 40, 12, 12};

uint32_t U32At(const uint8_t* p) {
    return ByteReader::load_le<uint32_t>(p);
}

} // namespace

// The version text starts at byte 1, and byte 0 is not examined. The 256-byte minimum is what lets
// BlobToZCORObj read its fixed header fields without further checks.
bool IsZCOBlob(const void* bytes, uint32_t size) {
    if (!bytes || size < kBlobHeaderSize)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (const char* v : kVersions)
        if (std::memcmp(p + 1, v, 8) == 0)
            return true;
    return false;
}

bool IsTaggedObjectContainer(const void* bytes, uint32_t size) {
    if (!bytes || size < kTaggedHeaderSize)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    return U32At(p) == kTaggedContainerMagic && U32At(p + 4) == 0;
}

bool IsQ7K1Payload(std::span<const uint8_t> payload) {
    auto starts = [&](size_t at) {
        return payload.size() >= at + 4 && std::memcmp(&payload[at], "Q7K1", 4) == 0;
    };
    // The magic may stand at byte 0 or after one GUID. The lambda tests the length before it
    // indexes, so short and empty payloads give false.
    return starts(0) ||
           (payload.size() >= 20 && std::memcmp(payload.data(), kQ7K1Guid, 16) == 0 && starts(16));
}

// The header is 16 words, eight counts and then eight positions. The positions are computed from
// the counts, and whatever the payload stored in their place is overwritten in the copy. The image
// is assigned at the very end, so a failure leaves it empty.
bool FixupZCOImage(std::span<const uint8_t> available, uint32_t payload_length, bool texture_section,
                   ZcoImage& image, bool* is_q7k1) {
    image = ZcoImage();
    if (is_q7k1)
        *is_q7k1 = false;
    if (payload_length > available.size())
        return false;
    const std::span<const uint8_t> payload = available.first(payload_length);
    // Tested before the minimum size, so that a Q7K1 payload shorter than 64 bytes is still
    // reported as one.
    if (IsQ7K1Payload(payload)) {
        if (is_q7k1)
            *is_q7k1 = true;
        return false;
    }
    if (payload_length < kImageHeaderSize)
        return false;
    ZcoImage out;
    out.texture_section = texture_section;
    // All counts are needed before the loop below, because the vertex and face counts together
    // decide the record sizes.
    for (int i = 0; i < kZcoSectionCount; ++i)
        out.counts[i] = U32At(&payload[4 * i]);
    // Sections back to back after the header; all of them within the payload.
    uint64_t at = kImageHeaderSize;
    for (int i = 0; i < kZcoSectionCount; ++i) {
        const uint64_t record = i == kZcoVertices ? out.VertexRecordSize()
                                : i == kZcoFaces  ? out.FaceRecordSize()
                                                  : kFixedRecordSize[i];
        // Empty light points and absent texture names keep position 0, which cannot be a real
        // position as the header lies there. Other sections get a position even when empty, and
        // ReadZcoRecords depends on that.
        const bool present = (i != kZcoLightPoints || out.counts[i] != 0) &&
                             (i != kZcoTextureNames || (texture_section && out.counts[i] != 0));
        if (!present)
            continue;
        out.positions[i] = uint32_t(at);
        // The sum is 64-bit, so a huge count cannot wrap past the check below. With no light
        // points, one material and one texture name, materials start at 64, names at 128 and
        // groups at 384; without the texture section groups start at 128.
        at += record * out.counts[i];
        if (at > payload_length)
            return false;
    }
    out.bytes.assign(payload.begin(), payload.end());
    for (int i = 0; i < kZcoSectionCount; ++i) // words 8 to 15
        for (int b = 0; b < 4; ++b)
            out.bytes[32 + 4 * i + b] = uint8_t(out.positions[i] >> (8 * b));
    image = std::move(out);
    return true;
}

// Descriptor offsets count from the start of the blob. When the payload is refused, image, name
// and descriptors are empty, but options already filled keep their values.
bool BlobToZCORObj(ZcoOptions* options, const void* blob, uint32_t size, bool texture_section,
                   ZcoImage& image, std::string& name, std::vector<ZcoDescriptor>& descriptors) {
    image = ZcoImage();
    name.clear();
    descriptors.clear();
    if (!IsZCOBlob(blob, size))
        return false;
    const auto* p = static_cast<const uint8_t*>(blob);
    if (options) {
        const uint32_t bits = U32At(p + 92);
        options->a = (bits >> 3) & 1;
        options->b = (bits >> 4) & 1;
        options->c = (bits >> 5) & 1;
        std::memcpy(&options->value, p + 108, 4);
        options->present = 1;
    }
    // The name field covers bytes 121 to 219; without a zero in it all 99 bytes are taken.
    const void* end = std::memchr(p + 121, 0, 220 - 121);
    name.assign(reinterpret_cast<const char*>(p + 121),
                end ? static_cast<const uint8_t*>(end) - (p + 121) : 220 - 121);

    // Descriptors: up to four inline slots, or three and the rest at an offset of the blob.
    std::vector<ZcoDescriptor> all;
    auto slot = [&](const uint8_t* s) { return ZcoDescriptor{U32At(s), U32At(s + 4), U32At(s + 8)}; };
    // A zero id in the first slot means there are no descriptors. Slots are 16 bytes apart, of
    // which the first 12 are used.
    if (U32At(p + 24) != 0) {
        // An id of all ones in the fourth slot makes that slot a pointer: its next two words are
        // the offset of the remaining slots and the total.
        if (U32At(p + 24 + 48) == 0xFFFFFFFFu) {
            for (int i = 0; i < 3; ++i)
                all.push_back(slot(p + 24 + 16 * i));
            const uint32_t offset = U32At(p + 76), total = U32At(p + 80);
            // The total includes the three inline slots, so 5 means two more at the offset. If
            // those do not all fit in the blob, none of them is read and the inline three remain.
            const uint64_t more = total > 3 ? total - 3 : 0;
            if (offset <= size && more <= (size - offset) / 16)
                for (uint64_t i = 0; i < more; ++i)
                    all.push_back(slot(p + offset + 16 * i));
        } else {
            int n = 1;
            // Finds the last used slot, so a gap does not cut the list short: ids 20, 0, 256, 0
            // give three slots, the zero one included.
            for (int i = 1; i < 4; ++i)
                if (U32At(p + 24 + 16 * i) != 0)
                    n = i + 1;
            for (int i = 0; i < n; ++i)
                all.push_back(slot(p + 24 + 16 * i));
        }
    }
    for (const ZcoDescriptor& d : all)
        if (d.offset <= size && d.size <= size - d.offset)
            descriptors.push_back(d);

    const uint32_t offset = U32At(p + 220), length = U32At(p + 224), check = U32At(p + 228);
    if (offset > size || length > size - offset) {
        descriptors.clear();
        name.clear();
        return false;
    }
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += p[offset + i];
    // The check value may be the plain byte sum or one more: payload bytes 1, 2, 3 are accepted
    // with 6 or 7. The sum wraps at 32 bits.
    if ((check != sum && check != sum + 1) ||
        !FixupZCOImage({p + offset, size - offset}, length, texture_section, image)) {
        descriptors.clear();
        name.clear();
        return false;
    }
    return true;
}

// name_list and payload are views into the caller's bytes and are valid just as long as those are.
// payload_length is kept as read, without comparison to the payload's real size.
bool ReadTaggedContainer(const void* bytes, uint32_t size, TaggedContainer& out) {
    out = TaggedContainer();
    if (!IsTaggedObjectContainer(bytes, size))
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint32_t names = U32At(p + 12);
    if (names > size - kTaggedHeaderSize)
        return false;
    out.payload_length = U32At(p + 8);
    out.name_list = {p + kTaggedHeaderSize, names};
    out.payload = {p + kTaggedHeaderSize + names, size - kTaggedHeaderSize - names};
    // Names back to back; an unterminated last name ends at the list's end.
    for (size_t at = 0; at < names;) {
        const void* end = std::memchr(p + kTaggedHeaderSize + at, 0, names - at);
        const size_t n = end ? static_cast<const uint8_t*>(end) - (p + kTaggedHeaderSize + at) : names - at;
        out.texture_names.emplace_back(reinterpret_cast<const char*>(p + kTaggedHeaderSize + at), n);
        // Steps over the zero as well. Two zeros in a row yield an empty name, so later names keep
        // their places in the list.
        at += n + 1;
    }
    return true;
}

// Sections are read in stored order, each through a fresh reader. A false result can leave the
// earlier sections filled in out.
bool ReadZcoRecords(const ZcoImage& image, ZcoRecords& out) {
    out = ZcoRecords();
    if (image.bytes.size() < kImageHeaderSize)
        return false;
    // Sets the reader to exactly one section. It refuses position 0 and anything past the image,
    // and as it runs before each resize, a count cannot allocate more records than the bytes
    // support.
    auto section = [&](int s, uint32_t record, ByteReader& r) {
        const uint64_t bytes = uint64_t(record) * image.counts[s];
        if (image.positions[s] == 0 || image.positions[s] > image.bytes.size() ||
            bytes > image.bytes.size() - image.positions[s])
            return false;
        r = ByteReader(image.bytes.data() + image.positions[s], size_t(bytes));
        return true;
    };
    auto floats = [](ByteReader& r, float* f, int n) {
        for (int i = 0; i < n; ++i)
            r.f32(f[i]);
    };
    ByteReader r;
    // Light points and texture names are optional: if their section cannot be located the list
    // stays empty and reading goes on. The other sections read here must be present.
    if (image.counts[kZcoLightPoints] && section(kZcoLightPoints, 32, r)) {
        out.light_points.resize(image.counts[kZcoLightPoints]);
        for (auto& l : out.light_points) {
            floats(r, l.colour, 3);
            floats(r, l.position, 3);
            r.skip(8);
        }
    }
    if (!section(kZcoMaterials, 64, r))
        return false;
    out.materials.resize(image.counts[kZcoMaterials]);
    for (auto& m : out.materials) {
        floats(r, m.colour, 3);
        floats(r, m.specular, 3);
        floats(r, &m.transparency, 1);
        floats(r, &m.ambient_factor, 1);
        floats(r, &m.diffuse_factor, 1);
        floats(r, &m.specular_factor, 1);
        floats(r, &m.shininess, 1);
        r.u32(m.texture_index);
        r.u32(m.flags);
        r.skip(12);
    }
    if (image.texture_section && image.counts[kZcoTextureNames] && section(kZcoTextureNames, 256, r)) {
        out.texture_names.resize(image.counts[kZcoTextureNames]);
        for (auto& n : out.texture_names) {
            uint8_t record[256];
            r.bytes(record, 256);
            // The first byte of the 256 is the length, so the name has at most 255 characters.
            n.assign(reinterpret_cast<const char*>(record + 1), record[0]);
            n = n.c_str(); // a name ends at its first zero
        }
    }
    if (!section(kZcoGroups, 40, r))
        return false;
    out.groups.resize(image.counts[kZcoGroups]);
    for (auto& g : out.groups) {
        r.skip(24);
        r.u32(g.vertex_count);
        r.i32(g.face_count);
        r.skip(8);
    }
    if (!section(kZcoNormals, 12, r))
        return false;
    out.normals.resize(image.counts[kZcoNormals]);
    for (auto& n : out.normals)
        floats(r, n.data(), 3);
    const bool wide_vertices = image.VertexRecordSize() == 26;
    if (!section(kZcoVertices, image.VertexRecordSize(), r))
        return false;
    out.vertices.resize(image.counts[kZcoVertices]);
    for (auto& v : out.vertices) {
        floats(r, v.position, 3);
        floats(r, &v.u, 1);
        floats(r, &v.v, 1);
        // A narrow vertex is 20 bytes of floats plus two 16-bit words, 24 in all; the wide form
        // has a 32-bit split and takes 26.
        if (wide_vertices) {
            r.u32(v.split);
        } else {
            uint16_t s = 0;
            r.u16(s);
            v.split = s;
        }
        r.u16(v.flags);
    }
    const bool wide_faces = image.FaceRecordSize() == 46;
    if (!section(kZcoFaces, image.FaceRecordSize(), r))
        return false;
    out.faces.resize(image.counts[kZcoFaces]);
    for (auto& f : out.faces) {
        // Corners, neighbours and the normal are widened from 16 bits in the narrow form, while
        // flags, material and texture are 16 bits in both. That makes 28 bytes against 46, so
        // skipping a field here would shift every face after it.
        auto word = [&](uint32_t& v) {
            if (wide_faces) {
                r.u32(v);
            } else {
                uint16_t s = 0;
                r.u16(s);
                v = s;
            }
        };
        r.skip(4);
        for (auto& c : f.corners)
            word(c);
        for (auto& n : f.neighbours)
            word(n);
        r.u16(f.flags);
        word(f.normal);
        r.u16(f.material);
        r.u16(f.texture);
    }
    // This answers for the faces' reader, the last one assigned to r.
    return r.ok();
}

// The chunk is a 16-bit count, a table of 6-byte entries and then the image bytes. Entries are
// walked in the table while r hands out images in the same order, without stored offsets. The
// image spans point into chunk.
bool ReadEmbeddedTextures(std::span<const uint8_t> chunk, std::vector<ZcoEmbeddedTexture>& out) {
    out.clear();
    ByteReader r(chunk);
    uint16_t count;
    if (!r.u16(count) || !r.has(6 * size_t(count)))
        return false;
    ByteReader entries;
    r.sub(6 * size_t(count), entries);
    out.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        ZcoEmbeddedTexture e{};
        e.entry = i;
        int32_t value = 0;
        entries.u16(e.key);
        entries.i32(value);
        // The colour bit is tested before the sign, because a colour's value may also be negative.
        // The lowest byte is the first component: 0x00332211 gives 0x11, 0x22, 0x33.
        if (e.key & 0x8000) {
            e.kind = ZcoEmbeddedTexture::kColour;
            e.rgb[0] = uint8_t(value);
            e.rgb[1] = uint8_t(uint32_t(value) >> 8);
            e.rgb[2] = uint8_t(uint32_t(value) >> 16);
        } else if (value < 0) {
            e.kind = ZcoEmbeddedTexture::kReuse;
            // The sign bit marks a reuse and the other 31 bits name the entry, so 0x80000002
            // reuses entry 2.
            e.reuse_of = uint32_t(value) & 0x7FFFFFFF;
            if (e.reuse_of >= i)
                continue;
        } else {
            e.kind = ZcoEmbeddedTexture::kImage;
            // A non-negative value is the image's length. One too long ends the table, since later
            // images could not be located; the entries before it are kept and the result is still
            // true.
            if (!r.view(size_t(value), e.image))
                break;
        }
        // Dropped entries make places in out differ from places in the table, so match reuse_of
        // against entry and not against the index in out.
        out.push_back(e);
    }
    return true;
}

} // namespace ZTX
