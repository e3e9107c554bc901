#pragma once
// Which subset classes count as mirrors at which reflection level. Windows-free.

#include <cstdint>

namespace ZTX {

// The class word with its low 12 bits cleared decides; levels 1 to 3, anything else admits nothing.
inline bool MirrorClassAdmitted(uint32_t classWord, int32_t level) {
    if (level < 1 || level > 3)
        return false;
    switch (classWord & ~0xFFFu) {
    case 0x80000000u:
    case 0x5000:
    case 0x11000:
    case 0x13000:
        return true;
    case 0x2000:
    case 0x3000:
    case 0x6000:
        return level >= 2;
    case 0x8000:
    case 0x9000:
    case 0xA000:
    case 0xB000:
    case 0xE000:
    case 0xF000:
        return level >= 3;
    default:
        return false;
    }
}

} // namespace ZTX
