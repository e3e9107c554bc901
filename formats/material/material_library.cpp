#include "formats/material/material_library.h"

#include <cstring>
#include <new>

namespace ZTX {

using vi::fmt::ByteReader;

int32_t MaterialLibraryReader::open(const void* data, size_t size) {
    *this = MaterialLibraryReader();
    if (!data)
        return kMatInvalidArg;
    ByteReader r(data, size);
    uint32_t tag = 0, version = 0, reserved, strings = 0, tableSize = 0;
    r.u32(tag);
    r.u32(version);
    r.u32(reserved);
    r.u32(slotCount_);
    r.u32(recordCount_);
    r.u32(strings);
    r.u32(tableSize);
    if (!r.ok() || tag != kMaterialLibraryTag || version > 1)
        return kMatFail;
    slotTable_ = r.pos();
    size_t slotBytes;
    if (!vi::fmt::checked_mul(slotCount_, 4, slotBytes) || !r.skip(slotBytes))
        return kMatFail;
    // The N strings lie inside the T bytes of the table; the records follow the table.
    ByteReader table;
    if (!r.sub(tableSize, table))
        return kMatFail;
    if (strings > tableSize)
        return kMatFail; // each string takes at least its terminator
    strings_.reserve(strings);
    for (uint32_t i = 0; i < strings; ++i) {
        const uint8_t* s = table.cursor();
        const void* nul = table.remaining() ? std::memchr(s, 0, table.remaining()) : nullptr;
        if (!nul)
            return kMatFail;
        strings_.push_back(reinterpret_cast<const char*>(s));
        table.skip(static_cast<const uint8_t*>(nul) - s + 1);
    }
    data_ = static_cast<const uint8_t*>(data);
    size_ = size;
    cursor_ = r.pos();
    stopped_ = false;
    return kMatOk;
}

uint32_t MaterialLibraryReader::slotRecord(uint32_t slot) const {
    if (slot >= slotCount_ || !data_)
        return kEmptySlot;
    uint32_t index = ByteReader::load_le<uint32_t>(data_ + slotTable_ + 4 * size_t(slot));
    return index < recordCount_ ? index : kEmptySlot;
}

bool MaterialLibraryReader::next(MaterialDescStruct_TYP** desc) {
    *desc = nullptr;
    if (stopped_ || recordIndex_ >= recordCount_) {
        stopped_ = true;
        return false;
    }
    MaterialStringTable table{strings_.data(), static_cast<uint32_t>(strings_.size()), true};
    uint32_t recordSize = 0;
    DecodeMaterialRecord(data_ + cursor_, size_ - cursor_, table, desc, &recordSize);
    if (recordSize < 8) {
        // No usable size word: the records after it cannot be found.
        stopped_ = true;
        return false;
    }
    cursor_ += recordSize;
    ++recordIndex_;
    return true;
}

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
    const auto& s = reader.strings();
    if (s.empty())
        return kMatOk;
    const char** array = new (std::nothrow) const char*[s.size()];
    if (!array)
        return kMatFail;
    std::memcpy(array, s.data(), s.size() * sizeof(const char*));
    *strings = array;
    *count = static_cast<uint32_t>(s.size());
    return kMatOk;
}

int32_t FreeMaterialLibraryStrings(const char*** strings) {
    if (!strings)
        return kMatInvalidArg;
    delete[] * strings;
    *strings = nullptr;
    return kMatOk;
}

bool WriteMaterialLibrary(const std::vector<const MaterialDescStruct_TYP*>& records,
                          const std::vector<uint32_t>& slots, bool indexedNames, uint32_t recordVersion,
                          std::vector<uint8_t>& out) {
    std::vector<std::string> table;
    std::vector<uint8_t> body;
    for (const MaterialDescStruct_TYP* d : records) {
        if (d) {
            if (!EncodeMaterialRecord(*d, recordVersion, indexedNames ? &table : nullptr, body))
                return false;
        } else {
            // A framed record of an unknown version.
            const uint8_t bad[8] = {9, 0, 0, 0, 8, 0, 0, 0};
            body.insert(body.end(), bad, bad + sizeof bad);
        }
    }
    std::vector<uint8_t> strings;
    for (const auto& s : table)
        strings.insert(strings.end(), s.c_str(), s.c_str() + s.size() + 1);

    auto put_u32 = [&](uint32_t v) {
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
    for (uint32_t s : slots)
        put_u32(s);
    out.insert(out.end(), strings.begin(), strings.end());
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

} // namespace ZTX
