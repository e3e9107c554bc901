/*
 * Turns a model's raw chunk bytes into viewpoints, names, a background record and standard lights.
 * AppendModelViewpoints runs the two append functions over one model's chunks and keeps names and
 * viewpoints aligned by index. ReadBackgroundChunk picks one of two layouts, then has the name
 * text split into one entry per texture slot.
 */
#include "viewer/scene_chunks.h"

#include <algorithm>
#include <cstring>

#include "formats/common/byte_reader.h"
#include "formats/common/model_chunk_ids.h"

namespace vi::viewer {

size_t AppendViewpoints(std::span<const uint8_t> chunk, std::vector<Viewpoint>& out) {
    // A tail shorter than a record is ignored: 70 bytes give 2 records.
    const size_t n = chunk.size() / 32;
    vi::fmt::ByteReader r(chunk);
    for (size_t i = 0; i < n; ++i) {
        Viewpoint vp{};
        for (float& f : vp.target)
            r.f32(f);
        for (float& f : vp.eye)
            r.f32(f);
        r.f32(vp.viewValue);
        r.skip(4);
        if (!r.ok())
            return i;
        out.push_back(vp);
    }
    return n;
}

void AppendViewpointNames(std::span<const uint8_t> chunk, std::vector<std::string>& out, size_t limit) {
    size_t p = 0;
    // The size test leaves at least one byte after the two unread ones, so begin never passes the
    // chunk's end.
    for (size_t taken = 0; taken < limit && p + 2 < chunk.size(); ++taken) {
        const auto begin = chunk.begin() + static_cast<std::ptrdiff_t>(p + 2);
        const auto marker = std::find(begin, chunk.end(), uint8_t{0x01});
        // An entry without its 0x01 is dropped; the names before it stay.
        if (marker == chunk.end())
            return;
        // A zero byte ahead of the marker ends the name early; without one the search stops at the
        // marker.
        const auto end = std::find(begin, marker, uint8_t{0x00});
        out.emplace_back(begin, end);
        p = static_cast<size_t>(marker - chunk.begin()) + 1;
        if (p < chunk.size() && chunk[p] == 0x00)
            ++p;
    }
}

void AppendModelViewpoints(std::span<const ModelChunkBytes> chunks, std::vector<Viewpoint>& viewpoints,
                           std::vector<std::string>& names) {
    // Levels the lists first, so that this model's first name lands at the index of its first
    // viewpoint.
    names.resize(viewpoints.size());
    const size_t first = viewpoints.size();
    for (const ModelChunkBytes& c : chunks)
        if (c.id == vi::fmt::kChunkViewpoints)
            AppendViewpoints(c.bytes, viewpoints);
    // Names past the model's own viewpoints are dropped, so they are not even made.
    const size_t ownCount = viewpoints.size() - first;
    // Names wait for a second pass because their limit is known only after all viewpoint chunks
    // are read, whatever the chunk order. Three viewpoints with one name give that name and two
    // empty ones.
    std::vector<std::string> own;
    for (const ModelChunkBytes& c : chunks)
        if (c.id == vi::fmt::kChunkViewpointNames && own.size() < ownCount)
            AppendViewpointNames(c.bytes, own, ownCount - own.size());
    own.resize(ownCount);
    for (std::string& n : own)
        names.push_back(std::move(n));
}

uint32_t BackgroundRecord::Mode() const {
    uint32_t v;
    std::memcpy(&v, desc.data(), 4);
    return v;
}

uint32_t BackgroundRecord::TextureCount() const {
    uint32_t v;
    std::memcpy(&v, desc.data() + 68, 4);
    return v;
}

std::vector<std::string> SplitBackgroundTextureNames(const std::string& text, uint32_t count) {
    std::vector<std::string> names;
    // A name's own first character is never taken as its end, so a leading line feed stays in it.
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // at never exceeds the text's size, so the subtraction cannot wrap. "\nA\nB" with count 2
        // gives "\nA" and "B"; further slots would get empty names.
        const size_t lf = text.size() - at > 1 ? text.find('\n', at + 1) : std::string::npos;
        if (lf != std::string::npos) {
            names.push_back(text.substr(at, lf - at));
            at = lf + 1;
        } else {
            names.push_back(text.substr(at));
            at = text.size();
        }
    }
    return names;
}

bool ReadBackgroundChunk(std::span<const uint8_t> chunk, BackgroundRecord* out) {
    static constexpr uint8_t kMarker[4] = {'Z', 'X', 'B', 'G'};
    // Filled aside, so a refused chunk leaves out untouched.
    BackgroundRecord rec;
    std::span<const uint8_t> names;
    if (chunk.size() >= 148 && std::memcmp(chunk.data(), kMarker, 4) == 0) {
        std::memcpy(rec.desc.data(), chunk.data() + 8, 140);
        names = chunk.subspan(148);
    } else {
        if (chunk.size() < 136)
            return false;
        // The older description lacks the last field, which stays zero.
        std::memcpy(rec.desc.data(), chunk.data(), 136);
        names = chunk.subspan(136);
    }
    const uint32_t count = rec.TextureCount();
    // Without textures the name bytes are not looked at and need no terminator.
    if (count != 0) {
        const auto nul = std::find(names.begin(), names.end(), uint8_t{0});
        if (nul == names.end())
            return false;
        const std::string text(names.begin(), nul);
        // Slots beyond the names stay empty; a huge stored count keeps only the named ones.
        uint32_t slots = count;
        // A count of 64 stays 64 even with three names, while 1000 with three names becomes 3.
        if (slots > kMaxUnnamedBackgroundSlots) {
            const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
            slots = static_cast<uint32_t>(std::min<size_t>(slots, lines));
        }
        slots = std::min(slots, kMaxBackgroundSlots);
        // The reduced count goes back into the description, so TextureCount() matches the size of
        // textureNames.
        if (slots != count)
            std::memcpy(rec.desc.data() + 68, &slots, 4);
        rec.textureNames = SplitBackgroundTextureNames(text, slots);
    }
    *out = std::move(rec);
    return true;
}

StandardLights StandardLightsFromFlags(const unsigned long* flags, unsigned long count) {
    if (!flags || count < 3 || flags[1] == 0)
        return {};
    return {static_cast<uint32_t>(flags[2]), 6};
}

} // namespace vi::viewer
