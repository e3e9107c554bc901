// Reading with several threads gives exactly the serial read: the same records, the same block report and
// the same notices, on files of many blocks including damaged ones.
#include <string>

#include <gtest/gtest.h>

#include "tests/formats/y3d/y3d_test_util.h"

namespace vi::y3d::test {
namespace {

template <class T> void Put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void PutBytes(std::string& out, const std::vector<uint8_t>& b) {
    Put(out, b.size());
    out.append(b.begin(), b.end());
}

// Every field the read produces, flattened for one comparison.
std::string Flatten(const Y3DContainerState& st, const Y3DReadReport& report) {
    std::string o;
    for (const Y3DPartData& p : st.parts) {
        PutBytes(o, p.geometry);
        PutBytes(o, p.animation);
        Put(o, p.instances.size());
        for (const Y3DInstanceData& i : p.instances)
            Put(o, i);
        for (const Y3DExtraChunk& c : p.pending_chunks) {
            Put(o, c.id);
            PutBytes(o, c.data);
        }
        o += '|';
    }
    for (const Y3DMaterialLibData& m : st.material_libraries) {
        PutBytes(o, m.blob);
        Put(o, m.strings.offset);
        Put(o, m.strings.size);
        Put(o, m.strings.count);
    }
    for (const Y3DLightSet& set : st.light_sets) {
        for (const Y3DLightLink& l : set) {
            Put(o, l.light_slot);
            PutBytes(o, l.chunk);
        }
        o += '|';
    }
    for (const Y3DTextureData& t : st.textures) {
        Put(o, t.kind);
        Put(o, t.flags);
        o += t.name;
        o += '|';
        PutBytes(o, t.image);
    }
    Put(o, st.part_counter);
    for (uint32_t f : st.special_flags)
        Put(o, f);
    Put(o, report.header_fault);
    for (const Y3DBlockInfo& b : report.blocks) {
        for (size_t v : {b.offset, size_t(b.type), size_t(b.raw_size), size_t(b.stored_size),
                         size_t(b.check_value), size_t(b.computed_crc), size_t(b.outcome),
                         size_t(b.bz_result), b.content_size, b.chunks_omitted})
            Put(o, v);
        for (const Y3DChunkInfo& c : b.chunks)
            for (size_t v : {c.offset, size_t(c.kind), size_t(c.size)})
                Put(o, v);
    }
    for (const Y3DNotice& n : report.notices)
        for (size_t v : {size_t(n.code), size_t(n.block), n.offset, size_t(n.value)})
            Put(o, v);
    Put(o, report.notices_omitted);
    return o;
}

std::string ReadWith(const Bytes& file, unsigned threads) {
    Y3DContainerState st;
    Y3DReadReport report;
    AcceptedList accepted;
    ReadContainer(file, accepted, st, &report, {threads});
    return Flatten(st, report);
}

Bytes SomeBytes(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed * 31 + i * 7 + (i >> 5));
    return b;
}

// One block's chunks, varied by i: parts of every kind, libraries, lights, textures, extras, flags, and
// chunks that break their bounds.
Bytes BlockChunks(int i) {
    const Bytes geometry = SomeBytes(200 + 37 * i, uint8_t(i));
    switch (i % 7) {
    case 0:
        return Chunks(
            {Chunk(1, PartKind1(geometry, {Placed(i, 1, 2, 3)})), Chunk(11, SpecialFlagsPayload({1, 2, 3}))});
    case 1:
        return Chunks({Chunk(5, PartKind5(geometry, {Placed(i, 0, 0, 0, 1)})),
                       Chunk(2, MaterialLibrary({0}, {MaterialRecipe{}}, {"a", "b"}))});
    case 2:
        return Chunks({Chunk(8, PartKind8(geometry, {Placed(i, 0, 1, 0, 0, 1)}, 76)),
                       Chunk(9, LightSetPayload({{0, LightChunk({})}, {2, LightChunk({}), 200}}))});
    case 3:
        return Chunks({Chunk(7, ExtraChunksPayload({{273, 0, SomeBytes(64, 3)}, {20, 3, SomeBytes(9, 4)}})),
                       Chunk(3, AnimationPayload(0, MinimalAnimation()))});
    case 4:
        return Chunks({Chunk(4, TexturePayload(std::to_string(i), SolidBmp(1, 2, 3))),
                       Chunk(1, PartKind1Counted(geometry, 3, {Placed(i, 0, 0, 0)}))});
    case 5: {
        Bytes cut = Chunk(1, PartKind1(geometry, {}));
        cut.resize(cut.size() - 5); // the payload runs past the block
        return Chunks(
            {Chunk(12, SomeBytes(10, 5)), Chunk(6, TexturePayloadFlags(1, "u", SolidBmp(4, 5, 6))), cut});
    }
    default:
        return Chunks({Chunk(10, {}), Chunk(11, {})});
    }
}

// A file of n blocks, compressed and plain in turn, with damage chosen by `damage` at block positions.
Bytes ManyBlocks(int n, const std::vector<std::pair<int, int>>& damage, const Bytes& tail = EndBlock()) {
    ByteSink s;
    s.bytes(Header());
    for (int i = 0; i < n; ++i) {
        const Bytes chunks = BlockChunks(i);
        int kind = -1;
        for (auto [at, k] : damage)
            if (at == i)
                kind = k;
        switch (kind) {
        case 0: // wrong check value
            s.bytes(Bzip2Block(chunks, {.check_value = 1234}));
            break;
        case 1: // raw size beyond what the data expands to: a zero tail
            s.bytes(Bzip2Block(chunks, {.raw_size = uint32_t(chunks.size() + 64)}));
            break;
        case 2: // raw size leaning on the floor for tiny blocks: draws on the read's allowance
            s.bytes(Bzip2Block(Chunk(11, SpecialFlagsPayload({uint32_t(i)})),
                               {.raw_size = uint32_t(limits::kExpansionFloor)}));
            break;
        case 3: // raw size over the ratio and the floor
            s.bytes(Bzip2Block(chunks, {.raw_size = uint32_t(limits::kMaxExpandedBlock) + 1}));
            break;
        case 4: // stored bytes that are no bzip2 stream, with a right check value
            s.bytes(RawBlock(kBlockBzip2, 300, SomeBytes(40, uint8_t(i))));
            break;
        default:
            s.bytes(i % 2 ? PlainBlock(chunks) : Bzip2Block(chunks));
        }
    }
    s.bytes(tail);
    return s.take();
}

TEST(Y3DParallel, ThreadedReadsGiveTheSerialRead) {
    Bytes cutHeader = EndBlock();
    cutHeader.resize(11);
    const Bytes beyond = PlainBlock(BlockChunks(0), {.stored_size = 100000});
    // The allowance for raw sizes beyond the ratio lasts for kMaxOverRatioExpansion / kExpansionFloor such
    // blocks; the later ones are skipped.
    std::vector<std::pair<int, int>> allowance;
    for (int i = 0; i < int(limits::kMaxOverRatioExpansion / limits::kExpansionFloor) + 3; ++i)
        allowance.push_back({2 * i + 1, 2});
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"one block", ManyBlocks(1, {})},
        {"sound blocks", ManyBlocks(23, {})},
        {"damaged blocks", ManyBlocks(30, {{1, 0}, {4, 1}, {6, 3}, {7, 4}, {9, 0}, {10, 2}, {20, 1}})},
        {"allowance used up", ManyBlocks(2 * int(allowance.size()) + 2, allowance)},
        {"end block in the middle", ManyBlocks(12, {}, Concat({EndBlock(), ManyBlocks(5, {})}))},
        {"unknown type", ManyBlocks(9, {{2, 0}}, RawBlock(0x30000000, 8, SomeBytes(8, 1)))},
        {"stored bytes beyond the data", ManyBlocks(9, {{3, 4}}, beyond)},
        {"cut block header", ManyBlocks(9, {{0, 0}}, cutHeader)},
        {"only damaged", ManyBlocks(6, {{0, 0}, {1, 0}, {2, 3}, {3, 0}, {4, 3}, {5, 0}})},
    };
    for (const auto& c : cases) {
        const std::string serial = ReadWith(c.file, 1);
        for (unsigned threads : {2u, 3u, 8u, 0u})
            EXPECT_EQ(ReadWith(c.file, threads), serial) << c.name << ", " << threads << " threads";
    }
}

} // namespace
} // namespace vi::y3d::test
