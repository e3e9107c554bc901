#pragma once
// ZT3D and Q3DD models of the model loader: a 20-byte header and the parts it bundles. Windows-free; every
// part lies within the bytes given.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

} // namespace ZTX
