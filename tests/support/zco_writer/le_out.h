// Little-endian byte output shared by the ZCO and q7k! test writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zco_writer_detail {

// Collects bytes in a growing vector, splitting wider values low byte first so that the result
// does not depend on the host's byte order; sizes unknown at first are written as placeholders and
// filled in later with put32.
struct LeOut {
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(v >> (8 * i)));
    }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void raw(const std::vector<uint8_t>& x) { b.insert(b.end(), x.begin(), x.end()); }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    // Overwrites without a bounds check: at + 4 must not exceed b.size().
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    }
};

} // namespace zco_writer_detail
