// Prints what the object-file reader makes of a file, as JSON: header, blocks, parts with their geometry,
// instances, material libraries, lights, textures, model chunks, special flags, and where reading failed.
// Usage: y3d_dump [--full] FILE   (--full lists vertices and faces of every part, whatever its size)
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <cryptopp/sha.h>

#include "formats/common/byte_reader.h"
#include "formats/y3d/y3d_container.h"
#include "tools/y3d_json.h"
#include "formats/geometry/geometry_container.h"

namespace {

using vi::tools::JsonWriter;
using namespace vi::y3d;

// Parts with more vertices or faces than this are summarised by SHA-256 digests.
constexpr size_t kListLimit = 64;

// The bytes stand in the order in which GuidText reads them. main accepts a file whose format
// identifier matches this one or the next.
const Guid kAcceptedA = {
    {0x73, 0x2b, 0x35, 0xaf, 0x5d, 0xe5, 0x8d, 0x4f, 0xb8, 0x07, 0x78, 0xd4, 0xcd, 0x74, 0xe7, 0x6c}};
const Guid kAcceptedB = {
    {0x10, 0xa8, 0x3d, 0xbc, 0x6b, 0x54, 0x75, 0x4b, 0xae, 0x56, 0xdd, 0xf6, 0x9d, 0x48, 0x8a, 0x16}};

// Splits the 16 bytes into one 32-bit number, two 16-bit numbers and eight single bytes, the usual
// grouping of a GUID. The text takes 38 characters with braces and hyphens, so the buffer of 40
// has room for the terminator.
std::string GuidText(const Guid& g) {
    vi::fmt::ByteReader r(g.bytes, 16);
    uint32_t a = 0;
    uint16_t b = 0, c = 0;
    uint8_t d[8] = {};
    r.u32(a);
    r.u16(b);
    r.u16(c);
    r.bytes(d, 8);
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", a, b, c, d[0], d[1],
                  d[2], d[3], d[4], d[5], d[6], d[7]);
    return buf;
}

// Gives 64 lowercase hex digits, two for each of the 32 digest bytes. Empty input is valid and
// gives the digest of no bytes.
std::string Sha256(const std::vector<uint8_t>& bytes) {
    CryptoPP::SHA256 sha;
    uint8_t digest[CryptoPP::SHA256::DIGESTSIZE];
    sha.CalculateDigest(digest, bytes.data(), bytes.size());
    std::string hex;
    char buf[3];
    for (uint8_t b : digest) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
    }
    return hex;
}

std::string Magic(const std::vector<uint8_t>& bytes) {
    std::string m;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        m.push_back(bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?');
    return m;
}

// Translates a fault into the byte position reported under "failure". A short file points at its
// end, where the missing data would begin. The signature fault falls to the default, since the
// signature opens the file at offset 0.
size_t HeaderFaultOffset(HeaderFault f, size_t size) {
    switch (f) {
    case HeaderFault::too_short:
        return size;
    case HeaderFault::check_word_1:
        return 16;
    case HeaderFault::check_word_2:
        return 20;
    case HeaderFault::format_identifier:
        return 40;
    default:
        return 0;
    }
}

// Also runs for a rejected header, so that the values which led to the rejection can be seen. main
// leaves it out just for files too short to hold a header.
void DumpHeader(JsonWriter& j, const Y3DReadReport& report) {
    const Y3DHeader& h = report.header;
    j.BeginObject("header");
    j.Bool("signature_ok", report.header_fault != HeaderFault::signature);
    j.U64("check_word_1", h.check_word_1);
    j.U64("check_word_2", h.check_word_2);
    j.Hex("word_a", h.word_a);
    j.Hex("word_b", h.word_b);
    j.Str("format_identifier", GuidText(h.format_identifier));
    j.Str("second_identifier", GuidText(h.second_identifier));
    j.U64("option_word", h.option_word);
    j.EndObject();
}

// Writes two sibling arrays into the object that is open: the blocks with their chunks, then the
// notices raised while reading. The stored and computed check values stand side by side, so a
// mismatch can be seen without decoding the outcome.
void DumpBlocks(JsonWriter& j, const Y3DReadReport& report) {
    j.BeginArray("blocks");
    for (const Y3DBlockInfo& b : report.blocks) {
        j.BeginObject();
        j.U64("offset", b.offset);
        j.Hex("type", b.type);
        j.Str("outcome", BlockOutcomeName(b.outcome));
        j.U64("raw_size", b.raw_size);
        j.U64("stored_size", b.stored_size);
        j.Hex("check_value", b.check_value);
        j.Hex("computed_crc", b.computed_crc);
        // The key is left out for other block types, where no bzip2 result applies.
        if (b.type == kBlockBzip2)
            j.I64("bzip2_result", b.bz_result);
        j.U64("content_size", b.content_size);
        j.BeginArray("chunks");
        for (const Y3DChunkInfo& c : b.chunks) {
            j.BeginObject();
            j.U64("offset", c.offset);
            j.U64("kind", c.kind);
            j.U64("size", c.size);
            j.EndObject();
        }
        j.EndArray();
        // The key appears just when chunks were left out of the list, so its absence means the
        // list is complete. The notices below follow the same rule.
        if (b.chunks_omitted)
            j.U64("chunks_omitted", b.chunks_omitted);
        j.EndObject();
    }
    j.EndArray();
    j.BeginArray("notices");
    for (const Y3DNotice& n : report.notices) {
        j.BeginObject();
        j.Str("code", NoticeCodeName(n.code));
        j.I64("block", n.block);
        j.U64("offset", n.offset);
        j.U64("value", n.value);
        // The meaning of a notice's value depends on its code. For this code it holds a
        // LibraryFault, so its name is printed beside the number.
        if (n.code == NoticeCode::material_library_damaged)
            j.Str("library_fault", ZTX::LibraryFaultName(static_cast<ZTX::LibraryFault>(n.value)));
        j.EndObject();
    }
    j.EndArray();
    if (report.notices_omitted)
        j.U64("notices_omitted", report.notices_omitted);
}

// An offset that the reader refuses gives 0, so a vertex buffer shorter than its declared count
// still produces output instead of stopping the dump.
float LoadFloat(const std::vector<uint8_t>& bytes, size_t offset) {
    vi::fmt::ByteReader r(bytes.data(), bytes.size());
    float f = 0;
    if (r.seek(offset))
        r.f32(f);
    return f;
}

// Describes one decoded mesh: its counts and subsets, a bounding box where positions exist, then
// either the full lists or digests of them. The digests keep the output small while still showing
// a change in the data.
void DumpMeshPart(JsonWriter& j, const vi::geometry::DecodedMeshPart& m, bool full) {
    j.BeginObject();
    j.Hex("fvf", m.fvf);
    j.U64("vertex_stride", m.vertex_stride);
    j.U64("vertex_count", m.vertex_count);
    j.U64("face_count", m.face_count());
    j.Bool("carries_normals", m.carries_normals);
    j.BeginArray("subsets");
    for (const vi::geometry::DecodedSubset& s : m.subsets) {
        j.BeginObject();
        j.U64("id", s.id);
        j.U64("first_face", s.first_face);
        j.U64("face_count", s.face_count);
        j.EndObject();
    }
    j.EndArray();
    // Each vertex is shown as plain floats, whatever its fields really hold, so packed values
    // appear as the float with the same bits. Bytes beyond the last whole four are left out: a
    // stride of 26 lists 6 floats.
    const size_t floats = m.vertex_stride / 4;
    // The box needs a position flag in the fvf and room for three floats, which is 12 bytes, at
    // the start of each vertex.
    const bool hasXyz = (m.fvf & 0x400E) != 0 && m.vertex_stride >= 12;
    if (hasXyz && m.vertex_count > 0) {
        float lo[3], hi[3];
        // Both corners start from vertex 0, which is why an empty mesh must not get here. Starting
        // from zero would wrongly pull the origin into the box.
        for (int c = 0; c < 3; ++c)
            lo[c] = hi[c] = LoadFloat(m.vertices, c * 4);
        for (size_t v = 0; v < m.vertex_count; ++v)
            for (int c = 0; c < 3; ++c) {
                float f = LoadFloat(m.vertices, v * m.vertex_stride + c * 4);
                // A NaN fails both comparisons, so one in a later vertex leaves the box as it was.
                lo[c] = f < lo[c] ? f : lo[c];
                hi[c] = f > hi[c] ? f : hi[c];
            }
        j.BeginObject("bounding_box");
        j.BeginArray("min", true);
        for (float f : lo)
            j.Float(nullptr, f);
        j.EndArray();
        j.BeginArray("max", true);
        for (float f : hi)
            j.Float(nullptr, f);
        j.EndArray();
        j.EndObject();
    }
    // Both counts must be within the limit: 64 vertices with 64 faces are listed, but 64 vertices
    // with 65 faces are summarised. With --full the size doesn't matter.
    if (full || (m.vertex_count <= kListLimit && m.face_count() <= kListLimit)) {
        j.BeginArray("vertices");
        for (size_t v = 0; v < m.vertex_count; ++v) {
            j.BeginArray(nullptr, true);
            for (size_t f = 0; f < floats; ++f)
                j.Float(nullptr, LoadFloat(m.vertices, v * m.vertex_stride + f * 4));
            j.EndArray();
        }
        j.EndArray();
        j.BeginArray("faces");
        for (size_t f = 0; f < m.face_count(); ++f) {
            j.BeginArray(nullptr, true);
            // A face owns three consecutive indices, so face 2 reads entries 6, 7 and 8. An entry
            // past the end of the index list prints as 0, and the face's attribute follows as a
            // fourth number.
            for (int k = 0; k < 3; ++k)
                j.U64(nullptr, 3 * f + k < m.indices.size() ? m.indices[3 * f + k] : 0);
            j.U64(nullptr, m.attributes[f]);
            j.EndArray();
        }
        j.EndArray();
    } else {
        // The indices are written out low byte first before hashing, so the digest doesn't depend
        // on the byte order of the machine: 0x1234 becomes 34 12.
        std::vector<uint8_t> indexBytes;
        for (uint16_t i : m.indices) {
            indexBytes.push_back(static_cast<uint8_t>(i & 0xFF));
            indexBytes.push_back(static_cast<uint8_t>(i >> 8));
        }
        // Attributes are laid out the same way, with four bytes each.
        std::vector<uint8_t> attributeBytes;
        for (uint32_t a : m.attributes)
            for (int k = 0; k < 4; ++k)
                attributeBytes.push_back(static_cast<uint8_t>(a >> (8 * k)));
        j.Str("vertices_sha256", Sha256(m.vertices));
        j.Str("indices_sha256", Sha256(indexBytes));
        j.Str("attributes_sha256", Sha256(attributeBytes));
    }
    j.EndObject();
}

// Decodes the part's container again from its stored bytes. The result code is printed in either
// case, but the contents just on success, because a failed read may leave g partly filled.
void DumpGeometry(JsonWriter& j, const std::vector<uint8_t>& bytes, bool full) {
    vi::geometry::GeometryContainer g;
    const int32_t rc = vi::geometry::ReadGeometryContainer(vi::geometry::kMaxMeshStreamVersion, bytes.data(),
                                                           bytes.size(), g);
    j.BeginObject("geometry");
    j.Hex("result", static_cast<uint32_t>(rc));
    if (rc == vi::geometry::kGeomOk) {
        j.U64("subset_count", g.subset_count);
        j.U64("light_point_count", g.light_points.size());
        j.Float("crease_angle", g.crease_angle);
        j.BeginArray("mesh_parts");
        for (const vi::geometry::DecodedMeshPart& m : g.parts)
            DumpMeshPart(j, m, full);
        j.EndArray();
    }
    j.EndObject();
}

void DumpParts(JsonWriter& j, const Y3DContainerState& st, bool full) {
    j.BeginArray("parts");
    for (size_t p = 0; p < st.parts.size(); ++p) {
        const Y3DPartData& part = st.parts[p];
        j.BeginObject();
        j.U64("index", p);
        j.BeginObject("container");
        j.U64("size", part.geometry.size());
        // A part without geometry shows a size of 0 and has no magic, digest or geometry object.
        if (!part.geometry.empty()) {
            j.Str("magic", Magic(part.geometry));
            j.Str("sha256", Sha256(part.geometry));
        }
        j.EndObject();
        if (!part.geometry.empty())
            DumpGeometry(j, part.geometry, full);
        j.U64("animation_size", part.animation.size());
        j.BeginArray("instances");
        // The three numbers are printed as stored and aren't checked here against the lists they
        // refer to.
        for (const Y3DInstanceData& in : part.instances) {
            j.BeginObject();
            j.U64("object_index", in.object_index);
            j.U64("material_library", in.material_library);
            j.U64("light_set", in.light_set);
            j.BeginArray("world", true);
            for (float f : in.world)
                j.Float(nullptr, f);
            j.EndArray();
            j.EndObject();
        }
        j.EndArray();
        j.BeginArray("model_chunks");
        // Just the id and size are shown; the chunk's data stays out of the dump.
        for (const Y3DExtraChunk& c : part.pending_chunks) {
            j.BeginObject();
            j.U64("id", c.id);
            j.U64("size", c.data.size());
            j.EndObject();
        }
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
}

// Writes what the reader gathered across the blocks. It adds keys to the object that main has
// open, so it must be called inside one.
void DumpState(JsonWriter& j, const Y3DContainerState& st, bool full) {
    DumpParts(j, st, full);
    j.U64("part_counter", st.part_counter);
    j.BeginArray("material_libraries");
    for (const Y3DMaterialLibData& lib : st.material_libraries) {
        j.BeginObject();
        j.U64("size", lib.blob.size());
        j.Str("magic", Magic(lib.blob));
        j.BeginArray("strings");
        constexpr uint32_t kListedStrings = 1024;
        // The walk ends at 1024 strings or when it finds no further one, whichever comes first.
        // The declared count doesn't drive the loop, since a damaged file can claim billions of
        // strings.
        ZTX::LibraryStringWalk walk(lib.blob, lib.strings);
        std::string_view s;
        for (uint32_t i = 0; i < kListedStrings && walk.next(s); ++i)
            j.Str(nullptr, std::string(s));
        j.EndArray();
        // This is worked out from the declared count, not from strings found: a count of 5000
        // gives 3976 even if the table ends early.
        if (lib.strings.count > kListedStrings)
            j.U64("strings_omitted", lib.strings.count - kListedStrings);
        j.EndObject();
    }
    j.EndArray();
    j.BeginArray("light_sets");
    for (const Y3DLightSet& set : st.light_sets) {
        // Sets have no key of their own, so a set is identified by its position in the outer
        // array, and an empty set still takes its place there.
        j.BeginArray();
        for (const Y3DLightLink& link : set) {
            j.BeginObject();
            j.U64("light_slot", link.light_slot);
            j.U64("size", link.chunk.size());
            j.Str("magic", Magic(link.chunk));
            vi::fmt::ByteReader r(link.chunk.data(), link.chunk.size());
            uint32_t type = 0;
            // The type is the 32-bit word at offset 8, so a chunk of fewer than 12 bytes gets no
            // light_type key.
            if (r.skip(8) && r.u32(type))
                j.U64("light_type", type);
            j.EndObject();
        }
        j.EndArray();
    }
    j.EndArray();
    j.BeginArray("textures");
    for (const Y3DTextureData& t : st.textures) {
        j.BeginObject();
        j.U64("kind", t.kind);
        j.Hex("flags", t.flags);
        j.Str("name", t.name);
        j.U64("image_size", t.image.size());
        j.EndObject();
    }
    j.EndArray();
    j.BeginArray("special_flags", true);
    for (uint32_t w : st.special_flags)
        j.Hex(nullptr, w);
    j.EndArray();
}

} // namespace

int main(int argc, char** argv) {
    bool full = false;
    const char* path = nullptr;
    // A second path clears the first and moves i to the end, which leads to the usage text instead
    // of a guess at which file was meant. An unknown option counts as a path.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0)
            full = true;
        else if (!path)
            path = argv[i];
        else
            path = nullptr, i = argc;
    }
    if (!path) {
        std::fprintf(stderr, "usage: y3d_dump [--full] FILE\n");
        return 2;
    }
    // A directory opens as a stream but throws on the first read: only regular files are read.
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec))
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
        std::fprintf(stderr, "y3d_dump: cannot open %s\n", path);
        return 2;
    }
    std::vector<uint8_t> data;
    try {
        // Stream buffer iterators deliver the raw bytes; formatted input would skip whitespace
        // bytes and spoil the offsets.
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        std::fprintf(stderr, "y3d_dump: cannot read %s\n", path);
        return 2;
    }

    // No length is passed with this list, so the null entry closes it.
    const Guid* accepted[] = {&kAcceptedA, &kAcceptedB, nullptr};
    Y3DContainerState state;
    Y3DReadReport report;
    const HeaderFault fault = ReadContainer(data, accepted, state, &report);

    JsonWriter j(stdout);
    j.BeginObject();
    j.U64("size", data.size());
    j.Bool("accepted", fault == HeaderFault::none);
    // The failure object comes ahead of the header details, and the file's size is printed in both
    // cases.
    if (fault != HeaderFault::none) {
        j.BeginObject("failure");
        j.Str("stage", "header");
        j.Str("reason", HeaderFaultName(fault));
        j.U64("offset", HeaderFaultOffset(fault, data.size()));
        j.EndObject();
    }
    if (fault != HeaderFault::too_short)
        DumpHeader(j, report);
    // Blocks and state are dumped just for an accepted header. Damage found further in shows up in
    // the block outcomes and notices and doesn't change the exit code, which is 1 for a rejected
    // header and 0 otherwise.
    if (fault == HeaderFault::none) {
        DumpBlocks(j, report);
        DumpState(j, state, full);
    }
    j.EndObject();
    j.Finish();
    return fault == HeaderFault::none ? 0 : 1;
}
