#pragma once
// Material library records: one versioned material record (header and variable part) and the 55-byte
// texture-transform record inside it. Reading is bounded by the bytes given; writing produces records
// that the reader turns back into the same description.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/common/byte_reader.h"
#include "formats/material/material_records.h"

namespace ZTX {

constexpr size_t kTexTrafRecordSize = 55;
constexpr size_t kMergeRuleFieldSize = 24;
constexpr size_t kRecordHeaderV1 = 38;
constexpr size_t kRecordHeaderV2 = 44;
constexpr size_t kRecordHeaderV3 = 52; // through the reserved bytes; projection values need 76
constexpr size_t kRecordHeaderV3Projection = 76;

// Reads a 55-byte transform record; false (t untouched) when fewer bytes remain.
bool ReadTexTrafRecord(vi::fmt::ByteReader& r, TexTrafStruct_TYP& t);
void WriteTexTrafRecord(const TexTrafStruct_TYP& t, std::vector<uint8_t>& out);

// Strings that records with flag 0x8000 index: the table's bytes and where each string starts in them. Every
// string ends inside the table.
struct MaterialStringTable {
    std::span<const uint8_t> bytes;
    std::span<const uint32_t> offsets;
    bool present = false; // false: indices are skipped and the names stay empty
};

// Why a record did not decode.
enum class RecordFault : uint8_t {
    none,
    header_truncated,         // fewer than 8 bytes for version and size
    unknown_version,          // not 1, 2 or 3
    size_below_header,        // the size word does not cover the version's header
    size_beyond_data,         // the size word reaches past the bytes given
    variable_offset_outside,  // version 3: the variable part starts outside the record
    projection_beyond_record, // version 3: projection values past the record's size
    name_unterminated,        // an inline name does not end inside the record
    variable_part_truncated,  // an index, the merge rules or a transform record past the record's size
    out_of_memory,
};
const char* RecordFaultName(RecordFault fault);

// Reads a zero-terminated string from r; false (r unchanged) when it does not end inside r. text excludes
// the terminator.
bool ReadZeroTerminated(vi::fmt::ByteReader& r, std::span<const uint8_t>& text);

// Decodes one record from the front of bytes. The record's own size word must cover its header and lie
// within bytes; nothing past the record's size is read. On success *out gets a new description and
// *record_size the record's size. On failure *record_size still gets the record's size when the size word is
// framed (8 <= size <= bytes), else 0, so a caller can step over a bad record; *fault says why.
int32_t DecodeMaterialRecord(std::span<const uint8_t> bytes, const MaterialStringTable& table,
                             MaterialDescStruct_TYP** out, uint32_t* record_size,
                             RecordFault* fault = nullptr);

// Engine call: one record without string table; kMatInvalidArg for null arguments, kMatFail when the
// record does not decode within `size` bytes.
int32_t DecodeMaterialDesc(const void* bytes, uint32_t size, MaterialDescStruct_TYP** out);

// Encodes a record of version 1, 2 or 3 (3 carries the projection values). With a string table, texture
// names are written as 16-bit indices into it (added when missing; flag 0x8000), else inline.
// False for an unknown version or a table that would outgrow 16-bit indices.
bool EncodeMaterialRecord(const MaterialDescStruct_TYP& desc, uint32_t version,
                          std::vector<std::string>* string_table, std::vector<uint8_t>& out);

// Colour word conversions of the records (ARGB, 8 bits a channel).
ColorValueStruct_TYP ArgbToColorValue(uint32_t argb);
uint32_t ColorValueToArgbWord(const ColorValueStruct_TYP& c); // rounded, clamped to 0..1

} // namespace ZTX
