#pragma once
// Test-only writer of object files: header, plain and bzip2 blocks and every chunk kind, with knobs for
// damaged files. It builds its checksums independently of the reader (zlib's crc32, a fixed signature).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vi::y3d::test {

using Bytes = std::vector<uint8_t>;

// Little-endian byte builder.
class ByteSink {
  public:
    ByteSink& u8(uint8_t v);
    ByteSink& u16(uint16_t v);
    ByteSink& u32(uint32_t v);
    ByteSink& f32(float v);
    ByteSink& bytes(const Bytes& b);
    ByteSink& bytes(const void* p, size_t n);
    ByteSink& cstr(const std::string& s); // with its terminating zero
    ByteSink& zeros(size_t n);
    void patch_u32(size_t offset, uint32_t v);
    size_t size() const { return b_.size(); }
    const Bytes& data() const { return b_; }
    Bytes take() { return std::move(b_); }

  private:
    Bytes b_;
};

using GuidBytes = std::array<uint8_t, 16>;
// The two identifiers the viewer accepts, in file byte order.
extern const GuidBytes kViewerFormatA;
extern const GuidBytes kViewerFormatB;
// MD5 of four zero bytes.
extern const GuidBytes kSignature;

struct HeaderOptions {
    GuidBytes signature = kSignature;
    uint32_t check_word_1 = 3;
    uint32_t check_word_2 = 1;
    uint32_t word_a = 0;
    uint32_t word_b = 0;
    GuidBytes format = kViewerFormatA;
    GuidBytes second{};
    uint32_t option_word = 0;
};
Bytes Header(const HeaderOptions& options = {});

// One chunk: kind, payload size, payload.
Bytes Chunk(uint32_t kind, const Bytes& payload);
Bytes Chunks(std::initializer_list<Bytes> chunks);

struct BlockOptions {
    std::optional<uint32_t> check_value; // default: the CRC-32 of the stored bytes
    std::optional<uint32_t> raw_size;    // default: the chunk bytes' size
    std::optional<uint32_t> stored_size; // default: the stored bytes' size
};
Bytes PlainBlock(const Bytes& chunks, const BlockOptions& options = {});
Bytes Bzip2Block(const Bytes& chunks, const BlockOptions& options = {});
Bytes RawBlock(uint32_t type, uint32_t rawSize, const Bytes& stored, const BlockOptions& options = {});
Bytes EndBlock();
Bytes Bzip2Compress(const Bytes& raw);
uint32_t Crc32(const Bytes& bytes);

Bytes Concat(std::initializer_list<Bytes> parts);

// Instance record; the light-set word is written only in the 76-byte form.
struct Instance {
    uint32_t object_index = 0;
    uint32_t material_library = 0;
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t light_set = 0;
};
Instance Placed(uint32_t objectIndex, float x, float y, float z, uint32_t library = 0, uint32_t lightSet = 0);

Bytes PartKind1(const Bytes& geometry, const std::vector<Instance>& instances);
Bytes PartKind5(const Bytes& geometry, const std::vector<Instance>& instances);
// recordSize is the R word; records are written with 76 bytes (the light-set word) when R > 72, else 72,
// whatever R says beyond that.
Bytes PartKind8(const Bytes& geometry, const std::vector<Instance>& instances, uint32_t recordSize = 76);
// Writes count as N but only the given records.
Bytes PartKind1Counted(const Bytes& geometry, uint32_t count, const std::vector<Instance>& instances);

// Material library.
struct MaterialRecipe {
    uint32_t ambient = 0xFF202020, diffuse = 0xFFFFFFFF, specular = 0xFF000000, emissive = 0xFF000000;
    float power = 0, reflection = 0, bump = 0, mirror = 0.5f;
    uint32_t flags = 0;
    std::string name;         // written with flag 0x800 when non-empty
    std::string base_texture; // written with flag 0x1000 when non-empty
};
// slots: record index per slot (0xFFFFFFFF empty); strings go into the string table.
Bytes MaterialLibrary(const std::vector<uint32_t>& slots, const std::vector<MaterialRecipe>& materials,
                      const std::vector<std::string>& strings = {});

// Animation chunk with one node and no tracks.
Bytes MinimalAnimation();
Bytes AnimationPayload(uint32_t partIndex, const Bytes& animation);

Bytes TexturePayload(const std::string& name, const Bytes& image);                      // kind 4
Bytes TexturePayloadFlags(uint32_t flags, const std::string& name, const Bytes& image); // kind 6
// A 2x2 24-bit BMP of one colour.
Bytes SolidBmp(uint8_t r, uint8_t g, uint8_t b);

struct ExtraRecord {
    uint32_t id = 0;
    uint32_t part_index = 0;
    Bytes data;
};
Bytes ExtraChunksPayload(const std::vector<ExtraRecord>& records);

struct LightRecipe {
    uint32_t type = 3; // 1 point, 2 spot, 3 directional
    float diffuse[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 0};
    float ambient[4] = {0, 0, 0, 0};
    float position[3] = {0, 0, 0};
    float direction[3] = {0, -1, 0};
    float range = 1000.0f;
};
Bytes LightChunk(const LightRecipe& light); // 153 bytes
struct LightRecord {
    uint32_t light_slot = 0;
    Bytes chunk;
    std::optional<uint32_t> length; // default: the chunk's size
};
Bytes LightSetPayload(const std::vector<LightRecord>& records);

Bytes SpecialFlagsPayload(const std::vector<uint32_t>& words);

// Viewpoint record for extra chunk 273: target, eye, angle value, 4 reserved bytes.
Bytes Viewpoint(const float target[3], const float eye[3], float angle);

} // namespace vi::y3d::test
