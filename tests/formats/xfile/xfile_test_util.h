/*
 * Gives the .x tests a short way to read byte vectors, turn text into bytes and loop over four
 * encodings with readable names. Read uses default limits.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/xfile/xfile_reader.h"
#include "tests/support/xfile_writer/xfile_writer.h"

namespace vi::xfile {

inline XStatus Read(const std::vector<uint8_t>& bytes, XMesh& out, XReadInfo* info = nullptr) {
    return ReadXFile(bytes.data(), bytes.size(), out, XLimits{}, info);
}

// Copies without a terminating zero, so the size is exactly the text's.
inline std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

constexpr test::XwEncoding kAllEncodings[] = {test::XwEncoding::kText, test::XwEncoding::kBinary,
                                              test::XwEncoding::kTextZip, test::XwEncoding::kBinaryZip};

inline const char* EncodingName(test::XwEncoding e) {
    switch (e) {
    case test::XwEncoding::kText:
        return "text";
    case test::XwEncoding::kBinary:
        return "binary";
    case test::XwEncoding::kTextZip:
        return "text zip";
    case test::XwEncoding::kBinaryZip:
        return "binary zip";
    }
    // Reached for a value outside the enumeration.
    return "?";
}

} // namespace vi::xfile
