/*
 * Converts material descriptions to and from packed little-endian records. Decoding checks the
 * version and size words first, then confines its reads to the record's own bytes: fixed header,
 * names, merge rules and up to three transform records, in that order. Encoding appends the same
 * sequence to a byte vector and fills in the size word last. The flag word ties the two directions
 * together, since its bits decide which variable parts are present, so a change to the order or
 * conditions on one side must be mirrored on the other.
 */
#include "formats/material/material_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZTX {
namespace {

using vi::fmt::ByteReader;

void put_u8(std::vector<uint8_t>& o, uint8_t v) {
    o.push_back(v);
}
void put_u16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
// Low byte first whatever the host order: 0x11223344 is appended as 44 33 22 11.
void put_u32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_f32(std::vector<uint8_t>& o, float f) {
    uint32_t v;
    // Copies the bit pattern rather than converting the value, so 1.0f becomes 0x3F800000 and NaN
    // payloads pass through.
    std::memcpy(&v, &f, 4);
    put_u32(o, v);
}
// Overwrites four bytes that must already exist at the given position; the vector does not grow
// here.
void patch_u32(std::vector<uint8_t>& o, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Element positions of the six projection values of a version-3 header in the base matrix.
constexpr int kProjectionCells[6][2] = {{2, 0}, {2, 1}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};

char* alloc_text(std::span<const uint8_t> text, bool& alloc_failed) {
    char* s = AllocDescString(reinterpret_cast<const char*>(text.data()), text.size());
    // The flag is only ever set, not cleared, so one check after all names have been read catches
    // a failure in any of them.
    if (!s)
        alloc_failed = true;
    return s;
}

// A zero-terminated string inside the reader's bytes; false when it is not terminated there.
bool read_cstring(ByteReader& r, char** out, bool& alloc_failed) {
    std::span<const uint8_t> text;
    if (!ReadZeroTerminated(r, text))
        return false;
    *out = alloc_text(text, alloc_failed);
    // Also true when the allocation failed: the bytes were well formed and the reader has moved
    // past them, and alloc_failed carries the other outcome separately.
    return true;
}

// A texture name: a 16-bit table index with flag 0x8000, else inline.
bool read_texture_name(ByteReader& r, bool indexed, const MaterialStringTable& table, char** out,
                       bool& alloc_failed) {
    if (!indexed)
        return read_cstring(r, out, alloc_failed);
    uint16_t index;
    if (!r.u16(index))
        return false;
    // A missing table, an index past its end or a string that does not end in the table leaves
    // *out as it was and still counts as success. The two index bytes have been consumed either
    // way, so the fields after them stay aligned.
    if (table.present && index < table.offsets.size()) {
        ByteReader t(table.bytes);
        std::span<const uint8_t> text;
        if (t.seek(table.offsets[index]) && ReadZeroTerminated(t, text))
            *out = alloc_text(text, alloc_failed);
    }
    return true;
}

// Exact comparison, so even a tiny deviation counts as a projection value worth storing. NaN
// equals nothing and counts too, while negative zero passes as zero.
bool is_identity_cell(const TexTrafStruct_TYP& t, int row, int col) {
    return t.matrix[row][col] == (row == col ? 1.0f : 0.0f);
}

} // namespace

bool ReadZeroTerminated(ByteReader& r, std::span<const uint8_t>& text) {
    // The search runs on a copy, which leaves the caller's position alone when no terminator is
    // found.
    ByteReader probe = r;
    std::span<const uint8_t> rest;
    probe.view(probe.remaining(), rest);
    const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
    if (nul == rest.end())
        return false;
    r.view(static_cast<size_t>(nul - rest.begin()), text);
    // Steps over the terminator, which text leaves out, so the next read starts at the following
    // field.
    r.skip(1);
    return true;
}

// Returns string literals, so the result needs no freeing; a value outside the enumeration gives
// "unknown".
const char* RecordFaultName(RecordFault fault) {
    switch (fault) {
    case RecordFault::none:
        return "none";
    case RecordFault::header_truncated:
        return "header_truncated";
    case RecordFault::unknown_version:
        return "unknown_version";
    case RecordFault::size_below_header:
        return "size_below_header";
    case RecordFault::size_beyond_data:
        return "size_beyond_data";
    case RecordFault::variable_offset_outside:
        return "variable_offset_outside";
    case RecordFault::projection_beyond_record:
        return "projection_beyond_record";
    case RecordFault::name_unterminated:
        return "name_unterminated";
    case RecordFault::variable_part_truncated:
        return "variable_part_truncated";
    case RecordFault::out_of_memory:
        return "out_of_memory";
    }
    return "unknown";
}

// Alpha sits in the top byte of the word but last in the struct. 0x80FF4000 gives r = 1.0, g =
// 64/255 (about 0.25), b = 0 and a = 128/255 (about 0.50).
ColorValueStruct_TYP ArgbToColorValue(uint32_t argb) {
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
            ((argb >> 24) & 0xFF) / 255.0f};
}

uint32_t ColorValueToArgbWord(const ColorValueStruct_TYP& c) {
    auto ch = [](float v) -> uint32_t {
        if (!(v > 0.0f)) // also NaN
            return 0;
        if (v >= 1.0f)
            return 255;
        // Rounds to nearest, halves upward: 0.5 gives 127.5 and so 128. Rounding instead of
        // truncating lets each byte value survive the trip through ArgbToColorValue and back.
        return static_cast<uint32_t>(std::lround(v * 255.0f));
    };
    return (ch(c.a) << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

bool ReadTexTrafRecord(ByteReader& r, TexTrafStruct_TYP& t) {
    ByteReader rec;
    // Takes all 55 bytes at once. The field reads below add up to exactly that (24 for the matrix,
    // 2 + 4 + 1 for addressing, border and flags, 4 + 12 + 2 + 1 for the effect, 4 + 1 for the
    // animation), so none of them needs its own check.
    if (!r.sub(kTexTrafRecordSize, rec))
        return false;
    // Fields of packed records are assigned, never bound to references.
    auto f32 = [&rec] {
        float v = 0;
        rec.f32(v);
        return v;
    };
    auto u8 = [&rec] {
        uint8_t v = 0;
        rec.u8(v);
        return v;
    };
    TexTrafStruct_TYP v;
    // The record stores only six matrix cells, the 2x2 part and the translation in row 3; the
    // other ten keep their identity values from here.
    SetDefaultTexTraf(v);
    v.matrix[0][0] = f32();
    v.matrix[0][1] = f32();
    v.matrix[1][0] = f32();
    v.matrix[1][1] = f32();
    v.matrix[3][0] = f32();
    v.matrix[3][1] = f32();
    v.addressU = u8();
    v.addressV = u8();
    uint32_t border = 0;
    rec.u32(border);
    v.borderColor = border;
    // Three booleans share one byte: 0x05 means animated and shadowPassColor 1, without point
    // magnification.
    uint8_t flags = u8();
    v.animated = flags & 1;
    v.pointMagnification = (flags >> 1) & 1;
    v.shadowPassColor = (flags >> 2) & 1;
    int32_t effect = 0;
    rec.i32(effect);
    // A negative stored index becomes 0, so -1 selects the same entry as 0.
    v.effectIndex = effect < 0 ? 0u : static_cast<uint32_t>(effect);
    for (int i = 0; i < 3; ++i)
        v.effectParams[i] = f32();
    uint16_t extra = 0;
    rec.u16(extra);
    v.effectExtraWord = extra;
    v.effectExtraByte = u8();
    v.speed = f32();
    v.pingPong = u8();
    t = v;
    return true;
}

// Appends 55 bytes in the field order ReadTexTrafRecord expects; the two must change together.
void WriteTexTrafRecord(const TexTrafStruct_TYP& t, std::vector<uint8_t>& o) {
    put_f32(o, t.matrix[0][0]);
    put_f32(o, t.matrix[0][1]);
    put_f32(o, t.matrix[1][0]);
    put_f32(o, t.matrix[1][1]);
    put_f32(o, t.matrix[3][0]);
    put_f32(o, t.matrix[3][1]);
    // The addressing modes are 32-bit in memory but one byte in the record, so only the low 8 bits
    // are kept.
    put_u8(o, static_cast<uint8_t>(t.addressU));
    put_u8(o, static_cast<uint8_t>(t.addressV));
    put_u32(o, t.borderColor);
    put_u8(o, static_cast<uint8_t>((t.animated ? 1 : 0) | (t.pointMagnification ? 2 : 0) |
                                   (t.shadowPassColor == 1 ? 4 : 0)));
    // The reader takes this field as signed, so an index above 0x7FFFFFFF is stored as 0, the
    // value the reader would turn it into anyway.
    put_u32(o, t.effectIndex > 0x7FFFFFFFu ? 0u : t.effectIndex);
    for (float p : t.effectParams)
        put_f32(o, p);
    put_u16(o, t.effectExtraWord);
    put_u8(o, t.effectExtraByte);
    put_f32(o, t.speed);
    put_u8(o, t.pingPong);
}

int32_t DecodeMaterialRecord(std::span<const uint8_t> bytes, const MaterialStringTable& table,
                             MaterialDescStruct_TYP** out, uint32_t* record_size, RecordFault* fault) {
    if (out)
        *out = nullptr;
    if (record_size)
        *record_size = 0;
    if (fault)
        *fault = RecordFault::none;
    // Null arguments leave *fault at none, so the return code is what tells this case apart. An
    // empty span over a non-null pointer gets past here and fails as header_truncated.
    if (!bytes.data() || !out)
        return kMatInvalidArg;
    auto fail = [fault](RecordFault why) {
        if (fault)
            *fault = why;
        return kMatFail;
    };

    ByteReader head(bytes);
    uint32_t version = 0, size = 0;
    if (!head.u32(version) || !head.u32(size))
        return fail(RecordFault::header_truncated);
    // Reported before the version is checked, so the size is available even for a version this
    // code cannot decode. The minimum of 8 keeps a caller that steps by it moving forward.
    if (size >= 8 && size <= bytes.size() && record_size)
        *record_size = size;
    if (version < 1 || version > 3)
        return fail(RecordFault::unknown_version);
    const size_t header = version == 1 ? kRecordHeaderV1 : version == 2 ? kRecordHeaderV2 : kRecordHeaderV3;
    // Once size covers the version's fixed header, the fixed fields below cannot run out of bytes.
    if (size < header)
        return fail(RecordFault::size_below_header);
    if (size > bytes.size())
        return fail(RecordFault::size_beyond_data);

    // Everything below reads inside the record only.
    ByteReader r(bytes.first(size));
    r.skip(8);
    uint32_t ambient, diffuse, specular, emissive, flags = 0, var_offset = 0;
    // Version 1 has no mirror field, so its records get 0.5.
    float power, reflection, bump, mirror = 0.5f;
    uint8_t projection = 0;
    float projection_values[6] = {};
    r.u32(ambient);
    r.u32(diffuse);
    r.u32(specular);
    r.u32(emissive);
    r.f32(power);
    r.f32(reflection);
    r.f32(bump);
    if (version == 1) {
        // Version 1 stores 16 flag bits, so the mirror, height-blend and reflection-vector flags,
        // which start at 0x10000, are off for it.
        uint16_t f16;
        r.u16(f16);
        flags = f16;
        var_offset = kRecordHeaderV1;
    } else {
        r.u32(flags);
        r.f32(mirror);
        var_offset = kRecordHeaderV2;
    }
    if (version == 3) {
        r.u32(var_offset);
        r.u8(projection);
        r.skip(3);
        // The offset counts from the start of the record and may equal size, which means an empty
        // variable part.
        if (var_offset < kRecordHeaderV3 || var_offset > size)
            return fail(RecordFault::variable_offset_outside);
        if (projection) {
            // The six floats take bytes 52 to 75, so a 60-byte record with the projection byte set
            // is rejected here.
            if (size < kRecordHeaderV3Projection)
                return fail(RecordFault::projection_beyond_record);
            for (float& v : projection_values)
                r.f32(v);
        }
    }
    if (!r.ok())
        return fail(RecordFault::size_below_header);

    // Allocated only after the header has passed, so the failures above have nothing to release;
    // from here on a failure must free d.
    MaterialDescStruct_TYP* d = AllocMaterialDesc();
    if (!d)
        return fail(RecordFault::out_of_memory);
    d->material.Ambient = ArgbToColorValue(ambient);
    d->material.Diffuse = ArgbToColorValue(diffuse);
    d->material.Specular = ArgbToColorValue(specular);
    d->material.Emissive = ArgbToColorValue(emissive);
    d->material.Power = power;
    d->reflectionStrength = reflection;
    d->bumpStrength = bump;
    d->mirrorReflectivity = mirror;

    d->keepColor = (flags & kMatFlagKeepColor) != 0;
    d->alphaTest = (flags & kMatFlagAlphaTest) != 0;
    d->twoSided = (flags & kMatFlagTwoSided) != 0;
    d->bumpFromBase = (flags & kMatFlagBumpFromBase) != 0;
    d->hasMergeRules = (flags & kMatFlagMergeRules) != 0;
    d->hasBaseTransform = (flags & kMatFlagBaseTransform) != 0;
    d->hasBumpTransform = (flags & kMatFlagBumpTransform) != 0;
    d->hasReflectionTransform = (flags & kMatFlagReflectionTransform) != 0;
    d->additiveReflection = (flags & kMatFlagAdditiveReflection) != 0;
    d->reflectionOnly = (flags & kRecFlagReflectionOnly) != 0;
    d->extraByte = (flags & kRecFlagExtraByte) != 0;
    d->mirror = (flags & kMatFlagMirror) != 0;
    d->heightBlend = (flags & kMatFlagHeightBlend) != 0;
    d->heightBlendVariant = (flags & kMatFlagHeightBlendVariant) != 0;
    d->reflectionVector = (flags & kMatFlagReflectionVector) != 0;

    // Variable part.
    r.seek(var_offset);
    bool alloc_failed = false;
    bool ok = true;
    RecordFault part_fault = RecordFault::none;
    const bool indexed = (flags & kRecFlagStringIndices) != 0;
    char* names[4] = {}; // the record is packed: read into locals, then assign
    // Does nothing after the first failure, so later names are not read from a wrong position and
    // the first fault is the one reported.
    auto name = [&](bool inline_only, char** slot) {
        if (!ok)
            return;
        ok = inline_only ? read_cstring(r, slot, alloc_failed)
                         : read_texture_name(r, indexed, table, slot, alloc_failed);
        if (!ok) // an inline name without terminator, or an index past the record's end
            part_fault = inline_only || !indexed ? RecordFault::name_unterminated
                                                 : RecordFault::variable_part_truncated;
    };
    // The material's own name is inline even when the texture names are table indices.
    if (flags & kRecFlagName)
        name(true, &names[0]);
    if (flags & kRecFlagBaseName)
        name(false, &names[1]);
    // With bumpFromBase set, no bump name is stored even if its flag bit is on; reading one would
    // consume the bytes of the next field. The encoder applies the same condition.
    if ((flags & kRecFlagBumpName) && !d->bumpFromBase)
        name(false, &names[2]);
    if (flags & kRecFlagReflectionName)
        name(false, &names[3]);
    // Ownership passes to d before the failure check, so FreeMaterialDesc also releases names read
    // before a later part failed.
    d->name = names[0];
    d->baseTextureName = names[1];
    d->bumpTextureName = names[2];
    d->reflectionTextureName = names[3];
    if (ok && d->hasMergeRules) {
        uint8_t field[kMergeRuleFieldSize];
        ok = r.bytes(field, sizeof field);
        // The field is 24 bytes in all versions, but version 1 uses 17 of them and later ones 21.
        // The rest is read past, and rules without a stored value stay zero.
        int used = version == 1 ? 17 : kMergeRuleCount;
        // Rules are signed bytes: 0xFF becomes -1.
        for (int i = 0; ok && i < used; ++i)
            d->mergeRules[i] = static_cast<int8_t>(field[i]);
    }
    if (ok && d->hasBaseTransform)
        ok = ReadTexTrafRecord(r, d->baseTransform);
    // hasBumpTransform can stay set without a stored transform when bumpFromBase is on;
    // bumpTransform then keeps its defaults.
    if (ok && d->hasBumpTransform && !d->bumpFromBase)
        ok = ReadTexTrafRecord(r, d->bumpTransform);
    if (ok && d->hasReflectionTransform)
        ok = ReadTexTrafRecord(r, d->reflectionTransform);
    if (!ok || alloc_failed) {
        FreeMaterialDesc(&d);
        // Running out of memory takes precedence over a format fault, and a name fault over the
        // general truncation code.
        return fail(alloc_failed                      ? RecordFault::out_of_memory
                    : part_fault != RecordFault::none ? part_fault
                                                      : RecordFault::variable_part_truncated);
    }
    // Must come after the transforms are read, because ReadTexTrafRecord replaces the whole struct
    // and would reset these cells to identity.
    if (projection)
        for (int i = 0; i < 6; ++i)
            d->baseTransform.matrix[kProjectionCells[i][0]][kProjectionCells[i][1]] = projection_values[i];

    *out = d;
    if (record_size)
        *record_size = size;
    return kMatOk;
}

int32_t DecodeMaterialDesc(const void* bytes, uint32_t size, MaterialDescStruct_TYP** out) {
    if (out)
        *out = nullptr;
    if (!bytes || !out)
        return kMatInvalidArg;
    // The default table has present false, so texture names stored as indices are skipped and stay
    // null. The fault is not requested, so callers see only the result code.
    return DecodeMaterialRecord({static_cast<const uint8_t*>(bytes), size}, MaterialStringTable{}, out,
                                nullptr);
}

bool EncodeMaterialRecord(const MaterialDescStruct_TYP& d, uint32_t version, std::vector<std::string>* table,
                          std::vector<uint8_t>& o) {
    if (version < 1 || version > 3)
        return false;
    const bool bumpFromBase = d.bumpFromBase != 0;
    uint32_t flags = 0;
    auto flag = [&](bool on, uint32_t bit) {
        if (on)
            flags |= bit;
    };
    flag(d.keepColor, kMatFlagKeepColor);
    flag(d.alphaTest, kMatFlagAlphaTest);
    flag(d.twoSided, kMatFlagTwoSided);
    flag(bumpFromBase, kMatFlagBumpFromBase);
    flag(d.hasMergeRules, kMatFlagMergeRules);
    flag(d.hasBaseTransform, kMatFlagBaseTransform);
    flag(d.hasBumpTransform, kMatFlagBumpTransform);
    flag(d.hasReflectionTransform, kMatFlagReflectionTransform);
    flag(d.additiveReflection, kMatFlagAdditiveReflection);
    flag(d.reflectionOnly, kRecFlagReflectionOnly);
    flag(d.extraByte, kRecFlagExtraByte);
    flag(d.name != nullptr, kRecFlagName);
    flag(d.baseTextureName != nullptr, kRecFlagBaseName);
    // Set under the same condition that writes the name below, so the bit and the bytes agree.
    flag(d.bumpTextureName != nullptr && !bumpFromBase, kRecFlagBumpName);
    flag(d.reflectionTextureName != nullptr, kRecFlagReflectionName);
    // Depends only on whether a table was passed, not on whether the material has texture names.
    flag(table != nullptr, kRecFlagStringIndices);
    // These bits lie above 0xFFFF and do not fit version 1's 16-bit flag word.
    if (version >= 2) {
        flag(d.mirror, kMatFlagMirror);
        flag(d.heightBlend, kMatFlagHeightBlend);
        flag(d.heightBlendVariant, kMatFlagHeightBlendVariant);
        flag(d.reflectionVector, kMatFlagReflectionVector);
    }
    // One cell that differs from identity is enough to store all six; if none does, a version 3
    // record omits them and is 24 bytes shorter.
    bool projection = false;
    for (const auto& cell : kProjectionCells)
        projection = projection || !is_identity_cell(d.baseTransform, cell[0], cell[1]);

    // The vector may already hold earlier records, so positions within this one are counted from
    // here.
    const size_t start = o.size();
    put_u32(o, version);
    put_u32(o, 0); // size, patched below
    put_u32(o, ColorValueToArgbWord(d.material.Ambient));
    put_u32(o, ColorValueToArgbWord(d.material.Diffuse));
    put_u32(o, ColorValueToArgbWord(d.material.Specular));
    put_u32(o, ColorValueToArgbWord(d.material.Emissive));
    put_f32(o, d.material.Power);
    put_f32(o, d.reflectionStrength);
    put_f32(o, d.bumpStrength);
    if (version == 1) {
        put_u16(o, static_cast<uint16_t>(flags));
    } else {
        put_u32(o, flags);
        put_f32(o, d.mirrorReflectivity);
    }
    if (version == 3) {
        // The variable part follows the header directly: at 76 with projection values, at 52
        // without.
        put_u32(o, static_cast<uint32_t>(projection ? kRecordHeaderV3Projection : kRecordHeaderV3));
        put_u8(o, projection ? 1 : 0);
        // Three zero bytes that the decoder skips; they bring the header to 52 bytes.
        put_u8(o, 0);
        put_u16(o, 0);
        if (projection)
            for (const auto& cell : kProjectionCells)
                put_f32(o, d.baseTransform.matrix[cell[0]][cell[1]]);
    }

    auto put_string = [&](const char* s) { o.insert(o.end(), s, s + std::strlen(s) + 1); };
    auto put_name = [&](const char* s) {
        if (!table) {
            put_string(s);
            return true;
        }
        // Compares text, so a name shared by several materials is stored once. With a table of "a"
        // and "b", writing "b" stores 1, while "c" is appended and stores 2.
        size_t i = 0;
        while (i < table->size() && (*table)[i] != s)
            ++i;
        if (i == table->size()) {
            // Index 0xFFFF is still usable, so the table can hold 65536 strings; only a new name
            // beyond that fails.
            if (i > 0xFFFF)
                return false;
            table->emplace_back(s);
        }
        put_u16(o, static_cast<uint16_t>(i));
        return true;
    };
    if (d.name)
        put_string(d.name);
    if (d.baseTextureName && !put_name(d.baseTextureName))
        return false;
    if (d.bumpTextureName && !bumpFromBase && !put_name(d.bumpTextureName))
        return false;
    if (d.reflectionTextureName && !put_name(d.reflectionTextureName))
        return false;
    if (d.hasMergeRules) {
        // Zero-filled, so the bytes after the last used rule are written as zeros.
        uint8_t field[kMergeRuleFieldSize] = {};
        int used = version == 1 ? 17 : kMergeRuleCount;
        for (int i = 0; i < used; ++i)
            field[i] = static_cast<uint8_t>(static_cast<int8_t>(d.mergeRules[i]));
        o.insert(o.end(), field, field + sizeof field);
    }
    if (d.hasBaseTransform)
        WriteTexTrafRecord(d.baseTransform, o);
    if (d.hasBumpTransform && !bumpFromBase)
        WriteTexTrafRecord(d.bumpTransform, o);
    if (d.hasReflectionTransform)
        WriteTexTrafRecord(d.reflectionTransform, o);
    // The size covers the whole record including its first 8 bytes. A record that starts at 100
    // and ends at 152 gets 52, written at position 104.
    patch_u32(o, start + 4, static_cast<uint32_t>(o.size() - start));
    return true;
}

} // namespace ZTX
