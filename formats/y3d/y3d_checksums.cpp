/*
 * Feeds a whole buffer to a Crypto++ hash in one go and hands back the finished value.
 */
#include "formats/y3d/y3d_checksums.h"

// Must stand before md5.h, which warns without it.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/crc.h>
#include <cryptopp/md5.h>

#include "formats/common/byte_reader.h"

namespace vi::y3d {

void ComputeSignature(uint8_t out[16]) {
    const uint8_t zeros[4] = {0, 0, 0, 0};
    CryptoPP::Weak::MD5 md5;
    md5.Update(zeros, sizeof zeros);
    md5.Final(out);
}

uint32_t Crc32(const uint8_t* bytes, size_t n) {
    CryptoPP::CRC32 crc;
    if (n)
        crc.Update(bytes, n);
    uint8_t digest[4];
    crc.Final(digest);
    // Crypto++ writes the CRC digest lowest byte first.
    return fmt::ByteReader::load_le<uint32_t>(digest);
}

} // namespace vi::y3d
