#pragma once
// Encoder side of the ZTHN / ZTHF code tables: builds a table from symbol counts, writes its block and codes
// values with it.

#include "tests/support/geometry_writer/bit_writer.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vi::geomw {

class CodeTable {
  public:
    // Values of d bits stored raw (ZTHN).
    static CodeTable Raw(unsigned d);
    // A ZTHF table of e-bit symbols for d-bit values, built by Huffman's method from the symbols the values
    // cut into (counts per value). Symbols without a leaf go through the escape leaf and e raw bits.
    static CodeTable FromValues(unsigned e, unsigned d, const std::map<uint32_t, uint64_t>& value_counts,
                                uint32_t escape);
    // A ZTHF table from an explicit pre-order tree: each node is {inner, symbol}; children follow inner
    // nodes.
    struct TreeNode {
        bool inner;
        uint32_t symbol;
    };
    static CodeTable FromTree(unsigned e, unsigned d, uint32_t escape, const std::vector<TreeNode>& preorder,
                              uint32_t node_count_override = 0);

    const Bytes& block() const { return block_; }
    unsigned value_width() const { return d_; }
    // Writes one d-bit value.
    void put_value(BitWriter& w, uint32_t value) const;

  private:
    void put_symbol(BitWriter& w, uint32_t symbol) const;

    bool raw_ = true;
    unsigned e_ = 0, d_ = 0;
    uint32_t escape_ = 0;
    std::map<uint32_t, std::vector<uint8_t>> codes_; // symbol -> path bits from the root
    Bytes block_;
};

} // namespace vi::geomw
