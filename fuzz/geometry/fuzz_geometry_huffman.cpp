// Code tables: parse a block, then decode values from the rest of the input two ways and compare.
#include "formats/geometry/geometry_records.h"
#include "formats/geometry/huffman_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vi::geometry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // The low byte of the length comes first, and the length is clamped to what follows the three
    // leading bytes. Ten bytes starting 03 00 0B give a 3-byte block, a width of 1 + 11 = 12 and 4
    // source bytes.
    const size_t block_len = std::min<size_t>(size - 3, data[0] | (data[1] << 8));
    const unsigned width = 1 + data[2] % 32;
    const uint8_t* block = data + 3;
    const uint8_t* src = block + block_len;
    const size_t src_len = size - 3 - block_len;

    HuffmanTable* table = nullptr;
    if (ReadHuffmanTable(block, static_cast<uint32_t>(block_len), &table) != kGeomOk)
        return 0;
    if (src_len > 0) {
        vi::fmt::BitReader bits(src, src_len);
        uint64_t pos = 0;
        for (int i = 0; i < 4096; ++i) {
            const uint64_t before = bits.pos();
            uint32_t fast = 0;
            const bool ok = DecodeTableValueFast(*table, bits, width, fast);
            uint8_t field[8] = {};
            uint32_t used = 0;
            // Writing at bit 3 of a zeroed field exercises an unaligned destination; even a width
            // of 32 ends at bit 35, inside the eight bytes.
            const int32_t hr = DecodeHuffmanValue(table, field, 3, width, src, src_len, &pos, &used);
            if (ok != (hr == kGeomOk))
                std::abort();
            if (!ok) {
                // A failed fast decode must leave the reader where it stood before the call.
                if (bits.pos() != before)
                    std::abort();
                break;
            }
            uint64_t wide = 0;
            std::memcpy(&wide, field, 8);
            if (static_cast<uint32_t>(wide >> 3) != fast || pos != bits.pos() || used != bits.pos() - before)
                std::abort();
            // Values that take no bits never use up the source, so a few repeats are enough.
            if (used == 0 && i > 16)
                break;
        }
    }
    if (FreeHuffmanTable(&table) != kGeomOk || table)
        std::abort();
    return 0;
}
