#pragma once
// Reading an object file: the header test, then the block loop and the chunk walk into plain records.
// After an accepted header reading is tolerant: what could be read is kept, and the report says what was
// dropped and where.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/y3d/y3d_header.h"
#include "formats/y3d/y3d_records.h"

namespace vi::y3d {

inline constexpr uint32_t kBlockBzip2 = 0x10000000;
inline constexpr uint32_t kBlockPlain = 0x20000000;
inline constexpr uint32_t kBlockEnd = 0x80008000;
inline constexpr size_t kBlockHeaderSize = 20;
inline constexpr size_t kChunkHeaderSize = 8;

enum class BlockOutcome {
    walked,               // content block whose chunks were walked
    crc_mismatch,         // skipped, reading goes on
    expansion_over_limit, // raw size beyond the reader's bound: skipped, reading goes on
    end_block,            // reading ends
    unknown_type,         // reading ends
    stored_beyond_data,   // reading ends
};
const char* BlockOutcomeName(BlockOutcome outcome);

struct Y3DChunkInfo {
    size_t offset = 0; // of the chunk header within the (expanded) block
    uint32_t kind = 0;
    uint32_t size = 0;
};

struct Y3DBlockInfo {
    size_t offset = 0; // of the block header within the file
    uint32_t type = 0;
    uint32_t raw_size = 0;
    uint32_t stored_size = 0;
    uint32_t check_value = 0;
    uint32_t computed_crc = 0;
    BlockOutcome outcome = BlockOutcome::walked;
    int bz_result = 0;       // result of the bzip2 expansion (not acted upon)
    size_t content_size = 0; // bytes walked (expanded or as stored)
    std::vector<Y3DChunkInfo> chunks;
    size_t chunks_omitted = 0; // chunks walked but not listed (the list is bounded)
};

// Data that broke a bound and what the reader did about it.
enum class NoticeCode {
    block_header_truncated,     // fewer than 20 bytes left: reading ends
    chunk_header_truncated,     // fewer than 8 bytes left in the block: block ends
    chunk_payload_beyond_block, // block ends
    geometry_beyond_payload,    // the part gets no geometry
    instances_over_limit,       // records wholly beyond their payload past the bound: not appended
    part_index_over_limit,      // kind 7 record or part counter beyond the part limit: dropped
    extra_chunk_beyond_payload, // kind 7 chunk ends
    light_record_truncated,     // kind 9 chunk ends
    light_chunk_beyond_payload, // kind 9 chunk ends
    animation_part_missing,     // kind 3 index names no part, or the part has no geometry: dropped
    animation_truncated,        // kind 3 without part index: dropped
    texture_malformed,          // kind 4/6 whose name does not fit or is not terminated: dropped
    material_library_damaged,   // kind 2 whose tables the library reader cut short (value: the first fault)
    out_of_memory,              // reading ends
};
const char* NoticeCodeName(NoticeCode code);

struct Y3DNotice {
    NoticeCode code{};
    int block = -1;    // index into the report's blocks, -1 for the file level
    size_t offset = 0; // file offset (file level) or chunk offset within the block
    uint32_t value = 0;
};

struct Y3DReadReport {
    Y3DHeader header;
    HeaderFault header_fault = HeaderFault::none;
    std::vector<Y3DBlockInfo> blocks;
    std::vector<Y3DNotice> notices;
    size_t notices_omitted = 0;
};

struct ReadOptions {
    // Threads that check and expand blocks: 0 the hardware's count, 1 none beside the caller's. The result
    // is the same whatever the count.
    unsigned threads = 0;
};

// Reads the object file into state (adding to what it holds). Returns HeaderFault::none when the header was
// accepted (the read then succeeds whatever follows); otherwise nothing is stored in state.
HeaderFault ReadContainer(std::span<const uint8_t> data, const Guid* const* accepted,
                          Y3DContainerState& state, Y3DReadReport* report = nullptr,
                          const ReadOptions& options = {});

} // namespace vi::y3d
