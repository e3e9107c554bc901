#pragma once
// Test-only writers of animation chunks: ZTAN chunks and blob chunk 20, from plain recipes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anim_writer {

using Bytes = std::vector<uint8_t>;

struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// ZTAN recipes.
struct ZtanKey {
    float value[4] = {};
    float time = 0;
    uint8_t flags = 0; // 1 tension, 2 continuity, 4 bias
    float tension = 0, continuity = 0, bias = 0;
};
struct ZtanTrack {
    bool quaternion = false;
    float start = 0, end = 0;
    int32_t before = 0, after = 0;
    std::vector<ZtanKey> keys;
};
struct ZtanNode {
    Matrix a, b;
    float pivot[3] = {};
    int32_t parent = -1; // written with flag 8 when not negative
    std::optional<ZtanTrack> position, scale, rotation;
};
struct ZtanClip {
    std::string name;
    float start = 0, end = 0;
    uint32_t before = 0, after = 0;
    uint8_t loop = 0, reverse = 0;
    uint32_t firstNode = 0, nodeCount = 0;
    std::vector<uint32_t> values;
};
struct Ztan {
    uint32_t version = 1;
    std::vector<ZtanNode> nodes;
    std::vector<ZtanClip> clips;
    std::vector<int32_t> ids;
};
// The size word is the length of the result.
Bytes WriteZtan(const Ztan& z);

// Blob chunk 20 recipes. Values are written as given (a rotation's w as stored, that is negated).
struct BlobKey {
    float frame = 0;
    uint32_t flags = 0; // 1 tension, 2 continuity, 4 bias, 8 and 16 skipped words, 0x20 tangents
    float tension = 0, continuity = 0, bias = 0;
    std::vector<float> value, in, out;  // in and out written with flag 0x20
    std::optional<uint32_t> valueIndex; // overrides the index the writer gives
};
struct BlobTrack {
    float startFrame = 0, endFrame = 0;
    int32_t before = 0, after = 0;
    std::vector<BlobKey> keys;
};
struct BlobNode {
    Matrix a, b;
    float pivot[3] = {};
    int32_t parent = -1;
    std::optional<BlobTrack> position, rotation, scale;
};
struct BlobClip {
    std::string name;
    uint32_t firstNode = 0, nodeCount = 0;
    float startFrame = 0, endFrame = 0;
    uint16_t before = 0, after = 0;
    uint32_t flags = 0; // 1 loop, 2 reverse, 4 node range
    std::vector<uint32_t> values;
};
struct Blob {
    float fps = 0;
    std::vector<BlobNode> nodes;
    std::vector<BlobClip> clips;
    std::vector<int32_t> ids;
};
Bytes WriteBlob(const Blob& b);

} // namespace anim_writer
