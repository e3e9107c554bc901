/*
 * Checks the header, then walks the file as a run of blocks, each holding a run of chunks, and
 * passes the chunks to HandleChunk, which fills the caller's state. Plain and bzip2 blocks are cut
 * out of the file, compared with their CRC and expanded if compressed before their chunks are
 * read. Damage inside a block ends that block's walk and not the whole read. The context carries
 * the state, the optional report and the budgets shared by all blocks, and its block and chunk
 * offset must be set before a notice is raised.
 */
#include "formats/y3d/y3d_container.h"

#include <cstdint>
#include <new>

#include "formats/y3d/blob_storage.h"
#include "formats/y3d/y3d_walk.h"

namespace vi::y3d {

namespace {
// Beyond these caps entries are counted as omitted, so a file of countless tiny chunks cannot
// swell the report.
constexpr size_t kMaxListedChunks = 4096; // per block, in the report
constexpr size_t kMaxNotices = 4096;
} // namespace

const char* BlockOutcomeName(BlockOutcome outcome) {
    switch (outcome) {
    case BlockOutcome::walked:
        return "walked";
    case BlockOutcome::crc_mismatch:
        return "crc_mismatch";
    case BlockOutcome::expansion_over_limit:
        return "expansion_over_limit";
    case BlockOutcome::end_block:
        return "end_block";
    case BlockOutcome::unknown_type:
        return "unknown_type";
    case BlockOutcome::stored_beyond_data:
        return "stored_beyond_data";
    }
    return "unknown";
}

const char* NoticeCodeName(NoticeCode code) {
    switch (code) {
    case NoticeCode::block_header_truncated:
        return "block_header_truncated";
    case NoticeCode::chunk_header_truncated:
        return "chunk_header_truncated";
    case NoticeCode::chunk_payload_beyond_block:
        return "chunk_payload_beyond_block";
    case NoticeCode::geometry_beyond_payload:
        return "geometry_beyond_payload";
    case NoticeCode::instances_over_limit:
        return "instances_over_limit";
    case NoticeCode::part_index_over_limit:
        return "part_index_over_limit";
    case NoticeCode::extra_chunk_beyond_payload:
        return "extra_chunk_beyond_payload";
    case NoticeCode::light_record_truncated:
        return "light_record_truncated";
    case NoticeCode::light_chunk_beyond_payload:
        return "light_chunk_beyond_payload";
    case NoticeCode::animation_part_missing:
        return "animation_part_missing";
    case NoticeCode::animation_truncated:
        return "animation_truncated";
    case NoticeCode::texture_malformed:
        return "texture_malformed";
    case NoticeCode::material_library_damaged:
        return "material_library_damaged";
    case NoticeCode::out_of_memory:
        return "out_of_memory";
    }
    return "unknown";
}

void detail::WalkContext::Notice(NoticeCode code, size_t offset, uint32_t value) {
    if (!report)
        return;
    if (report->notices.size() >= kMaxNotices) {
        ++report->notices_omitted;
        return;
    }
    // The out-of-memory handler of ReadContainer also reports through here, so a failed allocation
    // must not escape; the notice is counted as omitted instead.
    try {
        report->notices.push_back({code, block, offset, value});
    } catch (const std::bad_alloc&) {
        ++report->notices_omitted;
    }
}

// Must agree with the switch in HandleChunk: a kind added there is never reached until it is
// accepted here too.
static bool HasHandler(uint32_t kind) {
    return kind >= 1 && kind <= 11 && kind != 10;
}

// Expands a compressed block. What a raw size claims beyond the expansion ratio draws on the read's allowance
// for such blocks; false (block unchanged) when that or the per-block bound is exceeded.
static bool ExpandBlock(BlobStorageData& block, Y3DBlockInfo& info, detail::WalkContext& ctx) {
    size_t ratio_bound = 0;
    if (!fmt::checked_mul(block.size(), limits::kMaxExpansionRatio, ratio_bound))
        ratio_bound = SIZE_MAX;
    // If the ratio were 100, 50 stored bytes would cover 5000 raw bytes, and a raw size of 6000
    // would draw 1000 from the budget.
    const size_t beyond = info.raw_size > ratio_bound ? info.raw_size - ratio_bound : 0;
    if (beyond > ctx.over_ratio_budget)
        return false;
    if (!block.ExpandBzip2(info.raw_size, &info.bz_result))
        return false;
    // Charged after success, so a refused block leaves the allowance to later ones. A bzip2 error
    // does not count as refusal: it shows in bz_result and the block is still walked.
    ctx.over_ratio_budget -= beyond;
    return true;
}

// Walks the chunks of one block stream.
static void WalkChunks(BlobStorageData& block, detail::WalkContext& ctx, Y3DBlockInfo* info) {
    while (block.position() < block.size()) {
        // Offsets count from the start of the block's expanded content, not from the start of the
        // file.
        const size_t at = block.position();
        ctx.chunk_offset = at;
        uint32_t kind = 0, size = 0;
        if (block.remaining() < kChunkHeaderSize || !block.ReadU32(kind) || !block.ReadU32(size)) {
            ctx.Notice(NoticeCode::chunk_header_truncated, at);
            return;
        }
        if (info) {
            if (info->chunks.size() < kMaxListedChunks)
                info->chunks.push_back({at, kind, size});
            else
                ++info->chunks_omitted;
        }
        // Still listed in the report above, but passed over without copying the payload.
        if (!HasHandler(kind)) {
            if (!block.Skip(size)) {
                ctx.Notice(NoticeCode::chunk_payload_beyond_block, at, size);
                return;
            }
            continue;
        }
        // Each handler gets a stream of its own, so one that stops early or meets bad data cannot
        // shift the start of the next chunk.
        BlobStorageData chunk;
        if (!chunk.TakeSubStream(block, size)) {
            ctx.Notice(NoticeCode::chunk_payload_beyond_block, at, size);
            return;
        }
        detail::HandleChunk(kind, chunk, ctx);
    }
}

// The block loop over the file stream, positioned after the header.
static void WalkBlocks(BlobStorageData& file, detail::WalkContext& ctx) {
    Y3DReadReport* report = ctx.report;
    while (file.position() < file.size()) {
        const size_t at = file.position();
        // Notices raised before the block is listed belong to no block.
        ctx.block = -1;
        uint32_t reserved = 0;
        Y3DBlockInfo info;
        info.offset = at;
        if (file.remaining() < kBlockHeaderSize) {
            ctx.Notice(NoticeCode::block_header_truncated, at, static_cast<uint32_t>(file.remaining()));
            break;
        }
        file.ReadU32(reserved);
        file.ReadU32(info.type);
        file.ReadU32(info.raw_size);
        file.ReadU32(info.stored_size);
        file.ReadU32(info.check_value);

        const bool content = info.type == kBlockBzip2 || info.type == kBlockPlain;
        BlobStorageData block;
        if (!content)
            info.outcome = info.type == kBlockEnd ? BlockOutcome::end_block : BlockOutcome::unknown_type;
        else if (!block.TakeSubStream(file, info.stored_size))
            info.outcome = BlockOutcome::stored_beyond_data;
        else {
            // The check value covers the stored bytes, so it has to be compared before expansion
            // replaces them.
            block.ComputeCRC32(info.computed_crc);
            if (info.computed_crc != info.check_value)
                info.outcome = BlockOutcome::crc_mismatch;
            else if (info.type == kBlockBzip2 && !ExpandBlock(block, info, ctx))
                info.outcome = BlockOutcome::expansion_over_limit;
        }
        if (report) {
            report->blocks.push_back(std::move(info));
            ctx.block = static_cast<int>(report->blocks.size() - 1);
        }
        // The info was moved into the report when there is one, so from here on it must be reached
        // through this pointer. No block is added during WalkChunks, which keeps it valid.
        Y3DBlockInfo* current = report ? &report->blocks.back() : &info;
        if (current->outcome == BlockOutcome::walked) {
            // Size after expansion, which for a plain block equals the stored size.
            current->content_size = block.size();
            block.Rewind();
            WalkChunks(block, ctx, report ? current : nullptr);
        } else if (current->outcome != BlockOutcome::crc_mismatch &&
                   current->outcome != BlockOutcome::expansion_over_limit) {
            // An end block, an unknown type or a stored size beyond the data ends the walk, as the
            // payload was not taken and the next header cannot be located. After a CRC mismatch or
            // a refused expansion the file already stands behind the payload, so the loop goes on.
            break;
        }
    }
}

// A header fault returns before state is touched. The report is optional, and when given it
// receives the header and the fault in either case.
HeaderFault ReadContainer(std::span<const uint8_t> data, const Guid* const* accepted,
                          Y3DContainerState& state, Y3DReadReport* report) {
    Y3DHeader header;
    HeaderFault fault = ProbeReadable(data, accepted, &header);
    if (report) {
        report->header = header;
        report->header_fault = fault;
    }
    if (fault != HeaderFault::none)
        return fault;

    // After the header the read succeeds: running out of memory ends it with what was read so far.
    detail::WalkContext ctx{state, report};
    // Declared outside the try block so that the handler can still ask for its position.
    BlobStorageData file;
    try {
        file.Append(data.data(), data.size());
        // Append leaves the position at the end; without this step the block loop would find
        // nothing to read.
        file.Rewind();
        file.Skip(kHeaderSize);
        WalkBlocks(file, ctx);
    } catch (const std::bad_alloc&) {
        // The offset reported below is a file position, so the notice must not be tied to the
        // block that was being walked.
        ctx.block = -1;
        ctx.Notice(NoticeCode::out_of_memory, file.position());
    }
    return HeaderFault::none;
}

} // namespace vi::y3d
