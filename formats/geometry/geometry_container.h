#pragma once
// Geometry containers (ZTGY, ZTGX, ZTGE): header, light points and the sequence of mesh streams.

#include "formats/geometry/geometry_records.h"

#include <cstddef>
#include <cstdint>

namespace vi::geometry {

constexpr uint32_t kMagicZTGY = 0x5947545Au; // "ZTGY"
constexpr uint32_t kMagicZTGX = 0x5847545Au; // "ZTGX"
constexpr uint32_t kMagicZTGE = 0x4547545Au; // "ZTGE"

// Reads a container into out (cleared first). kGeomInvalidArg for null bytes; kGeomFail for a size below 12,
// another magic, a total size larger than size, or a header that runs past the data. A part that fails ends
// the part loop without failing the container: out keeps the parts before it.
int32_t ReadGeometryContainer(uint32_t max_version, const uint8_t* bytes, size_t size,
                              GeometryContainer& out);

} // namespace vi::geometry
