/*
 * Reads a material library record by record and writes one. open() checks the header, frames the
 * slot and string tables and leaves a cursor at the first record; next() then decodes from that
 * cursor and moves it on by the record's size. Damage that can be bounded becomes a notice and
 * reading goes on. The reader and the string walk hold views, not copies, so the library bytes
 * must outlive them. WriteMaterialLibrary lays out the same fields in the same order.
 */
#include "formats/material/material_library.h"

#include <cstring>
#include <new>

namespace ZTX {

using vi::fmt::ByteReader;

namespace {
constexpr size_t kMaxNotices = 64;
} // namespace

const char* LibraryFaultName(LibraryFault fault) {
    switch (fault) {
    case LibraryFault::header_truncated:
        return "header_truncated";
    case LibraryFault::wrong_tag:
        return "wrong_tag";
    case LibraryFault::version_unsupported:
        return "version_unsupported";
    case LibraryFault::out_of_memory:
        return "out_of_memory";
    case LibraryFault::slot_table_truncated:
        return "slot_table_truncated";
    case LibraryFault::string_table_truncated:
        return "string_table_truncated";
    case LibraryFault::string_unterminated:
        return "string_unterminated";
    case LibraryFault::strings_missing:
        return "strings_missing";
    case LibraryFault::records_missing:
        return "records_missing";
    case LibraryFault::record_unframed:
        return "record_unframed";
    case LibraryFault::record_refused:
        return "record_refused";
    }
    return "unknown";
}

// A table outside the library sets left_ to 0, so the first next() returns false.
LibraryStringWalk::LibraryStringWalk(std::span<const uint8_t> library, const LibraryStringTable& table)
    : left_(table.count) {
    ByteReader r(library);
    if (!r.seek(table.offset) || !r.sub(table.size, table_))
        left_ = 0;
}

bool LibraryStringWalk::next(std::string_view& s) {
    std::span<const uint8_t> text;
    if (left_ == 0 || !ReadZeroTerminated(table_, text))
        return false;
    --left_;
    s = {reinterpret_cast<const char*>(text.data()), text.size()};
    return true;
}

// A notice that finds no memory is counted as omitted too, so reporting damage does not itself end
// the read.
void MaterialLibraryReader::notice(LibraryFault fault, size_t offset, RecordFault record) {
    if (notices_.size() >= kMaxNotices) {
        ++notices_omitted_;
        return;
    }
    try {
        notices_.push_back({fault, record, record_index_, offset});
    } catch (const std::bad_alloc&) {
        ++notices_omitted_;
    }
}

// Sees the kept notices alone: a fault first met after 64 others is counted in notices_omitted_
// but not found here.
bool MaterialLibraryReader::has(LibraryFault fault) const {
    for (const LibraryNotice& n : notices_)
        if (n.fault == fault)
            return true;
    return false;
}

int32_t MaterialLibraryReader::open(const void* data, size_t size) {
    if (!data) {
        *this = MaterialLibraryReader();
        return kMatInvalidArg;
    }
    return open(std::span<const uint8_t>(static_cast<const uint8_t*>(data), size));
}

// The reset leaves stopped_ true until the end of this method, so after a refusal next() returns
// false even though record_count_ may hold the header's value.
int32_t MaterialLibraryReader::open(std::span<const uint8_t> bytes) {
    *this = MaterialLibraryReader();
    if (!bytes.data())
        return kMatInvalidArg;
    ByteReader r(bytes);
    uint32_t tag = 0, version = 0, reserved, slots = 0, strings = 0, table_size = 0;
    r.u32(tag);
    r.u32(version);
    r.u32(reserved);
    r.u32(slots);
    r.u32(record_count_);
    r.u32(strings);
    r.u32(table_size);
    if (!r.ok()) {
        notice(LibraryFault::header_truncated, 0);
        return kMatFail;
    }
    if (tag != kMaterialLibraryTag) {
        notice(LibraryFault::wrong_tag, 0);
        return kMatFail;
    }
    if (version > 1) {
        notice(LibraryFault::version_unsupported, 4);
        return kMatFail;
    }
    bytes_ = bytes;

    // Slot table: the slots that lie within the bytes.
    slot_count_ = slots;
    // Dividing avoids an overflow of slots * 4. With 5 slots declared and 10 bytes left, 10 / 4
    // keeps 2 slots.
    if (slots > r.remaining() / 4) {
        notice(LibraryFault::slot_table_truncated, r.pos());
        slot_count_ = static_cast<uint32_t>(r.remaining() / 4);
    }
    r.view(size_t{slot_count_} * 4, slots_);
    // After a cut, the odd bytes left over (2 in that case) belong to no slot and must not be read
    // as strings.
    if (slot_count_ != slots)
        r.skip(r.remaining());

    // String table: T bytes, or what is left of them.
    table_.offset = r.pos();
    table_.size = table_size;
    if (table_size > r.remaining()) {
        notice(LibraryFault::string_table_truncated, r.pos());
        table_.size = r.remaining();
    }
    ByteReader table;
    r.sub(table_.size, table);
    // Whole strings up to the header's count; the first ones that records can index are kept as offsets.
    try {
        while (table_.count < strings && !table.at_end()) {
            const size_t at = table.pos();
            std::span<const uint8_t> text;
            if (!ReadZeroTerminated(table, text)) {
                notice(LibraryFault::string_unterminated, table_.offset + at);
                break;
            }
            // Strings past the limit still add to count, which GetMaterialLibraryStrings uses as
            // its array size.
            if (table_.count < kIndexableStrings)
                offsets_.push_back(static_cast<uint32_t>(at));
            ++table_.count;
        }
    } catch (const std::bad_alloc&) {
        notice(LibraryFault::out_of_memory, table_.offset);
        return kMatFail;
    }
    if (table_.count < strings)
        notice(LibraryFault::strings_missing, table_.offset + table_.size);

    // The records follow the table's T bytes.
    cursor_ = r.pos();
    stopped_ = false;
    return kMatOk;
}

uint32_t MaterialLibraryReader::slot_record(uint32_t slot) const {
    ByteReader r(slots_);
    uint32_t index = kEmptySlot;
    if (slot >= slot_count_ || !r.seek(size_t{slot} * 4) || !r.u32(index))
        return kEmptySlot;
    // The empty marker 0xFFFFFFFF fails this test as well, since no 32-bit count exceeds it.
    return index < record_count_ ? index : kEmptySlot;
}

bool MaterialLibraryReader::next(MaterialDescStruct_TYP** desc) {
    *desc = nullptr;
    if (stopped_ || record_index_ >= record_count_) {
        stopped_ = true;
        return false;
    }
    ByteReader r(bytes_);
    std::span<const uint8_t> rest;
    r.seek(cursor_);
    r.view(r.remaining(), rest);
    if (rest.empty()) {
        notice(LibraryFault::records_missing, cursor_);
        stopped_ = true;
        return false;
    }
    ByteReader t(bytes_);
    std::span<const uint8_t> table_bytes;
    t.seek(table_.offset);
    t.view(table_.size, table_bytes);
    const MaterialStringTable table{table_bytes, offsets_, true};
    uint32_t record_size = 0;
    RecordFault fault = RecordFault::none;
    DecodeMaterialRecord(rest, table, desc, &record_size, &fault);
    // A size of at least 8 also means that cursor_ advances on each call that returns true.
    if (record_size < 8) {
        // No usable size word: the records after it cannot be found.
        notice(LibraryFault::record_unframed, cursor_, fault);
        stopped_ = true;
        return false;
    }
    // This must come before the advance: the notice takes record_index_ and cursor_ of the record
    // at fault.
    if (fault != RecordFault::none)
        notice(LibraryFault::record_refused, cursor_, fault);
    cursor_ += record_size;
    ++record_index_;
    return true;
}

// The outputs are cleared before any check, so a failed call leaves a null array and count 0. The
// strings are pointers into blob, which has to outlive the array.
int32_t GetMaterialLibraryStrings(const void* blob, size_t size, const char*** strings, uint32_t* count) {
    if (strings)
        *strings = nullptr;
    if (count)
        *count = 0;
    if (!blob || !strings || !count)
        return kMatInvalidArg;
    MaterialLibraryReader reader;
    int32_t hr = reader.open(blob, size);
    if (hr != kMatOk)
        return hr;
    const LibraryStringTable& table = reader.string_table();
    if (table.count == 0)
        return kMatOk;
    const char** array = new (std::nothrow) const char*[table.count];
    if (!array)
        return kMatFail;
    LibraryStringWalk walk({static_cast<const uint8_t*>(blob), size}, table);
    std::string_view s;
    // open() counted whole strings under the same limits, so the walk fills all table.count
    // entries.
    for (uint32_t i = 0; i < table.count && walk.next(s); ++i)
        array[i] = s.data();
    *strings = array;
    *count = table.count;
    return kMatOk;
}

int32_t FreeMaterialLibraryStrings(const char*** strings) {
    if (!strings)
        return kMatInvalidArg;
    // Just the array was allocated; the strings lie in the blob. With the pointer nulled after, a
    // second call deletes nothing.
    delete[] * strings;
    *strings = nullptr;
    return kMatOk;
}

// Records are encoded first because encoding fills the string table, whose count and size go into
// the header ahead of them. out is not touched until all records have encoded, so a false return
// leaves it as it was.
bool WriteMaterialLibrary(const std::vector<const MaterialDescStruct_TYP*>& records,
                          const std::vector<uint32_t>& slots, bool indexed_names, uint32_t record_version,
                          std::vector<uint8_t>& out) {
    std::vector<std::string> table;
    std::vector<uint8_t> body;
    for (const MaterialDescStruct_TYP* d : records) {
        if (d) {
            if (!EncodeMaterialRecord(*d, record_version, indexed_names ? &table : nullptr, body))
                return false;
        } else {
            // A framed record of an unknown version.
            const uint8_t bad[8] = {9, 0, 0, 0, 8, 0, 0, 0};
            // Keeping a place for a null entry holds later record indices, and thus the slots, in
            // step.
            body.insert(body.end(), bad, bad + sizeof bad);
        }
    }
    std::vector<uint8_t> strings;
    // The + 1 takes the terminator along: "ab" adds 3 bytes.
    for (const auto& s : table)
        strings.insert(strings.end(), s.c_str(), s.c_str() + s.size() + 1);

    auto put_u32 = [&](uint32_t v) {
        // Low byte first: the tag 0x414D545A comes out as 5A 54 4D 41, the letters ZTMA.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.clear();
    put_u32(kMaterialLibraryTag);
    put_u32(1);
    put_u32(0);
    put_u32(static_cast<uint32_t>(slots.size()));
    put_u32(static_cast<uint32_t>(records.size()));
    put_u32(static_cast<uint32_t>(table.size()));
    put_u32(static_cast<uint32_t>(strings.size()));
    // Slot values are written unchecked; slot_record() reports one at or beyond the record count
    // as empty.
    for (uint32_t s : slots)
        put_u32(s);
    out.insert(out.end(), strings.begin(), strings.end());
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

} // namespace ZTX
