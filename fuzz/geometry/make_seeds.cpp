// Writes the seed inputs of the geometry fuzzers: encoder output for tables, streams and containers.
#include "fuzz/seed_file.h"
#include "tests/support/geometry_writer/container_writer.h"
#include "tests/support/geometry_writer/mesh_stream_writer.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

using namespace vi::geomw;

namespace {

void save(const std::string& dir, const std::string& name, const Bytes& b) {
    fuzz_seeds::SaveSeed(dir + "/" + name, b);
}

// Builds a mesh whose vertices follow a sine curve, with two subsets of three strips each. Needs
// vertices above zero, because the indices are taken modulo it. The generator comes by reference,
// so each call moves it on and draws new picks for the random strips.
MeshDesc mesh(std::mt19937& rng, unsigned comps, int vertices) {
    MeshDesc m;
    for (int i = 0; i < vertices; ++i) {
        std::vector<float> v(comps);
        for (unsigned c = 0; c < comps; ++c)
            v[c] = std::sin(i * 0.4f + c) * (c < 3 ? 5.0f : 1.0f);
        m.vertices.push_back(v);
    }
    for (int s = 0; s < 2; ++s) {
        SubsetDesc sub;
        sub.no_texture = s == 1;
        StripDesc a;
        // Takes every third vertex and wraps at the end: with 24 vertices and s = 0 the entries
        // run 0, 3, up to 21, then k = 8 starts again at 0, so the last four entries repeat the
        // first four.
        for (int k = 0; k < 12; ++k)
            a.vertices.push_back((k * 3 + s) % vertices);
        sub.strips.push_back(a);
        StripDesc inst;
        inst.instanced = true;
        inst.rotation[0] = 4000;
        inst.translation[1] = 3;
        sub.strips.push_back(inst);
        StripDesc b;
        for (int k = 0; k < 8; ++k)
            b.vertices.push_back(static_cast<uint32_t>(rng() % vertices));
        sub.strips.push_back(b);
        m.subsets.push_back(sub);
    }
    return m;
}

} // namespace

// The subfolders must exist beforehand: SaveSeed skips a file it cannot open, so a missing folder
// loses its seeds while the exit code stays 0.
int main(int argc, char** argv) {
    if (argc < 2)
        return 1;
    const std::string root = argv[1];
    std::mt19937 rng(5);
    // Tables: u16 block length, value width, block, source bits.
    const std::map<uint32_t, uint64_t> counts{{0, 30}, {1, 9}, {5, 3}, {200, 1}};
    int n = 0;
    for (const CodeTable& t :
         {CodeTable::Raw(12), CodeTable::FromValues(8, 12, counts, 255),
          CodeTable::FromValues(4, 16, counts, 15), CodeTable::FromValues(12, 12, counts, 0)}) {
        BitWriter src;
        // 77 has no entry in counts, so the tables built from them also meet a value they were not
        // counted for.
        for (uint32_t v : {0u, 1u, 5u, 200u, 77u, 0u})
            t.put_value(src, v);
        Bytes in{static_cast<uint8_t>(t.block().size()), static_cast<uint8_t>(t.block().size() >> 8), 11};
        in.insert(in.end(), t.block().begin(), t.block().end());
        in.insert(in.end(), src.bytes().begin(), src.bytes().end());
        save(root + "/geometry_huffman", "seed" + std::to_string(n++), in);
    }
    struct Profile {
        uint32_t fvf;
        bool predict, ring, huffman, copies;
        uint32_t version;
    } profiles[] = {{0x112, true, true, true, true, 2},
                    {0x102, false, false, false, false, 2},
                    {0x212, true, true, true, false, 1},
                    {0x2, true, false, false, true, 2}};
    ContainerDesc desc;
    std::snprintf(desc.magic, sizeof desc.magic, "ZTGY");
    desc.light_points = {{{1, 2, 3}, {1, 0, 0, 1}}};
    n = 0;
    for (const Profile& p : profiles) {
        StreamOptions o;
        o.fvf = p.fvf;
        o.predict = p.predict;
        o.ring = p.ring;
        o.huffman = p.huffman;
        o.copies = p.copies;
        o.version = p.version;
        o.qp = 12;
        o.qt = 10;
        o.qn = 8;
        // fvf and qn have to be set by now, since CodedComponents works out from them how many
        // floats each vertex gets.
        const EncodedStream e = EncodeMeshStream(mesh(rng, CodedComponents(o.fvf, o.qn), 24), o);
        save(root + "/geometry_mesh_stream", "seed" + std::to_string(n++), e.bytes);
        desc.parts.push_back(e.bytes);
    }
    save(root + "/geometry_container", "ztgy", WriteContainer(desc));
    std::snprintf(desc.magic, sizeof desc.magic, "ZTGE");
    desc.parts.resize(2);
    // Hostile variants of the first stream: fields that once broke a bound.
    const Bytes& base = desc.parts.front();
    // Patches a copy of base, so each variant differs in one place and keeps its length. There is
    // no bounds check: at plus the number of bytes must stay within the stream.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = base;
        size_t i = at;
        for (uint8_t v : bytes)
            b[i++] = v;
        return b;
    };
    save(root + "/geometry_mesh_stream", "hostile-ring-bits-0", patched(35, {0}));
    save(root + "/geometry_mesh_stream", "hostile-position-width-0", patched(32, {0}));
    save(root + "/geometry_mesh_stream", "hostile-fvf-xyzb1", patched(8, {6, 0, 0, 0}));
    save(root + "/geometry_mesh_stream", "hostile-vertex-capacity-1", patched(26, {1, 0}));
    save(root + "/geometry_mesh_stream", "hostile-huge-counts", patched(16, {0xFF, 0xFF, 0xFF, 0xFF}));
    {
        // A left-leaning code tree 3000 nodes deep.
        BitWriter tree;
        // A 1 opens an inner node; a 0 marks a leaf and is followed by its two-bit value. 3000
        // inner nodes need 3001 leaves to close them, which makes the 6001 nodes given in the
        // block's header below.
        for (int i = 0; i < 3000; ++i)
            tree.bit(1);
        for (int i = 0; i <= 3000; ++i) {
            tree.bit(0);
            tree.put(i & 3, 2);
        }
        ByteWriter w;
        w.tag("ZTHF");
        w.u8(1);
        w.u8(2);
        w.u16(2);
        w.u32(6001);
        w.u32(3);
        w.append(tree.bytes());
        Bytes in{static_cast<uint8_t>(w.size()), static_cast<uint8_t>(w.size() >> 8), 2};
        in.insert(in.end(), w.bytes().begin(), w.bytes().end());
        in.insert(in.end(), 16, 0x00);
        save(root + "/geometry_huffman", "hostile-deep-tree", in);
    }
    {
        // Expanded streams (u16 KiB, fill byte, stream): one strip of 2^21 entries after three fresh
        // vertices, then the fill 0x55, ring references of no bits (a one-leaf ring table of value 2) that
        // cycle over the three vertices and make a face every two bits, past the face limit. The second seed
        // has a ring table of 65535-bit values, which once cost 65535 symbol decodes per reference.
        auto one_leaf = [](uint8_t e, uint16_t d, uint32_t symbol) {
            BitWriter leaf;
            leaf.bit(0);
            leaf.put(symbol, e);
            ByteWriter w;
            w.tag("ZTHF");
            w.u8(1);
            w.u8(e);
            w.u16(d);
            w.u32(1);
            // Flipping the low bit makes this field differ from the leaf's own value: 2 gives 3,
            // and 1 gives 0.
            w.u32(symbol ^ 1);
            w.append(leaf.bytes());
            return w.take();
        };
        const uint32_t entries = 1u << 21;
        unsigned length_width = 0;
        // Counts the bits of entries - 2 = 2097150, which gives 21. The raw length table and the
        // strip length written below both use this width and must agree on it.
        for (uint32_t x = entries - 2; x; x >>= 1)
            ++length_width;
        for (const auto& [name, ring] :
             {std::pair<const char*, Bytes>{"face-limit", one_leaf(3, 3, 2)},
              std::pair<const char*, Bytes>{"wide-one-leaf", one_leaf(1, 0xFFFF, 1)}}) {
            // The strip-count width makes the preamble's bits even, so that the fill's pairs are entries.
            StreamHeader h;
            BitWriter bits;
            // With width 1 the bits come to 1 + 32 + 192 + 48 + 21 + 75 = 369, which is odd, so a
            // second pass runs with width 2 and reaches 370. Header and bits start afresh in each
            // pass, or the second would append to the first.
            for (uint8_t strip_width : {1, 2}) {
                h = StreamHeader{};
                h.fvf = 0x2;
                h.table_flags = 0x4 | 0x8;
                h.k = entries - 2;
                h.strip_width = strip_width;
                h.entry_width = 32;
                h.ring_bits = 3;
                h.vertex_capacity = 3;
                bits = BitWriter{};
                bits.put(1, strip_width);
                bits.put(entries, 32);
                for (int c = 0; c < 3; ++c) {
                    bits.f32(0.0f);
                    bits.f32(255.0f);
                }
                bits.put(0, 48);
                bits.put(entries - 2, length_width);
                // The low bit of v goes to the first coordinate and the next bit to the second, so
                // 0, 1 and 2 become (0, 0, 0), (1, 0, 0) and (0, 1, 0), three corners that are not
                // in line.
                for (uint32_t v : {0u, 1u, 2u}) {
                    bits.bit(0);
                    bits.put(v & 1, 8);
                    bits.put(v >> 1, 8);
                    bits.put(0, 8);
                }
                if (bits.bit_count() % 2 == 0)
                    break;
            }
            // Adding pairs reaches a byte boundary only from an even count: 370 takes three pairs
            // to 376 bits, or 47 bytes.
            while (bits.bit_count() % 8) // ring references up to the fill
                bits.put(0b01, 2);
            // The size is 0x0200 with its low byte first, then comes the fill byte. 512 KiB hold
            // 2^21 bit pairs in all, the same number as the strip's entries.
            Bytes in{0x00, 0x02, 0x55}; // 512 KiB
            const Bytes stream = BuildStream(h, {CodeTable::Raw(length_width).block(), ring}, bits, false);
            in.insert(in.end(), stream.begin(), stream.end());
            save(root + "/geometry_mesh_stream_expanded", name, in);
        }
    }
    save(root + "/geometry_container", "ztge", WriteContainer(desc));
    std::snprintf(desc.magic, sizeof desc.magic, "ZTGX");
    // Leaves the first stream alone in the last container; magic and parts must both be changed
    // before WriteContainer is given desc.
    desc.parts.resize(1);
    save(root + "/geometry_container", "ztgx", WriteContainer(desc));
    return 0;
}
