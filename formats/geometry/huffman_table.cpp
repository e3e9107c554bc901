/*
 * Turns a ZTHN or ZTHF block into a table and decodes values from a bit stream with it. Parsing
 * checks the header, reads the code tree into a flat node array, then derives two lookup arrays
 * from that tree, so a table must not be changed once it is parsed. Decoding works in layers: a
 * value is one or more symbols, and a symbol is a lookup followed, for long codes, by a walk down
 * the tree. The decoders only read the table; the bit position is the state that moves, and they
 * put it back when a symbol fails.
 */
#include "formats/geometry/huffman_table.h"

#include "formats/common/byte_reader.h"
#include "formats/geometry/geometry_records.h"

#include <algorithm>
#include <new>

namespace vi::geometry {
namespace {

// Caps the lookup at 4096 entries. Longer codes still decode: the lookup covers their first 12
// bits and the tree walk does the rest.
constexpr unsigned kMaxLookupBits = 12;
// Largest code tree accepted whatever its node count says: room for 2^21 distinct leaves. The tree grows with
// its bits, so without a bound a block of n bytes could make some 16n nodes (12 bytes each).
constexpr uint32_t kMaxTreeNodes = uint32_t{1} << 22;

// Shifting a 32-bit word by 32 is undefined, hence the separate case for full width. LowMask(5) is
// 0x1F and LowMask(0) is 0.
uint32_t LowMask(unsigned n) {
    return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u);
}

// Longest root-to-leaf path, walked with an explicit stack.
unsigned TreeDepth(const std::vector<HuffmanNode>& nodes) {
    // A tree may be a single long chain, around two million levels at the node limit, which
    // recursion could not survive. The node array must not be empty, since the walk starts at node
    // 0.
    unsigned deepest = 0;
    std::vector<std::pair<uint32_t, unsigned>> stack{{0u, 0u}};
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        if (nodes[n].is_leaf()) {
            deepest = std::max(deepest, depth);
            continue;
        }
        stack.push_back({nodes[n].left, depth + 1});
        stack.push_back({nodes[n].right, depth + 1});
    }
    return deepest;
}

// Bit 0 of a pattern is the first bit of the code. With a root whose left child is leaf A and
// whose right child holds leaves B and C, the depth is 2: patterns 0 and 2 both give A with length
// 1, pattern 1 gives B and pattern 3 gives C, each with length 2.
void BuildLookup(HuffmanTable& t) {
    const unsigned depth = TreeDepth(t.nodes);
    if (depth == 0)
        return; // one leaf: nothing to walk
    t.lookup_bits = std::min(depth, kMaxLookupBits);
    t.lookup.resize(size_t{1} << t.lookup_bits);
    for (uint32_t pattern = 0; pattern < t.lookup.size(); ++pattern) {
        uint32_t node = 0;
        unsigned len = 0;
        while (len < t.lookup_bits && !t.nodes[node].is_leaf()) {
            node = ((pattern >> len) & 1u) ? t.nodes[node].right : t.nodes[node].left;
            ++len;
        }
        // A walk that stops on an inner node means the code is longer than lookup_bits; the entry
        // then stores that node so decoding can resume from it.
        const bool leaf = t.nodes[node].is_leaf();
        t.lookup[pattern] = {node, leaf ? t.nodes[node].symbol : 0u, static_cast<uint16_t>(len),
                             static_cast<uint16_t>(leaf)};
    }
}

// Needs symbol_mask and escape_symbol set; lengths are at most kMaxLookupBits, below 1 << kFastShift.
void BuildFastLookup(HuffmanTable& t) {
    static_assert(kMaxLookupBits < (1u << HuffmanTable::kFastShift));
    // An entry has 27 bits for the symbol beside the 5 length bits. If the mask needs more, fast
    // stays empty and DecodeTableValueFast uses the full lookup entries instead.
    if (t.symbols_per_value != 1 || t.lookup.empty() || t.symbol_mask >> (32 - HuffmanTable::kFastShift))
        return;
    t.fast.resize(t.lookup.size());
    for (size_t i = 0; i < t.lookup.size(); ++i) {
        const auto& e = t.lookup[i];
        // The escape test uses the whole symbol, before masking. A stored length is at least 1, so
        // even symbol 0 gives a nonzero entry and 0 can stand for a miss. Symbol 3 with length 2
        // packs to 3 << 5 | 2 = 98.
        t.fast[i] = e.leaf && e.symbol != t.escape_symbol && e.length
                        ? (e.symbol & t.symbol_mask) << HuffmanTable::kFastShift | e.length
                        : 0u;
    }
}

} // namespace

bool ReadRawBits(unsigned n, fmt::BitReader& bits, uint32_t& value) {
    // Tested first so that a request for 0 bits also fails at the end.
    if (bits.at_end())
        return false;
    return bits.bits(n, value);
}

// A 1 bit is an inner node, followed by its left and then its right subtree; a 0 bit is a leaf,
// followed by symbol_width bits of symbol. The caller must have set symbol_width. On failure the
// nodes read so far stay in the table, and ParseHuffmanTable discards them.
GeometryFault BuildHuffmanTree(HuffmanTable& table, uint32_t node_count, fmt::BitReader& bits) {
    auto& nodes = table.nodes;
    nodes.clear();
    if (node_count == 0)
        return GeometryFault::table_tree_nodes;
    nodes.emplace_back();
    std::vector<uint32_t> pending_right; // right children whose subtrees are still to be read
    uint32_t current = 0;
    for (;;) {
        uint32_t inner;
        if (!bits.bit(inner))
            return GeometryFault::table_tree_bits;
        if (inner) {
            // The node array never outgrows node_count, so this subtraction cannot wrap. A count
            // of 3 allows the root and one pair of children; a further inner node is refused.
            if (node_count - nodes.size() < 2)
                return GeometryFault::table_tree_nodes;
            // Nodes are addressed by index because emplace_back may move the array. Children come
            // after the root, so a left index is at least 1 and 0 can mark a leaf.
            const uint32_t left = static_cast<uint32_t>(nodes.size());
            nodes.emplace_back();
            nodes.emplace_back();
            nodes[current].left = left;
            nodes[current].right = left + 1;
            pending_right.push_back(left + 1);
            current = left;
            continue;
        }
        uint32_t symbol;
        if (!bits.bits(table.symbol_width, symbol))
            return GeometryFault::table_tree_bits;
        nodes[current].symbol = symbol;
        // A leaf completes a left subtree or the whole tree. The last right child pushed is the
        // next one in pre-order; when none is left the tree is complete, and bits after it are
        // ignored.
        if (pending_right.empty())
            return GeometryFault::none;
        current = pending_right.back();
        pending_right.pop_back();
    }
}

// Missing input returns kGeomInvalidArg with the fault at none and leaves the table untouched; a
// refused block leaves it reset to defaults. Allocation failures are not caught here and reach the
// caller as std::bad_alloc.
int32_t ParseHuffmanTable(std::span<const uint8_t> block, HuffmanTable& table, GeometryFault* fault) {
    GeometryFault unused;
    GeometryFault& why = fault ? *fault : unused;
    why = GeometryFault::none;
    if (!block.data() || block.empty())
        return kGeomInvalidArg;
    table = HuffmanTable{};
    auto refuse = [&](GeometryFault f) {
        table = HuffmanTable{};
        why = f;
        return kGeomFail;
    };
    // Four bytes of magic and two of value width. The size checks here and at the ZTHF header are
    // what allow the reads after them to go unchecked.
    if (block.size() < 6)
        return refuse(GeometryFault::table_too_short);
    fmt::ByteReader r(block);
    uint32_t magic = 0;
    r.u32(magic);
    if (magic == kMagicZTHN) {
        uint16_t d = 0;
        r.u16(d);
        if (d > kMaxTableValueWidth)
            return refuse(GeometryFault::table_value_width);
        // symbol_width stays 0, which is what marks the table as raw.
        table.value_width = d;
        return kGeomOk;
    }
    if (magic != kMagicZTHF)
        return refuse(GeometryFault::table_magic);
    if (block.size() < 16)
        return refuse(GeometryFault::table_too_short);
    uint8_t version = 0, e = 0;
    uint16_t d = 0;
    uint32_t node_count = 0, escape = 0;
    r.u8(version);
    r.u8(e);
    r.u16(d);
    r.u32(node_count);
    r.u32(escape);
    if (version != 1)
        return refuse(GeometryFault::table_version);
    if (e == 0 || e > 32)
        return refuse(GeometryFault::table_symbol_width);
    // Wider values would cost up to ceil(d / e) symbol decodes each, of no bits with a one-leaf tree.
    if (d > kMaxTableValueWidth)
        return refuse(GeometryFault::table_value_width);
    // These fields come before the tree and the lookups, which depend on them. With d = 20 and e =
    // 8 a value takes (20 + 7) / 8 = 3 symbols, giving 8, 8 and 4 bits.
    table.symbol_width = e;
    table.value_width = d;
    table.symbols_per_value = (d + e - 1u) / e;
    table.escape_symbol = escape;
    table.symbol_mask = LowMask(std::min<uint32_t>(e, d));
    std::span<const uint8_t> tree_bytes;
    r.view(r.remaining(), tree_bytes);
    fmt::BitReader tree(tree_bytes);
    if (const GeometryFault f = BuildHuffmanTree(table, std::min(node_count, kMaxTreeNodes), tree);
        f != GeometryFault::none)
        return refuse(f);
    // An escape leaf is excluded because raw bits follow it, so its values can differ. For symbol
    // 0xAB with e = 8 and d = 20 the loop builds 0xAB, 0xABAB and finally 0xBABAB, the last symbol
    // giving only its low 4 bits.
    if (table.nodes.size() == 1 && table.nodes[0].symbol != escape) {
        // Every symbol is the leaf's: the value is known without decoding.
        table.constant = true;
        uint32_t value = 0;
        for (uint32_t done = 0; done < d; done += e)
            value |= (table.nodes[0].symbol & LowMask(std::min<uint32_t>(e, d - done))) << done;
        table.constant_value = value;
    }
    // The order matters: the packed table is made from the entries of the first.
    BuildLookup(table);
    BuildFastLookup(table);
    return kGeomOk;
}

int32_t ParseHuffmanTable(const uint8_t* block, uint32_t size, HuffmanTable& table, GeometryFault* fault) {
    // A null block becomes an empty span whatever size says, and so ends as kGeomInvalidArg.
    return ParseHuffmanTable(std::span<const uint8_t>(block, block ? size : 0), table, fault);
}

int32_t ReadHuffmanTable(const uint8_t* block, uint32_t size, HuffmanTable** out) {
    if (!out || !block || size == 0)
        return kGeomInvalidArg;
    *out = nullptr;
    auto* table = new (std::nothrow) HuffmanTable;
    if (!table)
        return kGeomFail;
    int32_t hr;
    // Parsing grows vectors that may throw; the exception becomes an error code here, and the
    // half-built table is deleted below. On success the caller owns the table and releases it with
    // FreeHuffmanTable.
    try {
        hr = ParseHuffmanTable(block, size, *table);
    } catch (const std::bad_alloc&) {
        hr = kGeomFail;
    }
    if (hr != kGeomOk) {
        delete table;
        return hr;
    }
    *out = table;
    return kGeomOk;
}

int32_t FreeHuffmanTable(HuffmanTable** table) {
    if (!table)
        return kGeomInvalidArg;
    if (!*table)
        return kGeomOk;
    // On a wrong tag neither the object nor the caller's pointer is touched. After a successful
    // delete the pointer is null, so a repeated call through it returns kGeomOk.
    if ((*table)->tag != kHuffmanTableTag)
        return kGeomFail;
    delete *table;
    *table = nullptr;
    return kGeomOk;
}

bool DecodeHuffmanSymbol(const HuffmanTable& t, fmt::BitReader& bits, uint32_t& symbol) {
    if (bits.at_end() || t.nodes.empty())
        return false;
    const uint64_t start = bits.pos();
    uint32_t node = 0;
    if (t.lookup_bits) {
        const auto& hit = t.lookup[bits.peek(t.lookup_bits)];
        // Near the end the pattern can be longer than what remains, so a match counts only if its
        // own length fits. Otherwise the walk starts at the root and checks each bit.
        if (hit.length <= bits.remaining()) {
            bits.skip(hit.length);
            node = hit.node;
        }
    }
    while (!t.nodes[node].is_leaf()) {
        uint32_t b;
        if (!bits.bit(b)) {
            bits.seek(start);
            return false;
        }
        node = b ? t.nodes[node].right : t.nodes[node].left;
    }
    const uint32_t leaf = t.nodes[node].symbol;
    // The source ending right after the leaf's last bit: the leaf is the result, escape or not.
    if (bits.at_end() || leaf != t.escape_symbol) {
        symbol = leaf;
        return true;
    }
    // After the escape leaf the symbol itself follows as symbol_width raw bits. It is returned as
    // read, even if it equals the escape.
    if (!ReadRawBits(t.symbol_width, bits, symbol)) {
        bits.seek(start);
        return false;
    }
    return true;
}

bool DecodeTableValue(const HuffmanTable& t, fmt::BitReader& bits, unsigned width, uint32_t& value) {
    if (width == 0 || width > 32 || t.tag != kHuffmanTableTag)
        return false;
    const uint32_t d = t.value_width;
    if (t.constant) {
        // A constant costs no bits, yet it still fails at the end as other symbols do. The reader
        // does not advance, so a caller must count its values rather than loop until the bits run
        // out.
        if (bits.at_end())
            return false;
        value = t.constant_value & LowMask(width);
        return true;
    }
    if (t.symbols_per_value == 1 && t.lookup_bits && bits.remaining() > 64) {
        // One symbol whose code the lookup resolves, far from the end: no escape and no end rule apply.
        const auto& hit = t.lookup[bits.peek(t.lookup_bits)];
        if (hit.leaf && hit.symbol != t.escape_symbol) {
            bits.skip(hit.length);
            // The first mask matters when a symbol is wider than the value. With e = 8, d = 6 and
            // width = 4, symbol 0xF5 becomes 0x35 and then 5.
            value = hit.symbol & LowMask(std::min(t.symbol_width, d)) & LowMask(width);
            return true;
        }
    }
    if (t.is_raw()) {
        if (!bits.has(d))
            return false;
        // All d bits are consumed even when the caller wants fewer: for d = 10 and width = 8, the
        // low 8 are kept and 2 skipped, leaving the reader at the next value.
        const unsigned kept = std::min<uint32_t>(d, width);
        uint32_t v = 0;
        bits.bits(kept, v);
        bits.skip(d - kept);
        value = v;
        return true;
    }
    const uint64_t start = bits.pos();
    const uint32_t e = t.symbol_width;
    uint32_t v = 0;
    uint32_t done = 0; // bits of the value so far
    for (uint32_t i = 0; i < t.symbols_per_value; ++i) {
        uint32_t symbol;
        if (!DecodeHuffmanSymbol(t, bits, symbol)) {
            bits.seek(start);
            return false;
        }
        const uint32_t take = std::min(e, d - done);
        // Symbols above width are decoded only to move the reader past them. The test also keeps
        // the shift below 32.
        if (done < width) {
            const uint32_t part = symbol & LowMask(take);
            v |= part << done; // bits shifted past 32 drop out
        }
        done += take;
    }
    value = v & LowMask(width);
    return true;
}

int32_t DecodeHuffmanValue(const HuffmanTable* t, uint8_t* dest, uint64_t dest_bit_offset,
                           uint32_t dest_width, const uint8_t* source, size_t source_length,
                           uint64_t* source_bit_pos, uint32_t* bits_consumed) {
    if (!t || !dest || !source || !source_bit_pos || !bits_consumed || dest_width == 0 || source_length == 0)
        return kGeomInvalidArg;
    if (t->tag != kHuffmanTableTag)
        return kGeomFail;
    fmt::BitReader bits(source, source_length);
    if (!bits.seek(*source_bit_pos))
        return kGeomFail;

    // Changes one bit and keeps its neighbours. With dest_bit_offset 10 and index 3 the target is
    // bit 13: byte 1, mask 0x20.
    auto put = [&](uint64_t index, uint32_t bit) {
        const uint64_t at = dest_bit_offset + index;
        uint8_t& byte = dest[at >> 3];
        const uint8_t m = static_cast<uint8_t>(1u << (at & 7));
        byte = bit ? static_cast<uint8_t>(byte | m) : static_cast<uint8_t>(byte & ~m);
    };

    const uint32_t d = t->value_width;
    uint64_t written = 0;
    if (t->is_raw()) {
        if (!bits.has(d))
            return kGeomFail;
        for (uint32_t i = 0; i < d; ++i) {
            uint32_t b = 0;
            bits.bit(b);
            if (i < dest_width)
                put(written++, b);
        }
    } else {
        // A dry run first, so that a failing symbol leaves the destination as it was.
        const uint64_t start = bits.pos();
        for (uint32_t i = 0; i < t->symbols_per_value; ++i) {
            uint32_t symbol;
            if (!DecodeHuffmanSymbol(*t, bits, symbol))
                return kGeomFail; // *source_bit_pos untouched
        }
        // The second pass repeats the same reads from the same position, so its results need no
        // check.
        bits.seek(start);
        const uint32_t e = t->symbol_width;
        uint32_t done = 0;
        for (uint32_t i = 0; i < t->symbols_per_value; ++i) {
            uint32_t symbol = 0;
            DecodeHuffmanSymbol(*t, bits, symbol);
            const uint32_t take = std::min(e, d - done);
            for (uint32_t j = 0; j < take; ++j, ++done)
                if (done < dest_width)
                    put(written++, (symbol >> j) & 1u);
        }
    }
    // Clears the rest of a field wider than the value: a 6-bit value in an 8-bit field has bits 6
    // and 7 set to 0. The consumed count is then taken from the old source position before that is
    // overwritten.
    for (uint64_t i = written; i < dest_width; ++i)
        put(i, 0);
    *bits_consumed = static_cast<uint32_t>(bits.pos() - *source_bit_pos);
    *source_bit_pos = bits.pos();
    return kGeomOk;
}

} // namespace vi::geometry
