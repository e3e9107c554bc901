// Writes the sample object files and the fuzz seeds of the container walk.
// Usage: make_sample [--sample FILE] [--mirror FILE] [--seeds DIR] [--fixtures DIR]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/make_sample_scene.h"

namespace {

// The stream is tested once, after the write: a failed open leaves it in a failed state, so the
// write does nothing and the same check reports it. The directory in the path must exist, because
// opening a stream does not create one.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* sample = nullptr;
    const char* mirror = nullptr;
    const char* seeds = nullptr;
    const char* fixtures = nullptr;
    // Arguments are taken as option and value pairs. With "--sample a --mirror", argc is 4, so the
    // loop handles i = 1 and stops at i = 3, and the lone last option is ignored. An unknown
    // option is skipped along with its value, and a repeated one keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sample") == 0)
            sample = argv[i + 1];
        else if (std::strcmp(argv[i], "--mirror") == 0)
            mirror = argv[i + 1];
        else if (std::strcmp(argv[i], "--seeds") == 0)
            seeds = argv[i + 1];
        else if (std::strcmp(argv[i], "--fixtures") == 0)
            fixtures = argv[i + 1];
    }
    if (!sample && !mirror && !seeds && !fixtures) {
        std::fprintf(stderr,
                     "usage: make_sample [--sample FILE] [--mirror FILE] [--seeds DIR] [--fixtures DIR]\n");
        return 2;
    }
    bool ok = true;
    // WriteFile stands left of && here and below, so a file is still written after an earlier one
    // failed, while ok stays false.
    if (sample)
        ok = WriteFile(sample, vi::tools::SampleScene()) && ok;
    if (mirror)
        ok = WriteFile(mirror, vi::tools::MirrorScene()) && ok;
    if (seeds)
        for (const auto& [name, bytes] : vi::tools::FuzzSeeds())
            ok = WriteFile(std::string(seeds) + "/" + name, bytes) && ok;
    if (fixtures)
        for (const auto& [name, bytes] : vi::tools::GoldenFixtures())
            ok = WriteFile(std::string(fixtures) + "/" + name, bytes) && ok;
    return ok ? 0 : 1;
}
