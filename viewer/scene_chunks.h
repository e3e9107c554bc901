#pragma once
// The model chunks the view window reads after a file is loaded: stored viewpoints (273), the background
// record with its texture names (274) and the viewpoint names (65538), and the special flags that announce
// the standard lights. Every count and length is bounded by the chunk's bytes. Windows-free.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "viewer/camera.h"

namespace vi::viewer {

// Appends the chunk's whole 32-byte records; returns how many.
size_t AppendViewpoints(std::span<const uint8_t> chunk, std::vector<Viewpoint>& out);

// Appends the names of a name chunk: entries of 2 unread bytes, the name, 0x01 and an optional 0x00; at most
// limit of them.
void AppendViewpointNames(std::span<const uint8_t> chunk, std::vector<std::string>& out,
                          size_t limit = SIZE_MAX);

// One model's chunk as the view window reads it.
struct ModelChunkBytes {
    uint32_t id;
    std::span<const uint8_t> bytes;
};
// Appends the viewpoints of one model's chunks and their names, paired within the model: a name pairs with a
// viewpoint of its own model only, a viewpoint without one gets an empty name, names past the model's
// viewpoints are dropped. names then has as many entries as viewpoints.
void AppendModelViewpoints(std::span<const ModelChunkBytes> chunks, std::vector<Viewpoint>& viewpoints,
                           std::vector<std::string>& names);

// The 140-byte background description as stored (its two pointer fields are not read) and its texture
// names, one per texture slot (empty names give empty slots).
struct BackgroundRecord {
    std::array<uint8_t, 140> desc{};
    uint32_t Mode() const;
    uint32_t TextureCount() const;
    std::vector<std::string> textureNames;
};

// Texture counts up to this are kept as stored; a larger count keeps only the slots that have names.
constexpr uint32_t kMaxUnnamedBackgroundSlots = 64;
// No record keeps more slots than this: no background draws more than a few of its textures, and a panorama
// of more than its segments draws none, whether it lists this many or more.
constexpr uint32_t kMaxBackgroundSlots = 1024;

// Decodes a chunk 274 in the marked form ("ZXBG", 8 bytes, then the record) or the older one (136 bytes of
// description without the last field). False for a chunk shorter than the older description, and for a
// record with textures whose name list has no terminating zero byte.
bool ReadBackgroundChunk(std::span<const uint8_t> chunk, BackgroundRecord* out);

// The texture names of a record's text: for each of count slots, the text up to a line feed that follows
// its first character, or the whole rest.
std::vector<std::string> SplitBackgroundTextureNames(const std::string& text, uint32_t count);

// Standard lights: the special flags' second word non-zero (with a third word present) gives the light
// mask from the third word and six standard lights.
struct StandardLights {
    uint32_t mask = 0;
    uint32_t count = 0;
};
StandardLights StandardLightsFromFlags(const unsigned long* flags, unsigned long count);

} // namespace vi::viewer
