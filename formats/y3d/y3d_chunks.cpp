// Chunk handlers of the container walk. Each reads its fields one after the other from its own chunk
// stream; nothing is read beyond the payload.
#include <algorithm>
#include <string>

#include "formats/common/byte_reader.h"
#include "formats/y3d/y3d_handout.h"
#include "formats/y3d/y3d_walk.h"

namespace vi::y3d {

namespace {

using detail::WalkContext;

constexpr uint32_t kShortRecord = 72; // object index, library number, 16 floats; 76 with the light-set number

// Reads a u32 field of a record that may run past its payload: a missing field stays 0.
bool Field(BlobStorageData& s, uint32_t& v) {
    return s.ReadU32(v);
}
bool Field(BlobStorageData& s, float& v) {
    return s.ReadF32(v);
}

// Appends count instance records of 72 bytes, or 76 with the light-set word. Fields beyond the payload read
// as 0; records that lie wholly beyond it draw on the read's bound for such records.
void ReadInstances(BlobStorageData& s, uint32_t count, bool light_word, std::vector<Y3DInstanceData>& out,
                   WalkContext& ctx) {
    // With 80 bytes left and a count of 3, 72-byte records go like this: the first is complete,
    // the second gets its two index words and no floats, and the third finds the stream empty and
    // takes one from the budget.
    for (uint32_t i = 0; i < count; ++i) {
        // The budget sits in ctx and is shared by all chunks of the read. Without it a count of
        // 0xFFFFFFFF in a tiny payload would append billions of empty records.
        if (s.remaining() == 0) {
            if (ctx.missing_instance_budget == 0) {
                ctx.NoticeInChunk(NoticeCode::instances_over_limit, count - i);
                return;
            }
            --ctx.missing_instance_budget;
        }
        Y3DInstanceData rec;
        bool ok = Field(s, rec.object_index) && Field(s, rec.material_library);
        for (float& f : rec.world)
            ok = ok && Field(s, f);
        if (light_word)
            ok = ok && Field(s, rec.light_set);
        // One to three leftover bytes would keep remaining() above 0, and the records that follow
        // would then escape the budget.
        if (!ok)
            s.Skip(s.remaining()); // a partial field leaves nothing readable
        out.push_back(rec);
    }
}

// Part at the running counter for kinds 5 and 8, grown into the list; null when beyond the part limit.
Y3DPartData* PartAtCounter(WalkContext& ctx) {
    Y3DContainerState& st = ctx.state;
    // The index is the counter before the step: a counter of 4 gives part 4 and leaves 5. The
    // counter moves even when the part is refused, and stops at UINT32_MAX instead of wrapping
    // round to part 0.
    const size_t index = st.part_counter;
    if (st.part_counter != UINT32_MAX)
        ++st.part_counter;
    if (index >= limits::kMaxParts) {
        ctx.NoticeInChunk(NoticeCode::part_index_over_limit, static_cast<uint32_t>(index));
        return nullptr;
    }
    // Growing the list may move the parts, so the returned pointer holds only until the list grows
    // again. The part may already exist, since other chunk kinds add to the same list.
    if (st.parts.size() <= index)
        st.parts.resize(index + 1);
    return &st.parts[index];
}

// Payload order is mesh length, geometry, instance count, instances. The part goes to the end of
// the list and leaves part_counter alone, unlike kinds 5 and 8.
void HandleAppendedPart(BlobStorageData& s, WalkContext& ctx) {
    Y3DPartData part;
    uint32_t mesh_length = 0;
    bool geometry_ok = true;
    if (s.ReadU32(mesh_length) && !s.ReadBytes(mesh_length, part.geometry)) {
        ctx.NoticeInChunk(NoticeCode::geometry_beyond_payload, mesh_length);
        geometry_ok = false;
    }
    // A failed geometry read does not move the position, so the next word would be geometry and
    // not the count. The part is still appended, without geometry or instances, which keeps the
    // indices of later parts in step.
    if (geometry_ok) {
        uint32_t count = 0;
        s.ReadU32(count);
        ReadInstances(s, count, false, part.instances, ctx);
    }
    if (ctx.state.parts.size() >= limits::kMaxParts) {
        ctx.NoticeInChunk(NoticeCode::part_index_over_limit, static_cast<uint32_t>(ctx.state.parts.size()));
        return;
    }
    ctx.state.parts.push_back(std::move(part));
}

// Here the instances come before the geometry. For kind 8 with a count of 2 and a record size of
// 76, the three header words take 12 bytes and the records 152, so the geometry starts at byte
// 164.
void HandleCountedPart(uint32_t kind, BlobStorageData& s, WalkContext& ctx) {
    Y3DPartData* part = PartAtCounter(ctx);
    if (!part)
        return;
    uint32_t mesh_length = 0, count = 0, record_size = 0;
    s.ReadU32(mesh_length);
    s.ReadU32(count);
    if (kind == 8)
        s.ReadU32(record_size);
    // R only says whether the light-set word is present: records are 72 or 76 bytes whatever R says beyond.
    const bool light_word = kind == 8 && record_size > kShortRecord;
    // The records are added to those the part already holds; a mesh length of 0 then leaves its
    // geometry and animation as they are.
    ReadInstances(s, count, light_word, part->instances, ctx);
    if (mesh_length == 0)
        return;
    std::vector<uint8_t> geometry;
    // On failure the part keeps its earlier geometry and animation, along with the instances just
    // added.
    if (!s.ReadBytes(mesh_length, geometry)) {
        ctx.NoticeInChunk(NoticeCode::geometry_beyond_payload, mesh_length);
        return;
    }
    part->geometry = std::move(geometry);
    part->animation.clear(); // a new model carries no animation
}

void HandleMaterialLibrary(BlobStorageData& s, WalkContext& ctx) {
    Y3DMaterialLibData lib;
    s.ReadBytes(s.remaining(), lib.blob);
    ZTX::MaterialLibraryReader reader;
    // A library that does not open is stored all the same, with its raw bytes and no strings, so
    // that the libraries after it keep their numbers.
    if (reader.open(lib.blob) == ZTX::kMatOk) {
        lib.strings = reader.string_table();
        if (!reader.notices().empty())
            ctx.NoticeInChunk(NoticeCode::material_library_damaged,
                              static_cast<uint32_t>(reader.notices().front().fault));
    }
    ctx.state.material_libraries.push_back(std::move(lib));
}

void HandleAnimation(BlobStorageData& s, WalkContext& ctx) {
    uint32_t index = 0;
    if (!s.ReadU32(index)) {
        ctx.NoticeInChunk(NoticeCode::animation_truncated);
        return;
    }
    // The geometry has to be there already, so an animation chunk must follow the chunk that
    // supplies its part's mesh.
    if (index >= ctx.state.parts.size() || ctx.state.parts[index].geometry.empty()) {
        ctx.NoticeInChunk(NoticeCode::animation_part_missing, index);
        return;
    }
    s.ReadBytes(s.remaining(), ctx.state.parts[index].animation);
}

// The parser works on a view of the payload and does not move the stream, hence the explicit Skip.
// A refused texture takes no place in the list.
void HandleTexture(uint32_t kind, BlobStorageData& s, WalkContext& ctx) {
    std::optional<Y3DTextureData> tex = ParseTextureChunk(s.bytes().subspan(s.position()), kind == 6);
    s.Skip(s.remaining());
    if (!tex) {
        ctx.NoticeInChunk(NoticeCode::texture_malformed);
        return;
    }
    ctx.state.textures.push_back(std::move(*tex));
}

void HandleExtraChunks(BlobStorageData& s, WalkContext& ctx) {
    while (s.position() < s.size()) {
        // A tail too short for the three header words ends the chunk without a notice.
        if (s.remaining() < 12)
            return;
        uint32_t id = 0, length = 0, index = 0;
        s.ReadU32(id);
        s.ReadU32(length);
        s.ReadU32(index);
        Y3DExtraChunk extra;
        extra.id = id;
        if (!s.ReadBytes(length, extra.data)) {
            ctx.NoticeInChunk(NoticeCode::extra_chunk_beyond_payload, length);
            return;
        }
        // Tested after the payload was read, so the stream already stands at the next entry and
        // the loop can go on.
        if (index >= limits::kMaxParts) {
            ctx.NoticeInChunk(NoticeCode::part_index_over_limit, index);
            continue;
        }
        std::vector<Y3DPartData>& parts = ctx.state.parts;
        // An entry may name a part that no chunk has filled yet: index 5 with two parts present
        // grows the list to six.
        if (parts.size() <= index)
            parts.resize(size_t{index} + 1);
        parts[index].pending_chunks.push_back(std::move(extra));
    }
}

void HandleLightSet(BlobStorageData& s, WalkContext& ctx) {
    Y3DLightSet set;
    while (s.position() < s.size()) {
        Y3DLightLink link;
        uint32_t length = 0;
        // The size test comes first, so a short tail is left unread and the notice reports its
        // full length.
        if (s.remaining() < 8 || !s.ReadU32(link.light_slot) || !s.ReadU32(length)) {
            ctx.NoticeInChunk(NoticeCode::light_record_truncated, static_cast<uint32_t>(s.remaining()));
            break;
        }
        if (!s.ReadBytes(length, link.chunk)) {
            ctx.NoticeInChunk(NoticeCode::light_chunk_beyond_payload, length);
            break;
        }
        set.push_back(std::move(link));
    }
    // Links read before a bad record are kept, and even an empty set is stored, so later sets keep
    // their positions.
    ctx.state.light_sets.push_back(std::move(set));
}

void HandleSpecialFlags(BlobStorageData& s, WalkContext& ctx) {
    std::vector<uint32_t>& flags = ctx.state.special_flags;
    // A later chunk of this kind replaces the flags of an earlier one. Ten bytes of payload give
    // two words; the last two bytes are ignored.
    flags.clear();
    uint32_t word = 0;
    while (s.ReadU32(word))
        flags.push_back(word);
}

} // namespace

// The kinds here must match HasHandler in the container walk, which skips all others before they
// get this far.
void detail::HandleChunk(uint32_t kind, BlobStorageData& chunk, WalkContext& ctx) {
    switch (kind) {
    case 1:
        HandleAppendedPart(chunk, ctx);
        break;
    case 2:
        HandleMaterialLibrary(chunk, ctx);
        break;
    case 3:
        HandleAnimation(chunk, ctx);
        break;
    case 4:
    case 6:
        HandleTexture(kind, chunk, ctx);
        break;
    case 5:
    case 8:
        HandleCountedPart(kind, chunk, ctx);
        break;
    case 7:
        HandleExtraChunks(chunk, ctx);
        break;
    case 9:
        HandleLightSet(chunk, ctx);
        break;
    case 11:
        HandleSpecialFlags(chunk, ctx);
        break;
    default:
        break;
    }
}

} // namespace vi::y3d
