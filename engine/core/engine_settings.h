#pragma once
// Start settings of the engine (64 bytes), copied into the context and handed to the device manager.

#include <cstdint>

namespace ZTX {

#pragma pack(push, 1)
struct EngineSettingsStruct_TYP {
    uint32_t multisampleType;    // D3DMULTISAMPLE_TYPE asked of each adapter, lowered until accepted
    uint8_t onePixelBackBuffers; // create with 1 x 1 back buffers, size to the window before the first draw
    uint8_t keepFpuPrecision;    // D3DCREATE_FPU_PRESERVE
    uint8_t secondDevicePerAdapter;
    uint8_t reserved[57];
};
#pragma pack(pop)
static_assert(sizeof(EngineSettingsStruct_TYP) == 64, "engine settings are 64 bytes");

// The defaults that a null settings pointer stands for.
inline EngineSettingsStruct_TYP DefaultEngineSettings() {
    EngineSettingsStruct_TYP s{};
    s.keepFpuPrecision = 1;
    return s;
}

} // namespace ZTX
