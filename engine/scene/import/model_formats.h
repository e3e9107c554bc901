#pragma once
// Recognising the model loader's formats and splitting tagged containers into their parts (ZT3D and Q3DD
// models in formats/zt3d). Windows-free; every part lies within the bytes given.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/3ds/scene_3ds.h" // Is3DSFile
#include "formats/blob/zco_blob.h" // IsTaggedObjectContainer
#include "formats/zt3d/zt3d_parts.h"

namespace ZTX {

// More than 3 bytes beginning with "xof ".
bool IsXFile(const void* bytes, uint32_t size);
// 3D Studio files: Is3DSFile of the 3D Studio reader (more than 5 bytes, first u16 0x4D4D or 0xC23D, and at
// least as many bytes as the u32 at offset 2).

// A tagged object container: at least 48 bytes, u32 0xA7B6C5D4 at 0 and 0 at 4.
struct TaggedParts {
    uint32_t word8 = 0;
    std::span<const uint8_t> textureNames; // N bytes at 48
    std::span<const uint8_t> payload;      // from 48 + N to the end
};
// False when the name list (N at offset 12) does not fit into the container.
bool ReadTaggedContainer(const void* bytes, uint32_t size, TaggedParts& out);

} // namespace ZTX
