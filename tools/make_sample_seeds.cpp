#include "tools/make_sample_scene.h"

#include "tests/support/y3d_writer/y3d_writer.h"

namespace vi::tools {

using namespace vi::y3d::test;

namespace {
Bytes ZeroStringLibrary() {
    constexpr uint32_t kTable = (64u << 10) - 8 - 28 - 4 - 44; // the chunk fills 64 KiB
    ByteSink lib;
    lib.bytes("ZTMA", 4).u32(1).u32(0).u32(1).u32(1).u32(0xFFFFFFFF).u32(kTable).u32(0).zeros(kTable);
    lib.u32(2).u32(44).zeros(36); // one record after the table
    return lib.take();
}
} // namespace

std::vector<std::pair<std::string, Bytes>> FuzzSeeds() {
    const Bytes mesh = {'Z', 'T', 'G', 'E', 1, 0, 0, 0, 12, 0, 0, 0};
    const Bytes everyKind = Chunks({
        Chunk(1, PartKind1(mesh, {Placed(0, 1, 2, 3, 1, 0)})),
        Chunk(2, MaterialLibrary({0, 0xFFFFFFFF}, {MaterialRecipe{}}, {"a.bmp"})),
        Chunk(3, AnimationPayload(0, MinimalAnimation())),
        Chunk(4, TexturePayload("t.bmp", SolidBmp(1, 2, 3))),
        Chunk(5, PartKind5(mesh, {Placed(1, 0, 0, 0)})),
        Chunk(6, TexturePayloadFlags(1, "u.bmp", {})),
        Chunk(7, ExtraChunksPayload({{273, 0, {1, 2, 3, 4}}, {276, 1, {}}})),
        Chunk(8, PartKind8(mesh, {Placed(2, 0, 0, 0, 1, 1)}, 76)),
        Chunk(9, LightSetPayload({{0, LightChunk({})}, {1, LightChunk({})}})),
        Chunk(10, {1}),
        Chunk(11, SpecialFlagsPayload({0, 1, 0x3F})),
    });
    return {
        {"y3d_every_kind_plain.dexalo", Concat({Header(), PlainBlock(everyKind), EndBlock()})},
        {"y3d_every_kind_bzip2.dexalo", Concat({Header(), Bzip2Block(everyKind), EndBlock()})},
        {"y3d_flags_only.dexalo",
         Concat({Header(), PlainBlock(Chunk(11, SpecialFlagsPayload({0, 1, 0x3F}))), EndBlock()})},
        // Any first byte other than the signature's: the fuzz target puts a valid header in its place (and,
        // for an odd byte, sets the blocks' check values).
        {"y3d_walk_every_kind.bin", Concat({Bytes{0}, PlainBlock(everyKind), Bzip2Block(everyKind)})},
        {"y3d_walk_fixed_crc.bin",
         Concat({Bytes{1}, PlainBlock(everyKind), PlainBlock(Chunk(11, {1, 0, 0, 0}))})},
        // A library whose string count is 0xFFFFFFFF over a table of 64 KiB of zero bytes, in a compressed
        // block that the reader expands under its real bounds and under the fuzz builds' scaled ones.
        {"y3d_hostile_ztma_string_count.bin", Concat({Bytes{0}, Bzip2Block(Chunk(2, ZeroStringLibrary()))})},
        {"y3d_bad_crc_then_good.dexalo",
         Concat({Header(), PlainBlock(Chunk(11, {1, 0, 0, 0}), {.check_value = 1}),
                 Bzip2Block(Chunk(8, PartKind8(mesh, {Placed(0, 0, 0, 0)}, 100)), {.raw_size = 200})})},
    };
}

std::vector<std::pair<std::string, Bytes>> GoldenFixtures() {
    const Bytes mesh = {'Z', 'T', 'G', 'E', 0, 0, 0, 0, 12, 0, 0, 0};
    ByteSink wrapIndex;
    wrapIndex.u32(273).u32(1).u32(0xFFFFFFFF).u8(5);
    const Bytes good = Chunks({Chunk(1, PartKind1Counted(mesh, 3, {Placed(4, 1, 2, 3, 1)})),
                               Chunk(7, wrapIndex.data()), Chunk(11, SpecialFlagsPayload({0, 1, 7}))});
    Bytes cutHeader = EndBlock();
    cutHeader.resize(12);
    HeaderOptions badSignature;
    badSignature.signature[0] ^= 0x80;
    return {
        {"damaged.dexalo",
         Concat({Header(), PlainBlock(Chunk(11, SpecialFlagsPayload({9})), {.check_value = 1}),
                 Bzip2Block(good), cutHeader})},
        {"bad_signature.dexalo", Concat({Header(badSignature), PlainBlock(good), EndBlock()})},
    };
}

} // namespace vi::tools
