#pragma once
// ZTHN / ZTHF code tables of the mesh streams and the bit-level decoding built on them.
// ZTHN: values are stored as d raw bits. ZTHF: a pre-order bit-packed code tree of e-bit symbols with an
// escape symbol; a d-bit value is ceil(d / e) symbols, least significant first.

#include "formats/common/bit_reader.h"
#include "formats/geometry/geometry_records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vi::geometry {

constexpr uint32_t kHuffmanTableTag = 0x87654321u;
constexpr uint32_t kMagicZTHN = 0x4E48545Au; // "ZTHN"
constexpr uint32_t kMagicZTHF = 0x4648545Au; // "ZTHF"

// A node of the code tree; a leaf has no children (child index 0, which only the root can have).
struct HuffmanNode {
    uint32_t symbol = 0;
    uint32_t left = 0;
    uint32_t right = 0;
    bool is_leaf() const { return left == 0; }
};

struct HuffmanTable {
    uint32_t tag = kHuffmanTableTag;
    uint32_t symbol_width = 0;      // e; 0 for a ZTHN table
    uint32_t value_width = 0;       // d
    uint32_t symbols_per_value = 0; // ceil(d / e); 0 for ZTHN
    uint32_t escape_symbol = 0;
    std::vector<HuffmanNode> nodes; // node 0 is the root; empty for ZTHN

    // Decoding shortcut: for the next lookup_bits bits, the node reached, the bits that took and, when the
    // node is a leaf, its symbol.
    struct LookupEntry {
        uint32_t node;
        uint32_t symbol;
        uint16_t length;
        uint16_t leaf;
    };
    unsigned lookup_bits = 0;
    std::vector<LookupEntry> lookup;
    uint32_t symbol_mask = 0; // the bits of a single-symbol value: min(e, d) ones
    // The same lookup packed for single-symbol values (4 bytes an entry, so the hot tables stay in cache):
    // (symbol & symbol_mask) << kFastShift | length for a leaf other than the escape, 0 for anything else.
    // Empty when the masked symbols do not fit.
    static constexpr unsigned kFastShift = 5;
    std::vector<uint32_t> fast;

    // A tree of one leaf other than the escape: every value is this one and costs no bits.
    bool constant = false;
    uint32_t constant_value = 0;

    bool is_raw() const { return symbol_width == 0; }
};

// Widest value a table may code: every value is kept in a 32-bit word.
constexpr uint32_t kMaxTableValueWidth = 32;

// Parses a ZTHN or ZTHF block into table. kGeomOk, kGeomInvalidArg (no bytes or size 0) or kGeomFail, with
// the reason in *fault when given.
int32_t ParseHuffmanTable(std::span<const uint8_t> block, HuffmanTable& table,
                          GeometryFault* fault = nullptr);
int32_t ParseHuffmanTable(const uint8_t* block, uint32_t size, HuffmanTable& table,
                          GeometryFault* fault = nullptr);

// Allocating form: *out is set to null first, then to a new table on success.
int32_t ReadHuffmanTable(const uint8_t* block, uint32_t size, HuffmanTable** out);
// kGeomInvalidArg for a null pointer to the pointer; kGeomOk for a null table; kGeomFail for a wrong tag.
int32_t FreeHuffmanTable(HuffmanTable** table);

// Reads the pre-order code tree at the bit cursor into table.nodes, using at most node_count entries.
// GeometryFault::none, table_tree_nodes or table_tree_bits.
GeometryFault BuildHuffmanTree(HuffmanTable& table, uint32_t node_count, fmt::BitReader& bits);

// One symbol; on failure the reader keeps its position.
bool DecodeHuffmanSymbol(const HuffmanTable& table, fmt::BitReader& bits, uint32_t& symbol);

// n raw bits (n <= 32), first bit least significant; fails at or past the end.
bool ReadRawBits(unsigned n, fmt::BitReader& bits, uint32_t& value);

// Writes one d-bit value into a w-bit field at dest_bit_offset of dest (both bit-addressed); the source
// position advances by the bits taken, which go to *bits_consumed. On a symbol that cannot be decoded the
// position is unchanged and the result is kGeomFail.
int32_t DecodeHuffmanValue(const HuffmanTable* table, uint8_t* dest, uint64_t dest_bit_offset,
                           uint32_t dest_width, const uint8_t* source, size_t source_length,
                           uint64_t* source_bit_pos, uint32_t* bits_consumed);

// DecodeHuffmanValue into a zeroed 32-bit word of width bits (1 to 32), advancing the reader.
bool DecodeTableValue(const HuffmanTable& table, fmt::BitReader& bits, unsigned width, uint32_t& value);

// DecodeTableValue with the common case inline: a single-symbol value whose code the lookup resolves to a
// leaf other than the escape, far from the end of the source (where neither the escape nor the end rule
// apply).
inline bool DecodeTableValueFast(const HuffmanTable& t, fmt::BitReader& bits, unsigned width,
                                 uint32_t& value) {
    if (t.symbols_per_value == 1 && t.lookup_bits && width - 1u < 32u && bits.remaining() > 64) {
        const uint32_t next = bits.peek32_far_from_end();
        if (!t.fast.empty()) {
            const uint32_t hit = t.fast[next & ((1u << t.lookup_bits) - 1u)];
            if (hit) {
                bits.advance_unchecked(hit & ((1u << HuffmanTable::kFastShift) - 1u));
                value = (hit >> HuffmanTable::kFastShift) & (0xFFFFFFFFu >> (32 - width));
                return true;
            }
        } else {
            const HuffmanTable::LookupEntry& hit = t.lookup[next & ((1u << t.lookup_bits) - 1u)];
            if (hit.leaf && hit.symbol != t.escape_symbol) {
                bits.advance_unchecked(hit.length);
                value = hit.symbol & t.symbol_mask & (0xFFFFFFFFu >> (32 - width));
                return true;
            }
        }
    }
    return DecodeTableValue(t, bits, width, value);
}

} // namespace vi::geometry
