// ZCO/LMO blobs, tagged containers, ZCO images and embedded-texture tables written by the test writer, read
// back; damaged headers, sections, descriptors and tables.

#include <gtest/gtest.h>

#include <cstring>

#include "formats/blob/zco_blob.h"
#include "tests/support/zco_writer/zco_writer.h"

using namespace ZTX;
namespace zw = zco_writer;

namespace {

// Builds the smallest image that still puts a record in most sections, with a distinct value
// wherever a test reads one back: vertex 1 carries a split of 0xFFFF, vertex 2 the flags and the
// texture coordinates, and the face names material 1 and texture 1. Changing a count here shifts
// the positions, the section checks and the descriptor tests that build on it.
zw::Image Square() {
    zw::Image im;
    im.light_points = {{1, 0.5f, 0, 1, 2, 3}};
    zw::Material m;
    m.colour[0] = 0.5f;
    m.shininess = 4;
    m.texture = 1;
    m.flags = kZcoMatTextured | kZcoMatAlphaTest;
    im.materials = {m, zw::Material{}};
    im.texture_names = {"a.png", "b.png"};
    // The negative count is deliberate: the sign marks the group, so the field has to be read back
    // as a signed number.
    im.groups = {{4, -1}};
    im.normals = {{0, 0, 1}};
    im.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0xFFFF}, {1, 1, 0, 1, 1, 0, 0x7E10}, {0, 1, 0, 0, 1}};
    zw::Face f;
    for (uint32_t k = 0; k < 4; ++k)
        f.corners[k] = k;
    f.flags = kZcoFaceQuad | ZcoFaceSharpEdge(2);
    f.material = 1;
    f.texture = 1;
    im.faces = {f};
    return im;
}

// Passes the payload's own size as the length, so a refusal comes from the contents. The case of a
// length that disagrees with the bytes has to call FixupZCOImage directly.
bool Fixup(const zw::Bytes& payload, ZcoImage& image, bool texture_section = true, bool* q7k1 = nullptr) {
    return FixupZCOImage(payload, uint32_t(payload.size()), texture_section, image, q7k1);
}

} // namespace

TEST(ZcoImage, RecordsInBothFormsReadBack) {
    for (bool wide : {false, true}) {
        zw::Image im = Square();
        // The flags tell the writer which layout to use, while the reader gets no such hint and
        // picks the layout from the counts. Flags and counts must therefore change together, or
        // the records would be read with the wrong size.
        im.wide_vertices = im.wide_faces = wide;
        if (wide) // the wide forms follow from the counts
            im.vertices.resize(0xFFFF, zw::Vertex{});
        ZcoImage image;
        ASSERT_TRUE(Fixup(zw::WriteImage(im), image)) << wide;
        EXPECT_EQ(image.FaceRecordSize(), wide ? 46u : 28u);
        // Sections follow the 64-byte header without gaps: one light point takes 32 bytes (64 to
        // 96), two materials 64 each (128) and two texture names 256 each (512), so the groups
        // start at 736.
        EXPECT_EQ(image.positions[kZcoLightPoints], 64u);
        EXPECT_EQ(image.positions[kZcoMaterials], 96u);
        EXPECT_EQ(image.positions[kZcoGroups], 96u + 128 + 512);
        // Header words 8 to 15 hold the positions.
        uint32_t word;
        // Word 8 lies at byte 32. The position is read out of the image's own bytes, which shows
        // that the fixup stores it there as well as in the positions array.
        std::memcpy(&word, &image.bytes[32 + 4 * kZcoFaces], 4);
        EXPECT_EQ(word, image.positions[kZcoFaces]);

        ZcoRecords r;
        ASSERT_TRUE(ReadZcoRecords(image, r));
        ASSERT_EQ(r.light_points.size(), 1u);
        EXPECT_FLOAT_EQ(r.light_points[0].position[2], 3.0f);
        ASSERT_EQ(r.materials.size(), 2u);
        EXPECT_FLOAT_EQ(r.materials[0].colour[0], 0.5f);
        EXPECT_FLOAT_EQ(r.materials[0].shininess, 4.0f);
        EXPECT_EQ(r.materials[0].texture_index, 1u);
        EXPECT_EQ(r.materials[0].flags, kZcoMatTextured | kZcoMatAlphaTest);
        EXPECT_EQ(r.texture_names, (std::vector<std::string>{"a.png", "b.png"}));
        ASSERT_EQ(r.groups.size(), 1u);
        EXPECT_EQ(r.groups[0].face_count, -1);
        EXPECT_EQ(r.vertices[1].split, 0xFFFFu);
        // The vertex was written with the literal 0x7E10, so this also ties the constant to the
        // stored bits.
        EXPECT_EQ(r.vertices[2].flags, kZcoVertexSmoothGroups);
        EXPECT_FLOAT_EQ(r.vertices[2].v, 1.0f);
        ASSERT_EQ(r.faces.size(), 1u);
        EXPECT_EQ(r.faces[0].corners[3], 3u);
        EXPECT_EQ(r.faces[0].flags, kZcoFaceQuad | ZcoFaceSharpEdge(2));
        EXPECT_EQ(r.faces[0].material, 1);
        EXPECT_EQ(r.faces[0].texture, 1);
    }

    // Without the texture section (tagged containers) the names are not part of the image.
    zw::Image im = Square();
    // Writer and reader must agree on this: with the names left out but expected, or the reverse,
    // the sections after the materials would be looked for 512 bytes off.
    im.with_names = false;
    ZcoImage image;
    ASSERT_TRUE(Fixup(zw::WriteImage(im), image, false));
    ZcoRecords r;
    ASSERT_TRUE(ReadZcoRecords(image, r));
    EXPECT_TRUE(r.texture_names.empty());
    EXPECT_EQ(r.faces.size(), 1u);
}

TEST(ZcoImage, SectionsBeyondThePayloadAndQ7K1Payloads) {
    const zw::Bytes good = zw::WriteImage(Square());
    // Overwrites one of the count words, 0 to 7, in a copy of the good image. The bytes stay as
    // they were, so the header claims more records than the payload holds.
    auto with_count = [&](int word, uint32_t count) {
        zw::Bytes b = good;
        std::memcpy(&b[4 * word], &count, 4);
        return b;
    };
    // The huge counts catch arithmetic done in 32 bits. For the materials, 0x7FFFFFFF * 64 wraps
    // to 0xFFFFFFC0, and added to the start at 96 it wraps again to 32, an end that would seem to
    // lie inside the payload. The first entry is one byte short of the 64-byte header.
    const struct {
        const char* what;
        zw::Bytes payload;
    } refused[] = {
        {"header cut short", zw::Bytes(good.begin(), good.begin() + 63)},
        {"last face cut short", zw::Bytes(good.begin(), good.end() - 1)},
        {"huge vertex count", with_count(kZcoVertices, 0xFFFFFFFF)},
        {"huge material count", with_count(kZcoMaterials, 0x7FFFFFFF)},
        {"section 4 past the end", with_count(kZcoSection4, 1000)},
    };
    for (const auto& c : refused) {
        ZcoImage image;
        EXPECT_FALSE(Fixup(c.payload, image)) << c.what;
        EXPECT_TRUE(image.bytes.empty()) << c.what;
    }
    ZcoImage image;
    // One byte too many is enough: the length is a separate argument and must be held against the
    // bytes really passed.
    EXPECT_FALSE(FixupZCOImage(good, uint32_t(good.size() + 1), true, image)); // length past the bytes

    const uint8_t guid[16] = {0x0A, 0xD4, 0x00, 0x08, 0x9B, 0x27, 0xD3, 0x11,
                              0x88, 0x28, 0x00, 0x60, 0x08, 0x57, 0xF4, 0x5C};
    // These payloads are 8 and 24 bytes long, both shorter than an image header, so the tag must
    // be recognised even where the header would not fit. The flag lets a caller tell such a
    // payload from a damaged image, since both return false.
    zw::Bytes plain = {'Q', '7', 'K', '1', 0, 0, 0, 0}, prefixed(guid, guid + 16);
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    for (const auto& p : {plain, prefixed}) {
        bool q7k1 = false;
        EXPECT_FALSE(Fixup(p, image, true, &q7k1));
        EXPECT_TRUE(q7k1);
    }
}

TEST(ZcoBlob, HeaderVersionsCheckValueAndName) {
    zw::Blob b;
    b.payload = zw::WriteImage(Square());
    b.name = "Haus";
    b.option_bits = 0x28; // bits 3 and 5
    b.option_value = 2.5f;
    for (const char* v : {"ZCO V1.0", "ZCO V1.1", "LMO V1.0", "LMO V1.1"}) {
        b.version = v;
        const zw::Bytes blob = zw::WriteBlob(b);
        // The second argument is the number of bytes available. The header takes 256, so 255 is
        // refused although the version text is intact.
        EXPECT_TRUE(IsZCOBlob(blob.data(), 256)) << v;
        EXPECT_FALSE(IsZCOBlob(blob.data(), 255)) << v;
    }
    const struct {
        const char* version;
        // Shifts the stored check value away from the right one. The tolerance is one-sided: 1
        // more passes, 2 more or 1 less does not.
        int32_t delta;
        bool ok;
    } cases[] = {{"ZCO V1.1", 0, true},
                 {"ZCO V1.1", 1, true},
                 {"ZCO V1.1", 2, false},
                 {"ZCO V1.1", -1, false},
                 {"ZCO V2.0", 0, false}};
    for (const auto& c : cases) {
        b.version = c.version;
        b.check_delta = c.delta;
        const zw::Bytes blob = zw::WriteBlob(b);
        ZcoOptions o;
        ZcoImage image;
        std::string name;
        std::vector<ZcoDescriptor> d;
        EXPECT_EQ(BlobToZCORObj(&o, blob.data(), uint32_t(blob.size()), true, image, name, d), c.ok)
            << c.version << " " << c.delta;
        if (c.ok) {
            EXPECT_EQ(name, "Haus");
            EXPECT_EQ(o.a, 1);
            EXPECT_EQ(o.b, 0);
            EXPECT_EQ(o.c, 1);
            EXPECT_FLOAT_EQ(o.value, 2.5f);
            EXPECT_EQ(o.present, 1);
            EXPECT_EQ(image.counts[kZcoFaces], 1u);
        }
    }

    // A payload beyond the blob, a Q7K1 payload and a name without terminator.
    b.version = "ZCO V1.1";
    // The loop leaves the blob at its last case, with version "ZCO V2.0". Without the reset, the
    // refusals below would come from the version and prove nothing about the payload.
    b.check_delta = 0;
    zw::Bytes blob = zw::WriteBlob(b);
    ZcoImage image;
    std::string name;
    std::vector<ZcoDescriptor> d;
    // With no tail the payload ends the blob, so dropping one byte cuts the payload. The null
    // first argument shows that the options are optional.
    EXPECT_FALSE(BlobToZCORObj(nullptr, blob.data(), uint32_t(blob.size() - 1), true, image, name, d));
    // Close enough to 2^32 that a 32-bit sum wraps: 256 added to it gives 0, which would pass a
    // range check.
    const uint32_t huge = 0xFFFFFF00u;
    zw::Bytes moved = blob;
    std::memcpy(&moved[220], &huge, 4);
    EXPECT_FALSE(BlobToZCORObj(nullptr, moved.data(), uint32_t(moved.size()), true, image, name, d));
    zw::Blob q = b;
    q.payload = {'Q', '7', 'K', '1', 1, 2, 3, 4};
    blob = zw::WriteBlob(q);
    EXPECT_FALSE(BlobToZCORObj(nullptr, blob.data(), uint32_t(blob.size()), true, image, name, d));
    zw::Blob long_name = b;
    long_name.name = std::string(98, 'n');
    blob = zw::WriteBlob(long_name);
    // Fills bytes 121 to 219, the whole name field, including the terminator that the writer put
    // after 98 characters. The reader has to stop at 99 instead of running on into the word at
    // 220.
    std::memset(&blob[121], 'n', 99);
    ASSERT_TRUE(BlobToZCORObj(nullptr, blob.data(), uint32_t(blob.size()), true, image, name, d));
    EXPECT_EQ(name, std::string(99, 'n'));
}

TEST(ZcoBlob, ExtraChunkDescriptors) {
    // The tail holds two overflow descriptors at 256 and chunk bytes after them.
    zw::Blob b;
    b.payload = zw::WriteImage(Square());
    b.tail.resize(64);
    // Offsets here count from the start of the tail, which sits at byte 256 of the blob, while the
    // offsets stored in descriptors count from the start of the blob.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&b.tail[at], &v, 4); };
    // An overflow entry takes 16 bytes, so two of them fill 256 to 287 and the first chunk byte is
    // at 288.
    put(0, 20), put(4, 288), put(8, 8);
    put(16, 300), put(20, 296), put(24, 4000); // past the blob: dropped
    // Slots hold id, offset and size. An empty first slot means no descriptors, even with a later
    // one filled, but an empty slot between filled ones is kept as id 0. Id 0xFFFFFFFF in the
    // fourth slot turns it into a pointer to a list, its size field being the total: 5 is three
    // inline slots plus two entries at 256, of which 20 stays and 300 is dropped. A total of 1000
    // runs past the blob, so the list is ignored, entry 20 included.
    const struct {
        const char* what;
        std::vector<zw::Descriptor> slots;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"none", {{0, 0, 0}, {5, 288, 1}}, {}},
        {"one", {{256, 288, 8}}, {256}},
        {"highest non-zero slot counts", {{1, 288, 1}, {0, 0, 0}, {3, 288, 2}}, {1, 0, 3}},
        {"slot past the blob dropped", {{1, 288, 1}, {2, 100000, 1}}, {1}},
        {"overflow list of five",
         {{1, 288, 1}, {2, 288, 2}, {3, 288, 3}, {0xFFFFFFFF, 256, 5}},
         {1, 2, 3, 20}},
        {"overflow list past the blob",
         {{1, 288, 1}, {2, 288, 2}, {3, 288, 3}, {0xFFFFFFFF, 256, 1000}},
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        b.inline_slots = c.slots;
        zw::Bytes blob = zw::WriteBlob(b);
        ZcoImage image;
        std::string name;
        std::vector<ZcoDescriptor> d;
        // A bad descriptor is dropped without failing the object, so the call succeeds in these
        // cases too.
        ASSERT_TRUE(BlobToZCORObj(nullptr, blob.data(), uint32_t(blob.size()), true, image, name, d))
            << c.what;
        std::vector<uint32_t> ids;
        for (const auto& x : d)
            ids.push_back(x.id);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

TEST(TaggedContainer, NamesAndPayload) {
    const zw::Bytes payload = zw::WriteImage(Square());
    zw::Bytes t = zw::WriteTagged({"wood.png", "", "sky.png"}, payload);
    EXPECT_TRUE(IsTaggedObjectContainer(t.data(), 48));
    EXPECT_FALSE(IsTaggedObjectContainer(t.data(), 47));
    TaggedContainer c;
    ASSERT_TRUE(ReadTaggedContainer(t.data(), uint32_t(t.size()), c));
    // The empty name keeps its place; removing it would move "sky.png" from index 2 to 1 and break
    // texture indices.
    EXPECT_EQ(c.texture_names, (std::vector<std::string>{"wood.png", "", "sky.png"}));
    EXPECT_EQ(c.payload_length, payload.size());
    ASSERT_EQ(c.payload.size(), payload.size());
    ZcoImage image;
    EXPECT_TRUE(FixupZCOImage(c.payload, c.payload_length, false, image));

    zw::Bytes bad = t;
    const uint32_t names = 0xFFFFFFF0u;
    std::memcpy(&bad[12], &names, 4);
    EXPECT_FALSE(ReadTaggedContainer(bad.data(), uint32_t(bad.size()), c));
    // Starts again from the good container, so that byte 4 is the one difference and the refusal
    // can be put down to it.
    bad = t;
    bad[4] = 1;
    EXPECT_FALSE(ReadTaggedContainer(bad.data(), uint32_t(bad.size()), c));
}

TEST(EmbeddedTextures, ImagesReusesColoursAndBadEntries) {
    std::vector<ZcoEmbeddedTexture> e;
    // The entries' images are views of the table.
    const zw::Bytes table = zw::WriteTextureTable({{0, 3, {1, 2, 3}},
                                                   {1, int32_t(0x80000000u), {}},
                                                   {0x8002, 0x00332211, {}},
                                                   {3, 2, {9, 8}},
                                                   {4, -5, {}},    // reuses an entry not before it
                                                   {5, 10, {7}}}); // image past the chunk
    ASSERT_TRUE(ReadEmbeddedTextures(table, e));
    // Six entries are written and the last two dropped: one bad entry does not cost the table its
    // good ones.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, ZcoEmbeddedTexture::kImage);
    EXPECT_EQ(e[0].image.size(), 3u);
    EXPECT_EQ(e[1].kind, ZcoEmbeddedTexture::kReuse);
    // The stored value has its top bit set and zero below it, which names entry 0. An entry may
    // reuse an earlier one but not itself or a later one.
    EXPECT_EQ(e[1].reuse_of, 0u);
    EXPECT_EQ(e[2].kind, ZcoEmbeddedTexture::kColour);
    // The key is 0x8002: the top bit marks a colour and is stripped from the index.
    EXPECT_EQ(e[2].TextureIndex(), 2);
    // Red is the lowest byte of 0x00332211.
    EXPECT_EQ(e[2].rgb[0], 0x11);
    EXPECT_EQ(e[2].rgb[2], 0x33);
    EXPECT_EQ(e[3].image[1], 8);
    // The place in the written table, kept because list positions shift once an entry before them
    // is dropped.
    EXPECT_EQ(e[3].entry, 3u);

    const zw::Bytes short_table = {5, 0, 1, 0};
    EXPECT_FALSE(ReadEmbeddedTextures(short_table, e));
    // The list still held four entries from the table above, so a refused table must clear it.
    EXPECT_TRUE(e.empty());
}

// Any one byte of a blob with descriptors and an image set to 0x00 or 0xFF reads without fault.
TEST(ZcoBlob, Corruptions) {
    zw::Blob b;
    b.payload = zw::WriteImage(Square());
    // Both descriptors point at the four tail bytes, so damage to an id, offset or size meets a
    // range that was valid before.
    b.inline_slots = {{256, 256, 4}, {20, 256, 4}};
    b.tail = {1, 0, 0, 0};
    const zw::Bytes blob = zw::WriteBlob(b);
    for (size_t at = 0; at < blob.size(); ++at)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF)}) {
            zw::Bytes bad = blob;
            bad[at] = value;
            ZcoImage image;
            std::string name;
            std::vector<ZcoDescriptor> d;
            // Refusing a damaged blob is a fine outcome; the checks below are for those still
            // accepted.
            if (!BlobToZCORObj(nullptr, bad.data(), uint32_t(bad.size()), true, image, name, d))
                continue;
            // Summed in 64 bits so that a large offset cannot wrap and pass.
            for (const auto& x : d)
                EXPECT_LE(uint64_t(x.offset) + x.size, bad.size());
            ZcoRecords r;
            // The result is ignored because either answer will do. What counts is that no read
            // leaves the buffer, which shows as a crash or in a run under a memory checker.
            ReadZcoRecords(image, r);
        }
}
