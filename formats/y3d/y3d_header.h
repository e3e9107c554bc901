#pragma once
// The object file's 76-byte header and the header tests shared by the three header readers.

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/y3d/y3d_records.h"

namespace vi::y3d {

inline constexpr size_t kHeaderSize = 76;
inline constexpr size_t kMinProbeSize = 40;

// Why a header was not accepted; none: accepted.
enum class HeaderFault { none, too_short, signature, check_word_1, format_identifier, check_word_2 };
const char* HeaderFaultName(HeaderFault fault);

// Parses exactly 76 bytes (the caller pads shorter data).
Y3DHeader ParseHeader(std::span<const uint8_t, kHeaderSize> bytes);

// Runs the header test. accepted: array of identifier pointers ended by a null pointer (null or empty
// accepts nothing); check_identifier false skips the identifier step.
HeaderFault CheckHeader(const Y3DHeader& header, const Guid* const* accepted, bool check_identifier);

// The full test on the first 76 bytes; the header is stored when given, also when it fails.
HeaderFault ProbeReadable(std::span<const uint8_t> data, const Guid* const* accepted, Y3DHeader* header);
// The test without the identifier on at least 40 bytes, the missing header bytes read as zero.
HeaderFault ProbeMayBeReadable(std::span<const uint8_t> data, Y3DHeader* header);

} // namespace vi::y3d
