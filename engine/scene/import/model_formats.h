#pragma once
// Recognising the model loader's formats and splitting the small ones (ZT3D, Q3DD, tagged containers) into
// their parts. Windows-free; every part lies within the bytes given.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/3ds/scene_3ds.h" // Is3DSFile
#include "formats/blob/zco_blob.h" // IsTaggedObjectContainer

namespace ZTX {

// A ZT3D model: animation chunk, material library and geometry container, each possibly empty.
struct Zt3dParts {
    std::span<const uint8_t> animation, materials, geometry;
};
// False for fewer than 20 bytes, another magic, or parts that run past the end.
bool IsZT3DModel(const void* bytes, uint32_t size);
bool ReadZT3D(const void* bytes, uint32_t size, Zt3dParts& out);

// A Q3DD model: geometry container, material names in list order and a trailing animation chunk.
struct Q3ddParts {
    std::span<const uint8_t> geometry;
    std::vector<std::string> materialNames;
    std::span<const uint8_t> animation; // empty when fewer than 28 bytes follow the names
};
bool IsQ3DDModel(const void* bytes, uint32_t size);
// The names are read as if the list's last two bytes were zero; the input is not written.
bool ReadQ3DD(const void* bytes, uint32_t size, Q3ddParts& out);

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
