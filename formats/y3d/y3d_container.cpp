#include "formats/y3d/y3d_container.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "formats/common/ordered_work.h"
#include "formats/y3d/blob_storage.h"
#include "formats/y3d/y3d_checksums.h"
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

// Raw bytes a compressed block claims beyond the expansion ratio over its stored bytes.
static size_t OverRatio(size_t stored_size, uint32_t raw_size) {
    size_t ratio_bound = 0;
    if (!fmt::checked_mul(stored_size, limits::kMaxExpansionRatio, ratio_bound))
        ratio_bound = SIZE_MAX;
    return raw_size > ratio_bound ? raw_size - ratio_bound : 0;
}

// Expands a compressed block. What a raw size claims beyond the expansion ratio draws on the read's allowance
// for such blocks; false (block unchanged) when that or the per-block bound is exceeded.
static bool ExpandBlock(BlobStorageData& block, Y3DBlockInfo& info, detail::WalkContext& ctx) {
    const size_t beyond = OverRatio(block.size(), info.raw_size);
    if (beyond > ctx.over_ratio_budget)
        return false;
    if (!block.ExpandBzip2(info.raw_size, &info.bz_result))
        return false;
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

namespace {

struct BlockHeader {
    uint32_t type = 0, raw_size = 0, stored_size = 0, check_value = 0;
};

// Reads a block header (20 bytes, the caller has checked they are there).
BlockHeader ReadBlockHeader(fmt::ByteReader& file) {
    BlockHeader h;
    uint32_t reserved = 0;
    file.u32(reserved);
    file.u32(h.type);
    file.u32(h.raw_size);
    file.u32(h.stored_size);
    file.u32(h.check_value);
    return h;
}

bool IsContentBlock(uint32_t type) {
    return type == kBlockBzip2 || type == kBlockPlain;
}

// The content blocks the block loop reaches: every block up to the first that ends the reading (a header
// that does not fit, another type, stored bytes beyond the data), and the most bytes one of them holds once
// taken (expanded or as stored).
struct ContentList {
    std::vector<size_t> offsets;
    size_t largest = 0;
};
ContentList ContentBlocks(fmt::ByteReader file) {
    ContentList list;
    while (file.remaining() >= kBlockHeaderSize) {
        const size_t at = file.pos();
        const BlockHeader h = ReadBlockHeader(file);
        if (!IsContentBlock(h.type) || !file.skip(h.stored_size))
            break;
        list.offsets.push_back(at);
        const size_t held =
            h.type == kBlockBzip2 ? std::min<size_t>(h.raw_size, limits::kMaxExpandedBlock) : h.stored_size;
        list.largest = std::max(list.largest, held);
    }
    return list;
}

// A content block made ready for the walk, away from the walk: its check value computed and, when that
// matches, its content taken (a compressed block expanded unless its raw size draws on the read's allowance,
// which only the walk, in file order, can grant).
struct PreparedBlock {
    uint32_t computed_crc = 0;
    BlobStorageData stream; // the content; the stored bytes while an expansion is left to the walk
    bool expansion_tried = false;
    bool expanded = false;
    int bz_result = 0;
};

PreparedBlock PrepareBlock(std::span<const uint8_t> data, size_t at) {
    fmt::ByteReader file(data.data(), data.size());
    file.seek(at);
    const BlockHeader h = ReadBlockHeader(file);
    std::span<const uint8_t> stored;
    file.view(h.stored_size, stored); // within the data: ContentBlocks checked it
    PreparedBlock p;
    p.computed_crc = Crc32(stored.data(), stored.size());
    if (p.computed_crc != h.check_value)
        return p;
    if (h.type == kBlockBzip2 && OverRatio(stored.size(), h.raw_size) == 0) {
        p.expansion_tried = true;
        p.expanded = p.stream.ExpandBzip2From(stored, h.raw_size, &p.bz_result);
    } else if (!stored.empty()) {
        p.stream.Append(stored.data(), stored.size());
    }
    return p;
}

} // namespace

// The block loop over the file, positioned after the header. The content blocks are checked and expanded on
// up to `threads` threads and walked here, one after the other in file order.
static void WalkBlocks(fmt::ByteReader& file, detail::WalkContext& ctx, unsigned threads) {
    Y3DReadReport* report = ctx.report;
    const std::span<const uint8_t> data(file.data(), file.size());
    const ContentList content = ContentBlocks(file);
    // Blocks in flight hold their contents at once: as many threads as the bound on that allows.
    const size_t fit = limits::kMaxBytesInFlight / std::max<size_t>(content.largest, 1);
    threads = std::min<unsigned>(fmt::ThreadsFor(content.offsets.size(), threads),
                                 unsigned(std::clamp<size_t>(fit, 1, 1024)));
    fmt::OrderedWork<PreparedBlock> work(content.offsets.size(), threads,
                                         [&](size_t i) { return PrepareBlock(data, content.offsets[i]); });
    while (file.pos() < file.size()) {
        const size_t at = file.pos();
        ctx.block = -1;
        Y3DBlockInfo info;
        info.offset = at;
        if (file.remaining() < kBlockHeaderSize) {
            ctx.Notice(NoticeCode::block_header_truncated, at, static_cast<uint32_t>(file.remaining()));
            break;
        }
        const BlockHeader h = ReadBlockHeader(file);
        info.type = h.type;
        info.raw_size = h.raw_size;
        info.stored_size = h.stored_size;
        info.check_value = h.check_value;

        BlobStorageData block;
        if (!IsContentBlock(info.type)) {
            info.outcome = info.type == kBlockEnd ? BlockOutcome::end_block : BlockOutcome::unknown_type;
        } else if (!file.has(info.stored_size)) {
            info.outcome = BlockOutcome::stored_beyond_data;
        } else {
            PreparedBlock prepared;
            try {
                prepared = work.Take();
            } catch (const std::bad_alloc&) {
                if (info.type == kBlockBzip2)
                    file.skip(info.stored_size); // the expansion failed, after the stored bytes were taken
                throw;
            }
            file.skip(info.stored_size);
            info.computed_crc = prepared.computed_crc;
            block = std::move(prepared.stream);
            if (info.computed_crc != info.check_value) {
                info.outcome = BlockOutcome::crc_mismatch;
            } else if (info.type == kBlockBzip2) {
                info.bz_result = prepared.bz_result;
                const bool expanded =
                    prepared.expansion_tried ? prepared.expanded : ExpandBlock(block, info, ctx);
                if (!expanded)
                    info.outcome = BlockOutcome::expansion_over_limit;
            }
        }
        if (report) {
            report->blocks.push_back(std::move(info));
            ctx.block = static_cast<int>(report->blocks.size() - 1);
        }
        Y3DBlockInfo* current = report ? &report->blocks.back() : &info;
        if (current->outcome == BlockOutcome::walked) {
            current->content_size = block.size();
            block.Rewind();
            WalkChunks(block, ctx, report ? current : nullptr);
        } else if (current->outcome != BlockOutcome::crc_mismatch &&
                   current->outcome != BlockOutcome::expansion_over_limit) {
            break;
        }
    }
}

HeaderFault ReadContainer(std::span<const uint8_t> data, const Guid* const* accepted,
                          Y3DContainerState& state, Y3DReadReport* report, const ReadOptions& options) {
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
    fmt::ByteReader file(data.data(), data.size());
    file.skip(kHeaderSize);
    try {
        WalkBlocks(file, ctx, options.threads);
    } catch (const std::bad_alloc&) {
        ctx.block = -1;
        ctx.Notice(NoticeCode::out_of_memory, file.pos());
    }
    return HeaderFault::none;
}

} // namespace vi::y3d
