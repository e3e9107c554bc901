// Fuzz target for the stored background description: the description's 140 bytes (zero-padded when
// shorter), then texture 0's image width and height (16 bits each) and the view direction and window size
// (five floats). The description is decoded as the view window decodes it, its mode mapped and its texture
// count capped, and its geometry and backdrop transform are built.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/frame/background/background_desc.h"
#include "engine/frame/background/background_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t stored[ZTX::kBackgroundDescStoredSize + 24] = {};
    std::memcpy(stored, data, size < sizeof stored ? size : sizeof stored);
    ZTX::BackgroundDescStruct_TYP desc;
    ZTX::DecodeBackgroundDesc(stored, &desc);
    const uint8_t* tail = stored + ZTX::kBackgroundDescStoredSize;
    const uint32_t width = uint32_t(tail[0]) | uint32_t(tail[1]) << 8;
    const uint32_t height = uint32_t(tail[2]) | uint32_t(tail[3]) << 8;
    float view[5];
    std::memcpy(view, tail + 4, sizeof view);

    const uint32_t storedMode = desc.mode, stated = desc.textureCount;
    desc.mode = ZTX::MappedBackgroundMode(desc.mode);
    desc.textureCount = ZTX::CappedTextureCount(desc.mode, desc.textureCount);
    if (ZTX::ShownBackgroundTextureCount(storedMode, stated) > desc.textureCount)
        __builtin_trap(); // never more textures loaded than the background keeps

    const ZTX::BackgroundGeometry geometry = ZTX::BuildBackgroundGeometry(desc, width, height);
    for (const ZTX::BackgroundPiece& piece : geometry.pieces) {
        const size_t vertices = piece.positions.size() / 3;
        if (piece.positions.size() % 3 != 0 || piece.uv.size() != 2 * vertices)
            __builtin_trap(); // a coordinate pair for every position
        for (uint32_t index : piece.indices)
            if (index >= vertices)
                __builtin_trap(); // every face corner names a vertex of its piece
    }
    float matrix[16];
    uint32_t address = 0;
    ZTX::BackdropPanTransform(desc, view, view[3], view[4], width, height, matrix, &address);
    return 0;
}
