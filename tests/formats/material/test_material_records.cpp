/*
 * Single material records are encoded and decoded here, both from a description that fills the
 * fields and from bytes laid out by hand. FullDesc supplies the source for the round trips, and
 * ExpectSameDesc compares what comes back. Decode covers records without a string table, while
 * tests that need a table or the exact fault call DecodeMaterialRecord. Descriptions are held in
 * DescPtr as soon as they are returned, so they are freed when a test leaves early. Unary plus in
 * the checks passes a copy of a field's value instead of a reference to the field.
 */
#include "formats/material/material_record.h"
#include "record_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ZTX;

namespace {

// FreeMaterialDesc wants the address of a pointer, so the deleter passes that of its own
// parameter. Descriptions come from AllocMaterialDesc, the decoder or the clone call and must go
// back this way, not through delete.
struct DescDeleter {
    void operator()(MaterialDescStruct_TYP* d) const { FreeMaterialDesc(&d); }
};
using DescPtr = std::unique_ptr<MaterialDescStruct_TYP, DescDeleter>;

// Also checks that status and output agree: a description comes with kMatOk, and null with
// kMatFail. Callers must test the result before using it, since a failed decode returns an empty
// pointer.
DescPtr Decode(const std::vector<uint8_t>& rec) {
    MaterialDescStruct_TYP* d = nullptr;
    int32_t hr = DecodeMaterialDesc(rec.data(), uint32_t(rec.size()), &d);
    EXPECT_EQ(hr, d ? kMatOk : kMatFail);
    return DescPtr(d);
}

void ExpectSameDesc(const MaterialDescStruct_TYP& a, const MaterialDescStruct_TYP& b) {
    auto same = [](const char* x, const char* y) { return (!x && !y) || (x && y && std::string(x) == y); };
    EXPECT_TRUE(same(a.name, b.name));
    EXPECT_TRUE(same(a.baseTextureName, b.baseTextureName));
    EXPECT_TRUE(same(a.bumpTextureName, b.bumpTextureName));
    EXPECT_TRUE(same(a.reflectionTextureName, b.reflectionTextureName));
    // Names were compared by content above; their addresses differ between two descriptions, so
    // they are cleared in copies before the byte comparison. That comparison takes in all other
    // fields, including new ones, but a new string field would have to be compared and cleared
    // here as well. Floats must match bit for bit.
    MaterialDescStruct_TYP x = a, y = b;
    x.name = x.baseTextureName = x.bumpTextureName = x.reflectionTextureName = nullptr;
    y.name = y.baseTextureName = y.bumpTextureName = y.reflectionTextureName = nullptr;
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
}

// A description that uses every field a version-3 record carries; colours are exact in 8 bits.
DescPtr FullDesc() {
    DescPtr d(AllocMaterialDesc());
    d->material.Diffuse = ArgbToColorValue(0x80FF4000u);
    d->material.Ambient = ArgbToColorValue(0xFF010203u);
    d->material.Specular = ArgbToColorValue(0x11223344u);
    d->material.Emissive = ArgbToColorValue(0x00000000u);
    d->material.Power = 12.5f;
    d->name = AllocDescString("Stein");
    d->baseTextureName = AllocDescString("C:\\TEX\\STEIN.PNG");
    d->bumpTextureName = AllocDescString("STEIN_H.PNG");
    d->reflectionTextureName = AllocDescString("C:\\TEX\\STEIN.PNG"); // shares the table entry
    d->reflectionStrength = 0.25f;
    d->bumpStrength = 2.0f;
    d->keepColor = d->alphaTest = d->twoSided = d->additiveReflection = 1;
    d->hasMergeRules = d->hasBaseTransform = d->hasBumpTransform = d->hasReflectionTransform = 1;
    for (int i = 0; i < kMergeRuleCount; ++i)
        d->mergeRules[i] = (i % 6) - 1; // -1..4, sign extension matters
    d->baseTransform.matrix[0][0] = 2;
    d->baseTransform.matrix[3][1] = 0.5f;
    d->baseTransform.matrix[0][3] = 1; // projective: carried by the version-3 header
    d->baseTransform.matrix[2][0] = 0.25f;
    d->baseTransform.addressU = 3;
    d->baseTransform.animated = 1;
    d->baseTransform.effectIndex = 2;
    d->baseTransform.effectParams[2] = 7;
    d->baseTransform.speed = 1.5f;
    d->baseTransform.pingPong = 1;
    d->bumpTransform.pointMagnification = 1;
    d->bumpTransform.effectExtraWord = 0xBEEF;
    d->bumpTransform.effectExtraByte = 9;
    d->reflectionTransform.borderColor = 0xFF00FF00u;
    d->reflectionTransform.shadowPassColor = 1;
    d->extraByte = d->reflectionOnly = d->mirror = 1;
    d->mirrorReflectivity = 0.75f;
    d->heightBlend = d->heightBlendVariant = d->reflectionVector = 1;
    return d;
}

} // namespace

TEST(MaterialRecord, Version3RoundTripsEveryField) {
    DescPtr src = FullDesc();
    // The first pass writes texture names inline and decodes with a table marked absent; the
    // second writes indices and needs the table that the encoder filled.
    for (bool indexed : {false, true}) {
        std::vector<std::string> table;
        std::vector<uint8_t> rec;
        ASSERT_TRUE(EncodeMaterialRecord(*src, 3, indexed ? &table : nullptr, rec));
        // The base and reflection textures have the same path and share one entry, and the bump
        // texture is the other. The material name "Stein" adds none.
        EXPECT_EQ(table.size(), indexed ? 2u : 0u);
        const OwnedStringTable t(table, indexed);
        MaterialDescStruct_TYP* out = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(DecodeMaterialRecord(rec, t.view(), &out, &size), kMatOk) << indexed;
        DescPtr got(out);
        EXPECT_EQ(size, rec.size());
        ExpectSameDesc(*got, *src);
    }
}

TEST(MaterialRecord, OlderVersionsWidenTheirHeader) {
    // Both matrix elements are cleared because versions 1 and 2 do not carry them; left set, the
    // full comparison of d2 with the source would fail.
    DescPtr src = FullDesc();
    src->baseTransform.matrix[0][3] = 0; // no projection below version 3
    src->baseTransform.matrix[2][0] = 0;
    std::vector<uint8_t> v1, v2;
    ASSERT_TRUE(EncodeMaterialRecord(*src, 1, nullptr, v1));
    ASSERT_TRUE(EncodeMaterialRecord(*src, 2, nullptr, v2));
    DescPtr d1 = Decode(v1), d2 = Decode(v2);
    ASSERT_TRUE(d1 && d2);
    ExpectSameDesc(*d2, *src);
    // Version 1: 16-bit flags, 17 merge-rule words, no mirror reflectivity (0.5).
    EXPECT_EQ(+d1->mirrorReflectivity, 0.5f);
    // The flags for these three lie outside version 1's 16-bit flag word, so they read as 0
    // although the source sets them all.
    EXPECT_EQ(+d1->mirror + d1->heightBlend + d1->reflectionVector, 0);
    // Index 16 is the last of the 17 rules that version 1 holds. Rule 17 is (17 % 6) - 1 = 4 in
    // the source and comes back as 0.
    EXPECT_EQ(+d1->mergeRules[16], +src->mergeRules[16]);
    EXPECT_EQ(+d1->mergeRules[17], 0);
    EXPECT_EQ(+d1->mergeRules[5], 4);
    EXPECT_EQ(+d1->mergeRules[0], -1);
    EXPECT_STREQ(d1->bumpTextureName, "STEIN_H.PNG");
}

TEST(MaterialRecord, ColoursAreArgbWords) {
    // 0x80FF0033 splits from the top byte down into alpha 0x80, red 0xFF, green 0x00 and blue
    // 0x33.
    std::vector<uint8_t> rec = Finish(RecordV2(0, 0x80FF0033u));
    DescPtr d = Decode(rec);
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(+d->material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(+d->material.Diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(+d->material.Diffuse.b, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(+d->material.Diffuse.a, 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(+d->material.Ambient.a, 1.0f);
    EXPECT_FLOAT_EQ(+d->material.Power, 10.0f);
    // Absent transforms are the default one.
    TexTrafStruct_TYP def;
    SetDefaultTexTraf(def);
    EXPECT_EQ(std::memcmp(&d->baseTransform, &def, sizeof def), 0);
    // Out-of-range input is clamped: red 2.0 becomes FF and green -1.0 becomes 00. Blue 0.5 is
    // 127.5 and rounds to 80 hex, and a NaN alpha becomes 00.
    EXPECT_EQ(ColorValueToArgbWord({2.0f, -1.0f, 0.5f, NAN}), 0x00FF0080u);
}

// The flags promise a bump name and a bump transform, but with bump from base neither is stored. A
// decoder that read them anyway would put REFL.BMP in the bump name and have no bytes left for the
// reflection name.
TEST(MaterialRecord, BumpFromBaseSkipsBumpNameAndTransform) {
    // flags: bump from base, bump transform, reflection transform, bump and reflection name
    Bytes r = RecordV1(0x8 | 0x40 | 0x80 | 0x2000 | 0x4000);
    r.str("REFL.BMP"); // the next item after the skipped bump name
    Bytes traf;
    // The six leading floats are the 2x2 part of the matrix and then the translation, so 0.5 lands
    // in matrix[3][0]. Elements that are not stored, such as matrix[2][2], keep their defaults.
    traf.f32(1).f32(0).f32(0).f32(1).f32(0.5f).f32(0).u8(4).u8(4).u32(0x12345678).u8(1).u32(0xFFFFFFFF);
    traf.f32(0).f32(0).f32(0).u16(0).u8(0).f32(1).u8(0);
    ASSERT_EQ(traf.size(), kTexTrafRecordSize);
    r.raw(traf.b);
    DescPtr d = Decode(Finish(r));
    ASSERT_TRUE(d);
    EXPECT_EQ(+d->bumpTextureName, nullptr);
    EXPECT_STREQ(d->reflectionTextureName, "REFL.BMP");
    EXPECT_EQ(+d->reflectionTransform.addressU, 4u);
    EXPECT_EQ(+d->reflectionTransform.borderColor, 0x12345678u);
    EXPECT_EQ(+d->reflectionTransform.animated, 1);
    // The stored 0xFFFFFFFF is -1 as a signed number and is replaced by 0.
    EXPECT_EQ(+d->reflectionTransform.effectIndex, 0u); // negative index
    EXPECT_FLOAT_EQ(+d->reflectionTransform.matrix[3][0], 0.5f);
    EXPECT_FLOAT_EQ(+d->reflectionTransform.matrix[2][2], 1.0f);
    EXPECT_FLOAT_EQ(+d->bumpTransform.matrix[0][0], 1.0f); // default: not read
}

TEST(MaterialRecord, IndexedNamesWithoutTableAreSkipped) {
    Bytes r = RecordV2(0x8000 | 0x1000 | 0x4000 | 0x10);
    // Base index 3 and reflection index 0 must be stepped over even when there is no table to look
    // them up in. Otherwise the merge rules would start four bytes early and rule 0 would read 3
    // instead of -2.
    r.u16(3).u16(0);
    Bytes rules;
    // Rules are signed bytes, 24 in all: 0xFE widens to -2.
    rules.u8(0xFE).u8(2).zeros(22);
    r.raw(rules.b);
    DescPtr d = Decode(Finish(r));
    ASSERT_TRUE(d);
    EXPECT_EQ(+d->baseTextureName, nullptr);
    EXPECT_EQ(+d->reflectionTextureName, nullptr);
    EXPECT_EQ(+d->mergeRules[0], -2);
    EXPECT_EQ(+d->mergeRules[1], 2);

    // With a table, an index at or beyond its count leaves the name empty.
    std::vector<uint8_t> rec = Finish(r);
    const OwnedStringTable strings({"A.PNG"});
    MaterialDescStruct_TYP* out = nullptr;
    ASSERT_EQ(DecodeMaterialRecord(rec, strings.view(), &out, nullptr), kMatOk);
    DescPtr t(out);
    EXPECT_EQ(+t->baseTextureName, nullptr);
    EXPECT_STREQ(t->reflectionTextureName, "A.PNG");
}

// Each record breaks one rule, and the decoder must report exactly that fault without reading
// beyond the bytes it was given.
TEST(MaterialRecord, HostileRecordsFailWithinTheirBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t avail; // 0: all bytes
        RecordFault fault;
    };
    auto withSize = [](Bytes r, uint32_t size) {
        r.patch_u32(4, size);
        return r.b;
    };
    Bytes v3;
    // These are the first 44 bytes of a version-3 header. The two variants add the offset of the
    // variable part, a projection byte and three bytes of padding, which makes 52.
    v3.u32(3).u32(0).zeros(28).u32(0).f32(0.5f);
    Bytes v3far = v3;
    v3far.u32(200).u8(0).zeros(3);
    Bytes v3proj = v3;
    v3proj.u32(52).u8(1).zeros(3); // projection values missing
    Bytes nameRunsOut = RecordV2(0x800);
    // The size word says 46, so the zero pushed after Finish lies within the buffer but outside
    // the record and must not end the name.
    nameRunsOut.u8('A').u8('B');
    std::vector<uint8_t> nameBytes = Finish(nameRunsOut);
    nameBytes.push_back(0); // terminator outside the record
    Bytes shortRules = RecordV2(0x10);
    shortRules.zeros(23);
    Bytes shortTraf = RecordV2(0x20);
    // One byte short of the 55 that a transform takes.
    shortTraf.zeros(54);
    Bytes shortIndex = RecordV2(0x8000 | 0x1000);
    shortIndex.u8(1);
    Bytes unknownVersion = RecordV2(0);
    unknownVersion.b[0] = 4;
    using F = RecordFault;
    const Case cases[] = {
        {"empty", {}, 0, F::header_truncated},
        {"size word only partly there", {2, 0, 0, 0, 44, 0}, 0, F::header_truncated},
        {"unknown version", Finish(unknownVersion), 0, F::unknown_version},
        {"size below the v2 header", withSize(RecordV2(0), 40), 0, F::size_below_header},
        {"size beyond the bytes", withSize(RecordV2(0), 45), 0, F::size_beyond_data},
        {"size beyond the limit", Finish(RecordV2(0)), 43, F::size_beyond_data},
        {"v1 size below 38", withSize(RecordV1(0), 37), 0, F::size_below_header},
        {"v3 variable part beyond the record", Finish(v3far), 0, F::variable_offset_outside},
        {"v3 projection without its values", Finish(v3proj), 0, F::projection_beyond_record},
        {"name not terminated inside the record", nameBytes, 0, F::name_unterminated},
        {"merge rules cut short", Finish(shortRules), 0, F::variable_part_truncated},
        {"transform cut short", Finish(shortTraf), 0, F::variable_part_truncated},
        {"string index cut short", Finish(shortIndex), 0, F::variable_part_truncated},
    };
    for (const Case* c = cases; c != std::end(cases); ++c) {
        const std::vector<uint8_t>& b = c->bytes;
        // A limit of 43 for the 44-byte record tests the caller's bound rather than the size word.
        // The empty case still gets a one-byte block, so its pointer is not null and the result is
        // kMatFail, not kMatInvalidArg.
        size_t avail = c->avail ? c->avail : b.size();
        // Copy into an exact-size heap block so that ASan sees any read past it.
        std::unique_ptr<uint8_t[]> block(new uint8_t[avail ? avail : 1]);
        if (!b.empty())
            std::memcpy(block.get(), b.data(), std::min(avail, b.size()));
        // The junk pointer proves that a failed decode sets the output to null instead of leaving
        // it alone.
        MaterialDescStruct_TYP* out = reinterpret_cast<MaterialDescStruct_TYP*>(1);
        EXPECT_EQ(DecodeMaterialDesc(block.get(), uint32_t(avail), &out), kMatFail) << c->what;
        EXPECT_EQ(out, nullptr) << c->what;
        RecordFault fault = F::none;
        EXPECT_EQ(DecodeMaterialRecord({block.get(), avail}, {}, &out, nullptr, &fault), kMatFail) << c->what;
        EXPECT_EQ(fault, c->fault) << c->what << ": " << RecordFaultName(fault);
    }
    MaterialDescStruct_TYP* out = nullptr;
    // Bad arguments have their own status, apart from the kMatFail that bad bytes give.
    EXPECT_EQ(DecodeMaterialDesc(nullptr, 10, &out), kMatInvalidArg);
    EXPECT_EQ(DecodeMaterialDesc("x", 1, nullptr), kMatInvalidArg);
}

TEST(MaterialRecord, FreeAndCloneOwnTheirStrings) {
    // A null argument is an error, but a pointer to a null description is fine, so callers can
    // free without checking first.
    EXPECT_EQ(FreeMaterialDesc(nullptr), kMatInvalidArg);
    MaterialDescStruct_TYP* none = nullptr;
    EXPECT_EQ(FreeMaterialDesc(&none), kMatOk);
    DescPtr src = FullDesc();
    DescPtr copy(CloneMaterialDesc(*src));
    ASSERT_TRUE(copy);
    // Source and copy are both freed at the end of the test, so a name shared between them would
    // be freed twice.
    EXPECT_NE(+copy->name, +src->name);
    ExpectSameDesc(*copy, *src);
}
