/*
 * Builds Huffman table blocks byte by byte and checks which ones the parser accepts, what tree it
 * yields and how values come out of a bit source. Most tests run the same path: a BitWriter holds
 * the tree, zthf or CodeTable wraps it into a block, parse turns that into a HuffmanTable, and
 * decode reads values from a second bit string. The bit position is the state carried between
 * decodes: a success moves it past the bits used, a failure leaves it alone. Expected positions
 * are therefore checked as closely as the values.
 */
#include "formats/geometry/geometry_records.h"
#include "formats/geometry/huffman_table.h"
#include "tests/support/geometry_writer/huffman_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace vi::geometry;
using vi::geomw::BitWriter;
using vi::geomw::Bytes;
using vi::geomw::ByteWriter;
using vi::geomw::CodeTable;

namespace {

// Header layout: tag in bytes 0 to 3, version in 4, symbol width e in 5, value width d in 6 and 7,
// node count in 8 to 11, escape symbol in 12 to 15, tree bits from byte 16. Nothing is checked
// here, so tests can pass contradictory fields on purpose.
Bytes zthf(uint8_t version, uint8_t e, uint16_t d, uint32_t nodes, uint32_t escape, const BitWriter& tree) {
    ByteWriter w;
    w.tag("ZTHF");
    w.u8(version);
    w.u8(e);
    w.u16(d);
    w.u32(nodes);
    w.u32(escape);
    w.append(tree.bytes());
    return w.take();
}

// Leaves 'A' (code 0), 'B' (code 10) and the escape 0xFF (code 11), e = 8.
Bytes three_leaf_tree(uint16_t d) {
    // The tree is written in preorder: a 1 bit is an inner node, a 0 bit is a leaf followed by its
    // symbol in e bits. Two inner nodes and three leaves give the node count of 5 passed below.
    BitWriter t;
    t.bit(1);
    t.bit(0);
    t.put('A', 8);
    t.bit(1);
    t.bit(0);
    t.put('B', 8);
    t.bit(0);
    t.put(0xFF, 8);
    return zthf(1, 8, d, 5, 0xFF, t);
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a refused block
// the caller therefore still goes on with the table as it stands.
HuffmanTable parse(const Bytes& b) {
    HuffmanTable t;
    EXPECT_EQ(ParseHuffmanTable(b.data(), static_cast<uint32_t>(b.size()), t), kGeomOk);
    return t;
}

// Decodes into bit 0 of a zeroed integer through its bytes, so the result reads correctly on a
// little-endian host and width must not exceed 32. pos is advanced in place; a caller that expects
// failure must look at hr, not at the returned value.
uint32_t decode(const HuffmanTable& t, const Bytes& src, uint64_t& pos, uint32_t width, int32_t& hr) {
    uint32_t out = 0, used = 0;
    hr = DecodeHuffmanValue(&t, reinterpret_cast<uint8_t*>(&out), 0, width, src.data(), src.size(), &pos,
                            &used);
    return out;
}

} // namespace

TEST(HuffmanTable, BlockAcceptanceAndRefusal) {
    BitWriter leaf;
    leaf.bit(0);
    leaf.put(7, 4);
    const Bytes one_leaf = zthf(1, 4, 4, 1, 0, leaf);
    Bytes short_nodes = three_leaf_tree(8);
    short_nodes[8] = 3; // node count 3, the tree needs 5
    // A complete left chain of 2^21 inner nodes (2^22 + 1 nodes) under a node count of 0xFFFFFFFF.
    BitWriter huge;
    // A binary tree with n inner nodes has n + 1 leaves, hence the <= in the second loop. The tree
    // is complete and the declared count is larger than it needs, so neither missing bits nor the
    // count can be the cause of the refusal; only the parser's own node bound is left.
    for (uint32_t i = 0; i < (1u << 21); ++i)
        huge.bit(1);
    for (uint32_t i = 0; i <= (1u << 21); ++i) {
        huge.bit(0);
        huge.put(i & 1, 1);
    }
    Bytes zthn33 = CodeTable::Raw(9).block();
    // In a ZTHN block the value width follows the four-byte tag, so changing its low byte turns 9
    // into 33, one above the widest accepted value.
    zthn33[4] = 33;
    using F = GeometryFault;
    struct Case {
        const char* name;
        Bytes block;
        F fault; // none: accepted
    } cases[] = {
        {"ZTHN of exactly 6 bytes", CodeTable::Raw(9).block(), F::none},
        {"ZTHN of 32-bit values", CodeTable::Raw(32).block(), F::none},
        {"ZTHF one leaf", one_leaf, F::none},
        {"ZTHF three leaves", three_leaf_tree(8), F::none},
        {"ZTHF of 32-bit values", three_leaf_tree(32), F::none},
        {"ZTHF of 15 bytes", Bytes(one_leaf.begin(), one_leaf.begin() + 15), F::table_too_short},
        {"5 bytes", Bytes{'Z', 'T', 'H', 'N', 0}, F::table_too_short},
        {"version 2", zthf(2, 4, 4, 1, 0, leaf), F::table_version},
        {"symbol width 0", zthf(1, 0, 4, 1, 0, leaf), F::table_symbol_width},
        {"symbol width 33", zthf(1, 33, 4, 1, 0, leaf), F::table_symbol_width},
        {"ZTHF of 33-bit values", three_leaf_tree(33), F::table_value_width},
        {"ZTHF of 65535-bit values", zthf(1, 4, 0xFFFF, 1, 0, leaf), F::table_value_width},
        {"ZTHN of 33-bit values", zthn33, F::table_value_width},
        {"other magic", Bytes{'Z', 'T', 'H', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, F::table_magic},
        {"node count 0", zthf(1, 4, 4, 0, 0, leaf), F::table_tree_nodes},
        {"tree needs more nodes than counted", short_nodes, F::table_tree_nodes},
        {"tree bits past the block", zthf(1, 32, 32, 1, 0, leaf), F::table_tree_bits},
        {"tree beyond the node bound", zthf(1, 1, 1, 0xFFFFFFFFu, 5, huge), F::table_tree_nodes},
    };
    for (auto& c : cases) {
        HuffmanTable t;
        // Starts as a fault that no case expects, so an accepted block passes only if the parser
        // really writes none.
        GeometryFault fault = F::out_of_memory;
        EXPECT_EQ(ParseHuffmanTable(c.block.data(), static_cast<uint32_t>(c.block.size()), t, &fault),
                  c.fault == F::none ? kGeomOk : kGeomFail)
            << c.name;
        EXPECT_EQ(fault, c.fault) << c.name << ": " << GeometryFaultName(fault);
    }
    HuffmanTable t;
    // A null pointer or a zero length is a caller error and has its own code, distinct from the
    // kGeomFail given for bad block contents.
    EXPECT_EQ(ParseHuffmanTable(nullptr, 6, t), kGeomInvalidArg);
    EXPECT_EQ(ParseHuffmanTable(one_leaf.data(), 0, t), kGeomInvalidArg);
}

TEST(HuffmanTable, TreeShapeFollowsPreorder) {
    const HuffmanTable t = parse(three_leaf_tree(8));
    ASSERT_EQ(t.nodes.size(), 5u);
    // The root's children take entries 1 and 2; the right child's children take 3 and 4.
    EXPECT_EQ(t.nodes[0].left, 1u);
    EXPECT_EQ(t.nodes[0].right, 2u);
    EXPECT_EQ(t.nodes[1].symbol, uint32_t('A'));
    EXPECT_EQ(t.nodes[2].left, 3u);
    EXPECT_EQ(t.nodes[3].symbol, uint32_t('B'));
    EXPECT_EQ(t.nodes[4].symbol, 0xFFu);
    // The value width divided by the symbol width, rounded up: 8 / 8 is 1 here, while d = 12 with
    // e = 8 gives 2.
    EXPECT_EQ(t.symbols_per_value, 1u);
}

TEST(HuffmanTable, ValuesFromSymbolsAndEscapes) {
    const HuffmanTable t = parse(three_leaf_tree(8));
    BitWriter src;
    // put writes the lowest bit first, so a code must be given reversed: 0b01 goes out as 1, then
    // 0.
    src.put(0b01, 2); // 1, 0: "B"
    src.bit(0);       // "A"
    src.put(0b11, 2); // escape, then 8 raw bits
    src.put(0x5A, 8);
    src.put(0, 8);
    uint64_t pos = 0;
    int32_t hr;
    // The field is 32 bits wide but the table's values have 8, so one symbol is read and the
    // position moves by the 2 bits of its code only.
    EXPECT_EQ(decode(t, src.bytes(), pos, 32, hr), uint32_t('B'));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(decode(t, src.bytes(), pos, 32, hr), uint32_t('A'));
    EXPECT_EQ(decode(t, src.bytes(), pos, 32, hr), 0x5Au);
    EXPECT_EQ(pos, 13u);
}

TEST(HuffmanTable, EscapeLeafOnTheLastBitIsTakenAsItself) {
    const HuffmanTable t = parse(three_leaf_tree(8));
    BitWriter src;
    src.put(0, 6);
    src.put(0b11, 2); // the escape code ends with the source
    uint64_t pos = 6;
    int32_t hr;
    // The code ends at bit 8, the end of the source. With no raw bits left to follow it, the
    // escape yields its own symbol instead of an error.
    EXPECT_EQ(decode(t, src.bytes(), pos, 8, hr), 0xFFu);
    EXPECT_EQ(hr, kGeomOk);
}

TEST(HuffmanTable, OneLeafTreeConsumesNothingAndFailsAtTheEnd) {
    BitWriter leaf;
    leaf.bit(0);
    leaf.put(9, 4);
    // The same leaf twice: with escape 0 the symbol 9 is an ordinary value that costs no bits,
    // with escape 9 it announces raw bits and so consumes four.
    const HuffmanTable plain = parse(zthf(1, 4, 4, 1, 0, leaf));
    const HuffmanTable escaping = parse(zthf(1, 4, 4, 1, 9, leaf));
    const Bytes src{0xA5};
    uint64_t pos = 3;
    int32_t hr;
    EXPECT_EQ(decode(plain, src, pos, 4, hr), 9u);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(decode(escaping, src, pos, 4, hr), 0x4u); // raw bits 3..6 of 0xA5
    EXPECT_EQ(pos, 7u);
    // Even a value that needs no bits is refused once the position has reached the end of the
    // source.
    pos = 8;
    decode(plain, src, pos, 4, hr);
    EXPECT_EQ(hr, kGeomFail);
}

TEST(HuffmanTable, WidthsOfValueAndField) {
    // d = 12, e = 8: two symbols, the second contributing 4 bits; a 16-bit field has its top 4 bits cleared.
    const HuffmanTable t = parse(three_leaf_tree(12));
    EXPECT_EQ(t.symbols_per_value, 2u);
    BitWriter src;
    src.put(0b11, 2);
    src.put(0x34, 8);
    src.put(0b11, 2);
    src.put(0xF7, 8); // only its low 4 bits count
    uint64_t pos = 0;
    uint8_t field[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t used = 0;
    // Symbols fill the value from its low end: 0x34 gives bits 0 to 7 and the low half of 0xF7
    // gives bits 8 to 11, making 0x734.
    ASSERT_EQ(DecodeHuffmanValue(&t, field, 4, 16, src.bytes().data(), src.bytes().size(), &pos, &used),
              kGeomOk);
    // Two codes of 2 bits and two raw symbols of 8. The second symbol is consumed whole although
    // only 4 of its bits are kept.
    EXPECT_EQ(used, 20u);
    // Destination bits 4..19 hold 0x0734; the bits around them are untouched.
    EXPECT_EQ(field[0], 0x4F);
    EXPECT_EQ(field[1], 0x73);
    EXPECT_EQ(field[2], 0xF0);
    EXPECT_EQ(field[3], 0xFF);

    int32_t hr;
    // d = 16 into w = 8: the upper bits dropped but consumed.
    const HuffmanTable raw = parse(CodeTable::Raw(16).block());
    const Bytes three{0x12, 0x34, 0x56};
    pos = 0;
    EXPECT_EQ(decode(raw, three, pos, 8, hr), 0x12u);
    EXPECT_EQ(pos, 16u);
    // d = 4 into w = 8: the rest of the field cleared.
    const HuffmanTable narrow = parse(CodeTable::Raw(4).block());
    pos = 0;
    uint8_t byte = 0xFF;
    ASSERT_EQ(DecodeHuffmanValue(&narrow, &byte, 0, 8, three.data(), 3, &pos, &used), kGeomOk);
    EXPECT_EQ(byte, 0x02);
    // Raw bits running past the source: refused, position kept.
    pos = 12;
    // 16 bits from position 12 would end at 28, but three bytes hold 24.
    decode(raw, three, pos, 16, hr);
    EXPECT_EQ(hr, kGeomFail);
    EXPECT_EQ(pos, 12u);
}

TEST(HuffmanTable, FailureKeepsPositionAndDestination) {
    const HuffmanTable t = parse(three_leaf_tree(16)); // two symbols per value
    const Bytes src{0x80};                             // bit 6: "A"; bit 7: an inner node, then the end
    uint64_t pos = 6;
    uint8_t field[2] = {0xAB, 0xCD};
    uint32_t used = 77;
    // The first symbol decodes completely before the second runs out, so this shows that a
    // half-built value neither reaches the field nor moves the position.
    EXPECT_EQ(DecodeHuffmanValue(&t, field, 0, 16, src.data(), 1, &pos, &used), kGeomFail);
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(field[0], 0xAB);
    EXPECT_EQ(field[1], 0xCD);
}

TEST(HuffmanTable, TagChecksAndArguments) {
    HuffmanTable* table = nullptr;
    const Bytes block = three_leaf_tree(8);
    ASSERT_EQ(ReadHuffmanTable(block.data(), static_cast<uint32_t>(block.size()), &table), kGeomOk);
    ASSERT_NE(table, nullptr);
    const Bytes src{0};
    uint64_t pos = 0;
    uint32_t out = 0, used = 0;
    auto* dst = reinterpret_cast<uint8_t*>(&out);
    EXPECT_EQ(DecodeHuffmanValue(table, dst, 0, 0, src.data(), 1, &pos, &used), kGeomInvalidArg);
    EXPECT_EQ(DecodeHuffmanValue(table, dst, 0, 8, src.data(), 0, &pos, &used), kGeomInvalidArg);
    EXPECT_EQ(DecodeHuffmanValue(nullptr, dst, 0, 8, src.data(), 1, &pos, &used), kGeomInvalidArg);
    // A wrong tag makes both decoding and freeing refuse. The refused free must leave the pointer
    // and the table intact, since the next steps restore the tag and free it properly.
    table->tag = 0x12345678;
    EXPECT_EQ(DecodeHuffmanValue(table, dst, 0, 8, src.data(), 1, &pos, &used), kGeomFail);
    EXPECT_EQ(FreeHuffmanTable(&table), kGeomFail);
    table->tag = kHuffmanTableTag;
    EXPECT_EQ(FreeHuffmanTable(&table), kGeomOk);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(FreeHuffmanTable(&table), kGeomOk);
    EXPECT_EQ(FreeHuffmanTable(nullptr), kGeomInvalidArg);
    // Any non-null start value would do, as it is never dereferenced: the point is that a failed
    // read sets the pointer to null.
    HuffmanTable* untouched = reinterpret_cast<HuffmanTable*>(&out);
    const Bytes bad{'Z', 'T', 'H', 'F', 2, 0};
    EXPECT_EQ(ReadHuffmanTable(bad.data(), 6, &untouched), kGeomFail);
    EXPECT_EQ(untouched, nullptr);
}

TEST(HuffmanTable, DeepTreeBuildsWithoutRecursion) {
    // A left-leaning chain of 200000 inner nodes.
    const uint32_t depth = 200000;
    BitWriter tree;
    for (uint32_t i = 0; i < depth; ++i)
        tree.bit(1);
    // Leaves attach from the bottom up: the first two belong to the deepest inner node, and the
    // last one is the root's right child, which the code "1" reaches below.
    for (uint32_t i = 0; i <= depth; ++i) {
        tree.bit(0);
        tree.put(i & 1, 1);
    }
    const Bytes block = zthf(1, 1, 1, 2 * depth + 1, 5, tree);
    HuffmanTable t;
    ASSERT_EQ(ParseHuffmanTable(block.data(), static_cast<uint32_t>(block.size()), t), kGeomOk);
    EXPECT_EQ(t.nodes.size(), size_t{2 * depth + 1});
    const Bytes src{0x01}; // code "1": the root's right child, a leaf
    uint64_t pos = 0;
    int32_t hr;
    decode(t, src, pos, 1, hr);
    EXPECT_EQ(hr, kGeomOk);
    EXPECT_EQ(pos, 1u);
}

TEST(HuffmanTable, WrittenTablesDecodeTheirValues) {
    // 0xFFF is made only of escape symbols at each width tried (15, 63 or 4095), so it has to
    // survive being written as an escape. 1234 is not counted, so at e = 12, where a value is one
    // symbol, it has no code of its own.
    const std::map<uint32_t, uint64_t> counts{{0, 50}, {1, 20}, {0xFFF, 3}, {77, 1}};
    for (unsigned e : {4u, 6u, 12u}) {
        const CodeTable w = CodeTable::FromValues(e, 12, counts, (1u << e) - 1);
        const HuffmanTable t = parse(w.block());
        BitWriter src;
        const uint32_t values[] = {0, 1, 0xFFF, 77, 1234, 0, 4095};
        for (uint32_t v : values)
            w.put_value(src, v);
        src.put(0, 8);
        uint64_t pos = 0;
        for (uint32_t v : values) {
            int32_t hr;
            EXPECT_EQ(decode(t, src.bytes(), pos, 12, hr), v) << "e=" << e;
            EXPECT_EQ(hr, kGeomOk);
        }
    }
}

TEST(HuffmanTable, ShortcutDecodesAsTheTreeWalk) {
    // Single-symbol tables, narrow and wide (the packed lookup only holds symbols of up to 27 bits), with
    // values that take the escape and values the lookup cannot finish.
    struct Case {
        unsigned e, d;
    };
    for (const Case c : {Case{8, 8}, Case{12, 12}, Case{12, 10}, Case{30, 28}}) {
        std::map<uint32_t, uint64_t> counts;
        for (uint32_t v = 0; v < 40; ++v)
            counts[v * 5] = 1 + (v % 5 == 0 ? 4000 : v); // a skewed code, some codes past 12 bits
        // With e = 12 and d = 10 the escape is 4095, which no 10-bit value can equal; with e = d =
        // 8 it is 255, which a random value can hit.
        const uint32_t escape = (1u << std::min(c.e, 31u)) - 1;
        const CodeTable w = CodeTable::FromValues(c.e, c.d, counts, escape);
        const HuffmanTable t = parse(w.block());
        // Symbols of 30 bits leave the lookup empty, and DecodeTableValueFast must still give the
        // right values without it.
        EXPECT_EQ(t.fast.empty(), c.e > 27) << c.e;
        std::vector<uint32_t> values;
        uint32_t seed = 12345;
        for (int i = 0; i < 2000; ++i) {
            seed = seed * 1103515245u + 12345u;
            // About one draw in nine is an arbitrary d-bit number, mostly one without a code. The
            // rest pick evenly among the 40 counted values, so rare ones with long codes turn up
            // often. The fixed seed makes each run the same.
            values.push_back(seed % 9 == 0 ? (seed >> 8) & ((1u << c.d) - 1) : ((seed >> 8) % 40) * 5);
        }
        BitWriter src;
        for (uint32_t v : values)
            w.put_value(src, v);
        src.put(0, 32);
        vi::fmt::BitReader fast(src.bytes().data(), src.bytes().size());
        vi::fmt::BitReader walk(src.bytes().data(), src.bytes().size());
        for (size_t i = 0; i < values.size(); ++i) {
            uint32_t a = 0, b = 0;
            ASSERT_TRUE(DecodeTableValueFast(t, fast, c.d, a));
            ASSERT_TRUE(DecodeTableValue(t, walk, c.d, b));
            ASSERT_EQ(a, values[i]) << "e=" << c.e << " value " << i;
            ASSERT_EQ(b, values[i]);
            // Comparing positions after each value catches a wrong code length where it happens,
            // before it garbles the values that follow.
            ASSERT_EQ(fast.pos(), walk.pos());
        }
    }
}
