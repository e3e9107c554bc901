// Fuzz target: a ZTMA library (or, when the tag is missing, one material record). Every description that
// decodes must encode and decode again to the same flags and names.

#include "formats/material/material_library.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace ZTX;

namespace {

bool same_name(const char* a, const char* b) {
    return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

void check_round_trip(const MaterialDescStruct_TYP& d) {
    std::vector<uint8_t> rec;
    if (!EncodeMaterialRecord(d, 3, nullptr, rec))
        std::abort();
    MaterialDescStruct_TYP* again = nullptr;
    uint32_t size = 0;
    if (DecodeMaterialRecord(rec, MaterialStringTable{}, &again, &size) != kMatOk || size != rec.size())
        std::abort();
    // Names and flag bytes survive; with bump from base, the bump name and transform are not written.
    bool ok = same_name(again->name, d.name) && same_name(again->baseTextureName, d.baseTextureName) &&
              same_name(again->reflectionTextureName, d.reflectionTextureName) &&
              (d.bumpFromBase || same_name(again->bumpTextureName, d.bumpTextureName)) &&
              again->keepColor == d.keepColor && again->mirror == d.mirror &&
              again->hasMergeRules == d.hasMergeRules &&
              std::memcmp(again->mergeRules, d.mergeRules, sizeof d.mergeRules) == 0;
    FreeMaterialDesc(&again);
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MaterialLibraryReader reader;
    if (reader.open(data, size) == kMatOk) {
        for (uint32_t s = 0; s < reader.slot_count() && s < 4096; ++s)
            (void)reader.slot_record(s);
        MaterialDescStruct_TYP* d = nullptr;
        while (reader.next(&d)) {
            if (d)
                check_round_trip(*d);
            FreeMaterialDesc(&d);
        }
        if (reader.consumed() > size)
            std::abort();
        // Strings are counted within the table, and only those a record can index are kept.
        if (reader.string_table().count > reader.string_table().size ||
            reader.indexed_strings() > kIndexableStrings)
            std::abort();
        const char** strings = nullptr;
        uint32_t n = 0;
        GetMaterialLibraryStrings(data, size, &strings, &n);
        FreeMaterialLibraryStrings(&strings);
        return 0;
    }
    MaterialDescStruct_TYP* d = nullptr;
    if (DecodeMaterialDesc(data, static_cast<uint32_t>(size), &d) == kMatOk)
        check_round_trip(*d);
    FreeMaterialDesc(&d);
    return 0;
}
