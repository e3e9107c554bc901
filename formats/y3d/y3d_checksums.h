#pragma once
// Checksums of the object file: the header signature and the block check value.

#include <cstddef>
#include <cstdint>

namespace vi::y3d {

// The signature: the MD5 digest of the four bytes 00 00 00 00, computed afresh.
void ComputeSignature(uint8_t out[16]);
// Standard CRC-32 (reflected 0xEDB88320, initial 0xFFFFFFFF, final complement).
uint32_t Crc32(const uint8_t* bytes, size_t n);

} // namespace vi::y3d
