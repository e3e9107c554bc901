#pragma once
// Test-only geometry container writer (ZTGY, ZTGX, ZTGE).

#include "tests/support/geometry_writer/bit_writer.h"

#include <cstdint>
#include <vector>

namespace vi::geomw {

struct LightPointDesc {
    float position[3];
    float color[4];
};

struct ContainerDesc {
    char magic[5] = "ZTGE";
    std::vector<Bytes> parts;                 // mesh streams
    uint8_t flag_bytes[4] = {0, 0, 0, 0};     // ZTGY / ZTGX
    float model_value = 0.0f;                 // ZTGY / ZTGX
    uint8_t flag_byte = 0;                    // ZTGY
    float crease_angle = 0.0f;                // ZTGY
    std::vector<LightPointDesc> light_points; // ZTGY
    int64_t part_count = -1;                  // -1: the number of parts
    int64_t total_size = -1;                  // -1: the container's size
};

Bytes WriteContainer(const ContainerDesc& desc);

} // namespace vi::geomw
