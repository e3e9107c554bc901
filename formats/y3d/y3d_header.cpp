/*
 * Decodes the 76-byte header field by field and tests it in a fixed order, where the first failing
 * step decides the fault returned. Both probes copy the data into a full-size header, hand out the
 * parsed result and then run the same test. They differ in the least size they ask for and in
 * whether the format identifier counts.
 */
#include "formats/y3d/y3d_header.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/common/byte_reader.h"
#include "formats/y3d/y3d_checksums.h"

namespace vi::y3d {

const char* HeaderFaultName(HeaderFault fault) {
    switch (fault) {
    case HeaderFault::none:
        return "none";
    case HeaderFault::too_short:
        return "too_short";
    case HeaderFault::signature:
        return "signature";
    case HeaderFault::check_word_1:
        return "check_word_1";
    case HeaderFault::format_identifier:
        return "format_identifier";
    case HeaderFault::check_word_2:
        return "check_word_2";
    }
    return "unknown";
}

Y3DHeader ParseHeader(std::span<const uint8_t, kHeaderSize> bytes) {
    // The reads follow file order and add up to 16 + 4 * 4 + 8 + 16 + 16 + 4 = 76 bytes, so the
    // fixed-size span covers each of them.
    fmt::ByteReader r(bytes.data(), bytes.size());
    Y3DHeader h;
    uint8_t reserved[8];
    r.bytes(h.signature, 16);
    r.u32(h.check_word_1);
    r.u32(h.check_word_2);
    r.u32(h.word_a);
    r.u32(h.word_b);
    // Read only to move on to the format identifier at offset 40; the bytes are not kept.
    r.bytes(reserved, sizeof reserved);
    r.bytes(h.format_identifier.bytes, 16);
    r.bytes(h.second_identifier.bytes, 16);
    r.u32(h.option_word);
    return h;
}

static bool IsAccepted(const Guid& id, const Guid* const* accepted) {
    if (accepted == nullptr)
        return false;
    // The walk stops only at a match or at the null pointer, so a list without that end would be
    // read past its bounds.
    for (const Guid* const* p = accepted; *p != nullptr; ++p)
        if (**p == id)
            return true;
    return false;
}

HeaderFault CheckHeader(const Y3DHeader& header, const Guid* const* accepted, bool check_identifier) {
    uint8_t signature[16];
    ComputeSignature(signature);
    if (std::memcmp(signature, header.signature, sizeof signature) != 0)
        return HeaderFault::signature;
    if (header.check_word_1 != 3)
        return HeaderFault::check_word_1;
    if (check_identifier && !IsAccepted(header.format_identifier, accepted))
        return HeaderFault::format_identifier;
    // Tested after the identifier: a header wrong in both reports format_identifier, unless the
    // identifier step is skipped.
    if (header.check_word_2 != 1)
        return HeaderFault::check_word_2;
    return HeaderFault::none;
}

// The first min(size, 76) bytes in a zeroed 76-byte header.
static Y3DHeader PaddedHeader(std::span<const uint8_t> data) {
    // Zeroed first so that fields beyond short data read as zero.
    std::array<uint8_t, kHeaderSize> raw{};
    fmt::ByteReader r(data);
    r.bytes(raw.data(), std::min(data.size(), kHeaderSize));
    return ParseHeader(raw);
}

HeaderFault ProbeReadable(std::span<const uint8_t> data, const Guid* const* accepted, Y3DHeader* header) {
    // On this return the caller's header stays untouched.
    if (data.size() < kHeaderSize)
        return HeaderFault::too_short;
    Y3DHeader h = PaddedHeader(data);
    if (header)
        *header = h;
    return CheckHeader(h, accepted, true);
}

HeaderFault ProbeMayBeReadable(std::span<const uint8_t> data, Y3DHeader* header) {
    // 40 bytes reach up to the format identifier, so the signature and both check words come from
    // real data; only the identifiers and the option word can be padding.
    if (data.size() < kMinProbeSize)
        return HeaderFault::too_short;
    Y3DHeader h = PaddedHeader(data);
    if (header)
        *header = h;
    return CheckHeader(h, nullptr, false);
}

} // namespace vi::y3d
