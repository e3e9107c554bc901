#pragma once
// ZTMA material libraries: header, slot table, string table and the material records after it.
// The reader frames everything by the bytes it is given; the writer produces libraries it reads back.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/material/material_record.h"

namespace ZTX {

constexpr uint32_t kMaterialLibraryTag = 0x414D545Au; // "ZTMA"
constexpr uint32_t kMaterialLibraryHeaderSize = 28;
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

class MaterialLibraryReader {
  public:
    // Checks tag and version (at most 1) and frames the slot and string tables inside `size` bytes.
    // kMatFail for a wrong tag, a version above 1 or tables that do not fit.
    int32_t open(const void* data, size_t size);

    uint32_t slotCount() const { return slotCount_; }
    // The record index of a slot, kEmptySlot for an empty slot or an index at or beyond the record count.
    uint32_t slotRecord(uint32_t slot) const;
    uint32_t recordCount() const { return recordCount_; }
    const std::vector<const char*>& strings() const { return strings_; }

    // Decodes the next record. Returns false when no further record can be framed (all records read, or
    // the bytes ran out or a size word is unusable); else true with *desc the new description, or null
    // for a record that does not decode (it is stepped over by its size).
    bool next(MaterialDescStruct_TYP** desc);
    // Index of the record that the next call of next() reads.
    uint32_t nextRecordIndex() const { return recordIndex_; }

    // Bytes from the start of the library to the end of the last record framed so far.
    size_t consumed() const { return cursor_; }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t slotTable_ = 0;
    uint32_t slotCount_ = 0;
    uint32_t recordCount_ = 0;
    std::vector<const char*> strings_;
    size_t cursor_ = 0;
    uint32_t recordIndex_ = 0;
    bool stopped_ = true;
};

// Engine calls over a library of `size` bytes: pointers into its string table (count 0 gives a null
// array), and the release of that array.
int32_t GetMaterialLibraryStrings(const void* blob, size_t size, const char*** strings, uint32_t* count);
int32_t FreeMaterialLibraryStrings(const char*** strings);

// Writes a library: one record per description (null entries are written as records that do not
// decode), the given slot table, and with `indexedNames` a string table of the texture names.
bool WriteMaterialLibrary(const std::vector<const MaterialDescStruct_TYP*>& records,
                          const std::vector<uint32_t>& slots, bool indexedNames, uint32_t recordVersion,
                          std::vector<uint8_t>& out);

} // namespace ZTX
