// Fuzz target for the view window's chunk readers: the first byte picks the reader (viewpoints, background
// record with its texture names, viewpoint names), the rest is the chunk.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "viewer/scene_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const uint8_t> chunk(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::vector<vi::viewer::Viewpoint> viewpoints;
        vi::viewer::AppendViewpoints(chunk, viewpoints);
        break;
    }
    case 1: {
        vi::viewer::BackgroundRecord record;
        if (vi::viewer::ReadBackgroundChunk(chunk, &record) &&
            record.textureNames.size() > record.TextureCount())
            __builtin_trap(); // never more slots than the record counts
        break;
    }
    default: {
        std::vector<std::string> names;
        vi::viewer::AppendViewpointNames(chunk, names);
        break;
    }
    }
    return 0;
}
