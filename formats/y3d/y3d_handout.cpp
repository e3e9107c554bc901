/*
 * Works out from plain records what the step after a read needs. Two functions scan the instance
 * lists of all parts, one to size the object vector and one to find the light set left over for
 * the scene; the other two decode raw chunk bytes. They share no state and can be called in any
 * order.
 */
#include "formats/y3d/y3d_handout.h"

#include <algorithm>

#include "formats/common/byte_reader.h"

namespace vi::y3d {

size_t ObjectVectorSize(InstanceLists parts) {
    size_t size = 1;
    // Indices past the bound are left out: 2, 70000 and 5 give 6 entries, not 70001.
    for (std::span<const Y3DInstanceData> list : parts)
        for (const Y3DInstanceData& rec : list)
            if (rec.object_index <= kMaxObjectIndex)
                size = std::max(size, size_t{rec.object_index} + 1);
    return size;
}

std::optional<size_t> UnnamedLightSet(InstanceLists parts, size_t light_set_count) {
    std::vector<bool> named(light_set_count, false);
    // Set number n marks slot n - 1. With three sets and records naming 1, 3 and 9, slots 0 and 2
    // are marked and the result is 1; the 9 is dropped because it would index past the vector.
    for (std::span<const Y3DInstanceData> list : parts)
        for (const Y3DInstanceData& rec : list)
            if (rec.light_set != 0 && rec.light_set <= light_set_count)
                named[rec.light_set - 1] = true;
    for (size_t i = 0; i < light_set_count; ++i)
        if (!named[i])
            return i;
    return std::nullopt;
}

std::vector<ReflectionRecord> ReflectionRecords(std::span<const uint8_t> chunk, uint32_t subset_count) {
    std::vector<ReflectionRecord> records;
    const size_t whole = chunk.size() / kReflectionRecordSize;
    // 100 bytes hold two whole records, so a model of five subsets gets two. This count keeps the
    // reads below inside the chunk, which is why their results are not tested.
    const size_t count = std::min<size_t>(whole, subset_count);
    records.reserve(count);
    fmt::ByteReader r(chunk);
    for (size_t k = 0; k < count; ++k) {
        ReflectionRecord rec;
        r.u32(rec.class_word);
        for (float& f : rec.plane)
            r.f32(f);
        for (float& f : rec.mirror_plane)
            r.f32(f);
        r.u8(rec.planar);
        r.u8(rec.mirror);
        records.push_back(rec);
    }
    return records;
}

std::optional<Y3DTextureData> ParseTextureChunk(std::span<const uint8_t> payload, bool flags_word) {
    fmt::ByteReader r(payload);
    Y3DTextureData tex;
    tex.kind = flags_word ? 6 : 4;
    uint32_t name_length = 0;
    std::span<const uint8_t> name_bytes;
    if ((flags_word && !r.u32(tex.flags)) || !r.u32(name_length) || !r.view(name_length, name_bytes))
        return std::nullopt;
    // The name stops at the first zero byte; bytes between it and name_length are dropped, and the
    // image still starts after the full name_length.
    auto zero = std::find(name_bytes.begin(), name_bytes.end(), uint8_t{0});
    if (zero == name_bytes.end())
        return std::nullopt;
    tex.name.assign(name_bytes.begin(), zero);
    std::span<const uint8_t> image;
    r.view(r.remaining(), image);
    tex.image.assign(image.begin(), image.end());
    return tex;
}

} // namespace vi::y3d
