#pragma once
// Little-endian byte builder for hand-made material records and libraries.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/material/material_record.h"

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    Bytes& str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return u8(0);
    }
    Bytes& raw(const std::vector<uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    void patch_u32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    }
    size_t size() const { return b.size(); }
};

// A version-2 record header (44 bytes) with the given flags; the size word is patched by finish().
inline Bytes RecordV2(uint32_t flags, uint32_t diffuse = 0xFF808080u) {
    Bytes r;
    r.u32(2)
        .u32(0)
        .u32(0xFF000000u)
        .u32(diffuse)
        .u32(0xFFFFFFFFu)
        .u32(0)
        .f32(10)
        .f32(1)
        .f32(1)
        .u32(flags)
        .f32(0.5f);
    return r;
}
inline Bytes RecordV1(uint16_t flags) {
    Bytes r;
    r.u32(1).u32(0).u32(0).u32(0xFF102030u).u32(0).u32(0).f32(10).f32(1).f32(1).u16(flags);
    return r;
}
inline std::vector<uint8_t> Finish(Bytes r) {
    r.patch_u32(4, uint32_t(r.size()));
    return r.b;
}

// A string table of the given strings, and the view records decode against.
struct OwnedStringTable {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> offsets;
    bool present = true;
    explicit OwnedStringTable(const std::vector<std::string>& strings, bool isPresent = true)
        : present(isPresent) {
        for (const std::string& s : strings) {
            offsets.push_back(uint32_t(bytes.size()));
            bytes.insert(bytes.end(), s.begin(), s.end());
            bytes.push_back(0);
        }
    }
    ZTX::MaterialStringTable view() const { return {bytes, offsets, present}; }
};

// A library header with the given counts; slots and strings are appended by the caller.
inline Bytes LibraryHeader(uint32_t s, uint32_t m, uint32_t n, uint32_t t, uint32_t version = 1) {
    Bytes l;
    l.u32(0x414D545Au).u32(version).u32(0).u32(s).u32(m).u32(n).u32(t);
    return l;
}
