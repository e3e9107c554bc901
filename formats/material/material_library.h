#pragma once
// ZTMA material libraries: header, slot table, string table and the material records after it.
// The reader frames everything by the bytes it is given and keeps what is whole: a damaged table or record
// costs that piece, never the library. The writer produces libraries it reads back.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/material/material_record.h"

namespace ZTX {

constexpr uint32_t kMaterialLibraryTag = 0x414D545Au; // "ZTMA"
constexpr uint32_t kMaterialLibraryHeaderSize = 28;
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
// Records name strings by 16-bit indices: only this many strings can be reached from a record.
constexpr uint32_t kIndexableStrings = 65536;

// What the reader dropped from a library, and why.
enum class LibraryFault : uint8_t {
    header_truncated,       // fewer than 28 bytes: refused
    wrong_tag,              // refused
    version_unsupported,    // above 1: refused
    out_of_memory,          // refused
    slot_table_truncated,   // slots past the bytes are not there
    string_table_truncated, // the table reaches past the bytes: it ends with them
    string_unterminated,    // a last string without terminator inside the table is dropped
    strings_missing,        // the table holds fewer whole strings than the header counts
    records_missing,        // the bytes end before the header's record count
    record_unframed,        // a size word below 8 or past the bytes: no later record can be found
    record_refused,         // a framed record that does not decode: stepped over, its material stays empty
};
const char* LibraryFaultName(LibraryFault fault);

struct LibraryNotice {
    LibraryFault fault{};
    RecordFault record_fault = RecordFault::none; // record_refused and record_unframed
    uint32_t record = 0;                          // record index, for record faults
    size_t offset = 0;                            // from the library's start
};

// Where a library's string table lies (offsets from the library's start) and how many whole strings it holds.
struct LibraryStringTable {
    size_t offset = 0;
    size_t size = 0;
    uint32_t count = 0;
};

// The whole strings of a table in order, without copies.
class LibraryStringWalk {
  public:
    LibraryStringWalk(std::span<const uint8_t> library, const LibraryStringTable& table);
    bool next(std::string_view& s);

  private:
    vi::fmt::ByteReader table_;
    uint32_t left_ = 0;
};

class MaterialLibraryReader {
  public:
    // Checks tag and version (at most 1) and frames the slot and string tables inside the bytes.
    // kMatFail for a wrong tag, a version above 1 or a header cut short; kMatInvalidArg for null data.
    int32_t open(std::span<const uint8_t> bytes);
    int32_t open(const void* data, size_t size);

    // The header's slot count, or the slots that lie within the bytes when the table is cut short.
    uint32_t slot_count() const { return slot_count_; }
    // The record index of a slot, kEmptySlot for an empty slot or an index at or beyond the record count.
    uint32_t slot_record(uint32_t slot) const;
    uint32_t record_count() const { return record_count_; }

    const LibraryStringTable& string_table() const { return table_; }
    // Strings a record can name by index, kept as offsets into the table (at most kIndexableStrings).
    size_t indexed_strings() const { return offsets_.size(); }

    // Decodes the next record. Returns false when no further record can be framed (all records read, or
    // the bytes ran out or a size word is unusable); else true with *desc the new description, or null
    // for a record that does not decode (it is stepped over by its size).
    bool next(MaterialDescStruct_TYP** desc);
    // Index of the record that the next call of next() reads.
    uint32_t next_record_index() const { return record_index_; }

    // Bytes from the start of the library to the end of the last record framed so far.
    size_t consumed() const { return cursor_; }

    // What was dropped, in the order found (bounded; further ones are only counted).
    const std::vector<LibraryNotice>& notices() const { return notices_; }
    size_t notices_omitted() const { return notices_omitted_; }
    bool has(LibraryFault fault) const;

  private:
    void notice(LibraryFault fault, size_t offset, RecordFault record = RecordFault::none);

    std::span<const uint8_t> bytes_;
    std::span<const uint8_t> slots_;
    uint32_t slot_count_ = 0;
    uint32_t record_count_ = 0;
    LibraryStringTable table_;
    std::vector<uint32_t> offsets_;
    size_t cursor_ = 0;
    uint32_t record_index_ = 0;
    bool stopped_ = true;
    std::vector<LibraryNotice> notices_;
    size_t notices_omitted_ = 0;
};

// Engine calls over a library of `size` bytes: pointers into its string table (count 0 gives a null
// array), and the release of that array.
int32_t GetMaterialLibraryStrings(const void* blob, size_t size, const char*** strings, uint32_t* count);
int32_t FreeMaterialLibraryStrings(const char*** strings);

// Writes a library: one record per description (null entries are written as records that do not
// decode), the given slot table, and with `indexed_names` a string table of the texture names.
bool WriteMaterialLibrary(const std::vector<const MaterialDescStruct_TYP*>& records,
                          const std::vector<uint32_t>& slots, bool indexed_names, uint32_t record_version,
                          std::vector<uint8_t>& out);

} // namespace ZTX
