// Writes animation seeds that once multiplied the builders' or the posing's work into the folder given, each
// led by the byte that picks the reader (0 ZTAN, 1 blob chunk 20): tracks that all name one key array, and
// a long parent chain with clips.
#include <string>

#include "fuzz/seed_file.h"
#include "tests/support/anim_writer/anim_hostile.h"

namespace aw = anim_writer;

static void Save(const std::string& dir, const char* name, uint8_t kind, const aw::Bytes& b) {
    fuzz_seeds::SaveSeed(dir + "/" + name, b, kind);
}

int main(int argc, char** argv) {
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    Save(dir, "blob_shared_keys", 1, aw::BlobOfSharedKeys(400, 30'000));
    Save(dir, "ztan_long_chain", 0, aw::ZtanParentChain(5'000, 2));
    return 0;
}
