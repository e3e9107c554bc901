#pragma once
// Writes one fuzz seed file, optionally led by the byte that picks the fuzzer's reader; a file that cannot be
// opened is skipped.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzz_seeds {

inline void SaveSeed(const std::string& path, const std::vector<uint8_t>& bytes, int kind = -1) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (kind >= 0)
        std::fputc(kind, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace fuzz_seeds
