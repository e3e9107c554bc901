/*
 * Writes a scene as an X file in text or binary form, optionally with a compressed body.
 * WriteXFile walks materials, meshes and frames and sends them to one Emitter, which hides the
 * encoding from the Emit functions. In text the Emitter appends characters at once; in binary it
 * queues numbers and writes them as list tokens when something else follows. The finished body
 * goes behind a 16-byte header, and for the zip encodings CompressXBody then packs everything
 * after that header in blocks.
 */
#include "tests/support/xfile_writer/xfile_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vi::test {

namespace {

// Binary token numbers.
enum : uint16_t {
    kName = 1,
    kString = 2,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOBrace = 10,
    kCBrace = 11,
    kOBracket = 14,
    kCBracket = 15,
    kDot = 18,
    kSemicolon = 20,
    kTemplate = 31,
    kDword = 41,
    kFloat = 42,
    kArray = 52,
};

// One writer for both encodings: objects, runs of numbers (an array of records ends with ";;" in text),
// strings and references.
class Emitter {
  public:
    // doubles affects binary floats only, which then take 8 bytes instead of 4; text numbers look
    // the same either way.
    Emitter(bool binary, bool doubles) : binary_(binary), doubles_(doubles) {}

    void Begin(const std::string& type, const std::string& name = {}) {
        // Queued numbers belong to the enclosing object. Left in the queue, they would come out
        // after this object's opening brace and be read as its own members.
        Flush();
        if (binary_) {
            Name(type);
            if (!name.empty())
                Name(name);
            Word(kOBrace);
        } else {
            text_ += type;
            if (!name.empty())
                text_.append(" ").append(name);
            text_ += " {\n";
        }
    }
    void End() {
        Flush();
        if (binary_)
            Word(kCBrace);
        else
            text_ += "}\n";
    }
    // A single DWORD member ("n;").
    void Int(uint32_t v) {
        // In binary a count and the integers after it share one list token. The face count of a
        // cube and its six 4-corner faces make a single list of 1 + 6 * 5 = 31 integers.
        if (binary_)
            Queue(false, v, 0);
        else
            text_.append(std::to_string(v)).append(";\n");
    }
    // A record of floats ("a;b;c;").
    void FloatRecord(const float* v, size_t n, bool last_of_array, bool in_array) {
        // Binary lists carry no separators, so both flags matter to text alone.
        if (binary_) {
            for (size_t i = 0; i < n; ++i)
                Queue(true, 0, v[i]);
            return;
        }
        for (size_t i = 0; i < n; ++i)
            text_.append(Number(v[i])).append(";");
        // Inside an array a comma separates records and a second semicolon closes the array: two
        // points give "0;0;0;," and then "1;0;0;;". Outside an array last_of_array is ignored.
        text_ += in_array ? (last_of_array ? ";\n" : ",\n") : "\n";
    }
    // A MeshFace-like record: count; i, j, k;
    void IndexRecord(const std::vector<uint32_t>& idx, bool last_of_array) {
        if (binary_) {
            Queue(false, uint32_t(idx.size()), 0);
            for (uint32_t i : idx)
                Queue(false, i, 0);
            return;
        }
        // The corner count leads the record, so faces may have different numbers of corners: a
        // quad reads "4;0,2,3,1;," or, as the last one, "4;0,2,3,1;;".
        text_.append(std::to_string(idx.size())).append(";");
        for (size_t i = 0; i < idx.size(); ++i)
            text_.append(i ? "," : "").append(std::to_string(idx[i]));
        text_ += last_of_array ? ";;\n" : ";,\n";
    }
    // An array of DWORDs: a, b, c;
    void IntArray(const std::vector<uint32_t>& v) {
        if (binary_) {
            for (uint32_t i : v)
                Queue(false, i, 0);
            return;
        }
        // An empty array leaves only a line break, without a semicolon, so EmitMesh calls this
        // with at least one value.
        for (size_t i = 0; i < v.size(); ++i)
            text_.append(std::to_string(v[i])).append(i + 1 < v.size() ? "," : ";");
        text_ += "\n";
    }
    void String(const std::string& s) {
        // Numbers queued earlier must precede the string token. In text the string is not escaped,
        // so it must not contain a quote.
        Flush();
        if (binary_) {
            Word(kString);
            Dword(uint32_t(s.size()));
            Raw(s.data(), s.size());
            // The terminator that closes a binary string is 32 bits wide, unlike the 16-bit
            // semicolon tokens in Template. A Word here would shift all that follows by two bytes
            // for a reader.
            Dword(kSemicolon);
        } else {
            text_.append("\"").append(s).append("\";\n");
        }
    }
    void Reference(const std::string& name) {
        Flush();
        if (binary_) {
            Word(kOBrace);
            Name(name);
            Word(kCBrace);
        } else {
            text_.append("{ ").append(name).append(" }\n");
        }
    }
    // template Name { <guid> DWORD count; array FLOAT values[count]; [...] }
    void Template(const std::string& name) {
        // Does not flush, so it has to be called while no numbers are queued; WriteXFile emits the
        // templates before any object.
        if (binary_) {
            Word(kTemplate);
            Name(name);
            Word(kOBrace);
            Word(kGuid);
            // The first three fields are stored low byte first and the rest in written order, so
            // 3D82AB44 in the text form becomes 44 ab 82 3d here.
            const uint8_t guid[16] = {0x44, 0xab, 0x82, 0x3d, 0xda, 0x62, 0xcf, 0x11,
                                      0xab, 0x39, 0x00, 0x20, 0xaf, 0x71, 0xe4, 0x33};
            Raw(guid, 16);
            Word(kDword);
            Name("count");
            Word(kSemicolon);
            Word(kArray);
            Word(kFloat);
            Name("values");
            Word(kOBracket);
            Name("count");
            Word(kCBracket);
            Word(kSemicolon);
            Word(kOBracket);
            Word(kDot);
            Word(kDot);
            Word(kDot);
            Word(kCBracket);
            Word(kCBrace);
        } else {
            text_.append("template ").append(name).append(" {\n <3D82AB44-62DA-11CF-AB39-0020AF71E433>\n");
            text_.append(" DWORD count;\n array FLOAT values[count];\n [...]\n}\n\n");
        }
    }
    void Comment(const std::string& s) {
        // Writes the text twice, once behind each of the two comment markers, so a text reader
        // meets both. The binary form gets nothing.
        if (!binary_)
            text_.append("// ").append(s).append("\n# ").append(s).append("\n");
    }

    std::vector<uint8_t> Take() {
        // Numbers still queued would otherwise be lost. The binary buffer is moved out, so this is
        // the last call on an Emitter.
        Flush();
        if (binary_)
            return std::move(bin_);
        return std::vector<uint8_t>(text_.begin(), text_.end());
    }

  private:
    static std::string Number(float v) {
        char buf[32];
        // Nine significant digits are enough for a float to read back exactly: 0.1f prints as
        // 0.100000001.
        std::snprintf(buf, sizeof(buf), "%.9g", double(v));
        return buf;
    }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bin_.insert(bin_.end(), b, b + n);
    }
    void Word(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Raw(b, 2);
    }
    void Dword(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Raw(b, 4);
    }
    void Name(const std::string& s) {
        Word(kName);
        Dword(uint32_t(s.size()));
        Raw(s.data(), s.size());
    }
    // Consecutive integers or floats go into one list token.
    void Queue(bool real, uint32_t i, float f) {
        // A list token holds one kind of number, so a change between integers and floats closes
        // the current list.
        if (!pending_.empty() && pending_real_ != real)
            Flush();
        pending_real_ = real;
        if (real) {
            // Widening float to double is exact. Either way the raw bits are parked in a 64-bit
            // slot, and Flush decides how many of them to write.
            double d = f;
            uint64_t bits;
            if (doubles_) {
                std::memcpy(&bits, &d, 8);
            } else {
                uint32_t b32;
                std::memcpy(&b32, &f, 4);
                bits = b32;
            }
            pending_.push_back(bits);
        } else {
            pending_.push_back(i);
        }
    }
    void Flush() {
        if (pending_.empty())
            return;
        // The count after the token is in numbers, not bytes. A reader learns whether a float
        // takes 4 or 8 bytes from the file header, which WriteXFile writes from the same doubles
        // flag.
        Word(pending_real_ ? kFloatList : kIntegerList);
        Dword(uint32_t(pending_.size()));
        for (uint64_t v : pending_) {
            if (pending_real_ && doubles_) {
                // Low half first, which together with Dword makes the whole 8-byte value
                // little-endian.
                Dword(uint32_t(v));
                Dword(uint32_t(v >> 32));
            } else {
                Dword(uint32_t(v));
            }
        }
        pending_.clear();
    }

    bool binary_, doubles_;
    std::string text_;
    std::vector<uint8_t> bin_;
    std::vector<uint64_t> pending_;
    bool pending_real_ = false;
};

void EmitMaterial(Emitter& e, const XwMaterial& m, const std::string& name = {}) {
    // A reference replaces the material: with one set, the colours, the texture and the name
    // argument are all ignored.
    if (!m.reference.empty()) {
        e.Reference(m.reference);
        return;
    }
    e.Begin("Material", name);
    // In binary the four records merge into one list of 4 + 1 + 3 + 3 = 11 floats, so their order
    // alone tells the values apart.
    e.FloatRecord(m.face.data(), 4, false, false);
    e.FloatRecord(&m.power, 1, false, false);
    e.FloatRecord(m.specular.data(), 3, false, false);
    e.FloatRecord(m.emissive.data(), 3, false, false);
    if (!m.texture.empty()) {
        e.Begin("TextureFilename");
        e.String(m.texture);
        e.End();
    }
    e.End();
}

void EmitMesh(Emitter& e, const XwMesh& m, bool extras) {
    e.Begin("Mesh", m.name);
    e.Int(uint32_t(m.positions.size()));
    for (size_t i = 0; i < m.positions.size(); ++i)
        e.FloatRecord(m.positions[i].data(), 3, i + 1 == m.positions.size(), true);
    e.Int(uint32_t(m.faces.size()));
    for (size_t i = 0; i < m.faces.size(); ++i)
        e.IndexRecord(m.faces[i], i + 1 == m.faces.size());
    if (!m.normals.empty()) {
        e.Begin("MeshNormals");
        e.Int(uint32_t(m.normals.size()));
        for (size_t i = 0; i < m.normals.size(); ++i)
            e.FloatRecord(m.normals[i].data(), 3, i + 1 == m.normals.size(), true);
        // Normals have a face list of their own, indexing normals instead of positions. Nothing
        // here checks that it matches m.faces in length or corner counts.
        e.Int(uint32_t(m.normal_faces.size()));
        for (size_t i = 0; i < m.normal_faces.size(); ++i)
            e.IndexRecord(m.normal_faces[i], i + 1 == m.normal_faces.size());
        e.End();
    }
    if (!m.uvs.empty()) {
        e.Begin("MeshTextureCoords");
        e.Int(uint32_t(m.uvs.size()));
        for (size_t i = 0; i < m.uvs.size(); ++i)
            e.FloatRecord(m.uvs[i].data(), 2, i + 1 == m.uvs.size(), true);
        e.End();
    }
    if (!m.colors.empty()) {
        e.Begin("MeshVertexColors");
        e.Int(uint32_t(m.colors.size()));
        for (size_t i = 0; i < m.colors.size(); ++i) {
            // Each entry mixes an integer index with four floats, so binary output alternates
            // between list tokens. The first index still joins the count before it, making a list
            // of two integers.
            e.IntArray({m.colors[i].first});
            e.FloatRecord(m.colors[i].second.data(), 4, i + 1 == m.colors.size(), true);
        }
        e.End();
    }
    if (extras) {
        e.Begin("VertexDuplicationIndices");
        // Both counts are equal and each vertex maps to itself, which says that no vertex is a
        // duplicate. Eight positions give 8, 8 and the indices 0 to 7.
        e.Int(uint32_t(m.positions.size()));
        e.Int(uint32_t(m.positions.size()));
        std::vector<uint32_t> same(m.positions.size());
        for (size_t i = 0; i < same.size(); ++i)
            same[i] = uint32_t(i);
        if (!same.empty())
            e.IntArray(same);
        e.End();
    }
    if (m.material_list) {
        e.Begin("MeshMaterialList");
        // A nonzero material_count overrides the real number of materials, so a test can declare a
        // count that differs from what follows; 0 means the real number.
        e.Int(m.material_count ? m.material_count : uint32_t(m.materials.size()));
        e.Int(uint32_t(m.face_materials.size()));
        if (!m.face_materials.empty())
            e.IntArray(m.face_materials);
        for (const XwMaterial& mat : m.materials)
            EmitMaterial(e, mat);
        e.End();
    }
    e.End();
}

void EmitFrame(Emitter& e, const XwFrame& f, bool extras) {
    e.Begin("Frame", f.name);
    if (f.matrix) {
        e.Begin("FrameTransformMatrix");
        // The 16 values are written as the only record of an array, so the text ends with two
        // semicolons.
        e.FloatRecord(f.matrix->data(), 16, true, true);
        e.End();
    }
    for (const XwMesh& m : f.meshes)
        EmitMesh(e, m, extras);
    // Children are written before this frame's End, so the nesting of braces carries the
    // hierarchy.
    for (const XwFrame& c : f.children)
        EmitFrame(e, c, extras);
    e.End();
}

void AppendDword(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

// Keeps the 16 header bytes plain, adds the full uncompressed size (header included), then writes
// one record per block: uncompressed size, stored size, the bytes C and K, and the deflate data. A
// block of up to 32768 bytes fits the 16-bit size field. A file of exactly 16 bytes yields no
// blocks.
std::vector<uint8_t> CompressXBody(const std::vector<uint8_t>& file, size_t block) {
    if (file.size() < 16 || block == 0 || block > 32768)
        throw std::invalid_argument("CompressXBody");
    std::vector<uint8_t> out(file.begin(), file.begin() + 16);
    AppendDword(out, uint32_t(file.size()));
    z_stream z{};
    // Negative window bits select raw deflate with a 32 KB window, without the zlib header and
    // checksum.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    for (size_t at = 16; at < file.size(); at += block) {
        const size_t n = std::min(block, file.size() - at);
        // The reset makes each block a complete deflate stream. It has to come before the
        // dictionary is set, because it clears the window.
        deflateReset(&z);
        // Up to 32768 preceding body bytes serve as history, so a reader must keep its earlier
        // output to unpack a block. For a 100-byte file and block 40, blocks start at 16, 56 and
        // 96 with dictionaries of 0, 40 and 80 bytes, and the last block holds 4 bytes.
        const size_t dictionary = std::min<size_t>(at - 16, 32768);
        if (dictionary)
            deflateSetDictionary(&z, &file[at - dictionary], uInt(dictionary));
        // Sized for the worst case, so one deflate call with Z_FINISH can complete the stream; any
        // other result is treated as an error.
        std::vector<uint8_t> packed(deflateBound(&z, uLong(n)) + 16);
        z.next_in = const_cast<Bytef*>(&file[at]);
        z.avail_in = uInt(n);
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("deflate");
        // The stored size includes the two signature bytes but not the two size fields: 30 packed
        // bytes are recorded as 32.
        const size_t stored = packed.size() - z.avail_out + 2;
        out.push_back(uint8_t(n));
        out.push_back(uint8_t(n >> 8));
        out.push_back(uint8_t(stored));
        out.push_back(uint8_t(stored >> 8));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + (stored - 2));
    }
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> WriteXFile(const XwScene& scene, XwEncoding encoding, bool doubles, size_t block) {
    const bool binary = encoding == XwEncoding::kBinary || encoding == XwEncoding::kBinaryZip;
    Emitter e(binary, doubles);
    e.Comment("written by the test writer");
    if (scene.extras) {
        e.Template("Header");
        e.Template("FloatKeys");
    }
    // Top-level materials come before the meshes, so a reference in a material list can name an
    // object already written.
    for (const auto& [name, m] : scene.top_materials)
        EmitMaterial(e, m, name);
    for (const XwMesh& m : scene.top_meshes)
        EmitMesh(e, m, scene.extras);
    for (const XwFrame& f : scene.frames)
        EmitFrame(e, f, scene.extras);
    if (scene.extras) {
        e.Begin("AnimationSet", "Turn");
        e.Begin("Animation");
        e.Begin("AnimationKey");
        e.Int(0);
        e.Int(1);
        // The 4 is the number of floats in q, which follow as the key's value.
        e.IntArray({0, 4});
        const float q[4] = {1, 0, 0, 0};
        e.FloatRecord(q, 4, true, true);
        e.End();
        // Points the animation at the first frame, which has been written above. Without frames
        // the animation has no target.
        if (!scene.frames.empty())
            e.Reference(scene.frames[0].name);
        e.End();
        e.End();
    }
    const std::vector<uint8_t> body = e.Take();
    const char* format = encoding == XwEncoding::kText      ? "txt "
                         : encoding == XwEncoding::kBinary  ? "bin "
                         : encoding == XwEncoding::kTextZip ? "tzip"
                                                            : "bzip";
    // 8 + 4 + 4 characters make exactly the 16 bytes that CompressXBody leaves uncompressed.
    std::string header = std::string("xof 0303") + format + (doubles ? "0064" : "0032");
    std::vector<uint8_t> file(header.begin(), header.end());
    // The line break after a text header already counts as body, so in the zipped text form it is
    // compressed with the rest.
    if (!binary)
        file.push_back('\n');
    file.insert(file.end(), body.begin(), body.end());
    if (encoding == XwEncoding::kTextZip || encoding == XwEncoding::kBinaryZip)
        return CompressXBody(file, block);
    return file;
}

XwMesh CubeMesh(std::array<float, 3> c, float h) {
    XwMesh m;
    // Bits 0, 1 and 2 of the index choose the side in x, y and z: corner 5 (binary 101) lies at
    // +h, -h, +h from the centre.
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({c[0] + (i & 1 ? h : -h), c[1] + (i & 2 ? h : -h), c[2] + (i & 4 ? h : -h)});
    // The corners of each face share one bit: 0, 2, 3, 1 all have bit 2 clear and form the -z
    // side. For positive h the cross product of successive edges points out of the cube on all six
    // faces, so reordering the corners would flip that side.
    m.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return m;
}

std::array<float, 16> Translation(float x, float y, float z) {
    // The offset is in the last row, as row vectors need: (0, 0, 0, 1) times this matrix gives (x,
    // y, z, 1).
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

std::array<float, 16> Scaling(float s) {
    // The last element stays 1, so the scale is not cancelled by the division by w.
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
}

} // namespace vi::test
