#pragma once
// The device-free part of building a model from a ZCO image: the extra-chunk walk, material copies for face
// textures, degenerate quads, vertex splitting, groups and marks, the face sort, triangles, subsets and
// vertex compaction; the colour block of a material and the embedded-texture lookup. Windows-free.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "formats/blob/zco_blob.h"

namespace ZTX {

struct ZcoPlanInput {
    const ZcoRecords* records = nullptr; // texture_names: the names that texture indices refer to
    bool expanded = false;               // a converted image: no face-texture step, windings as given
    bool construction = false;           // one output vertex per ZCO vertex
    bool animated = false;
    std::span<const uint8_t> descriptor_base;
    std::span<const ZcoDescriptor> descriptors;
};

struct ZcoPlanVertex {
    float position[3];
    float u, v;
};
struct ZcoPlanSubset {
    uint32_t first_triangle, triangle_count;
    int32_t node_id;       // the group when animated, else the subset's running number
    int32_t texture_index; // -1 when the material has no texture name
    uint32_t material;     // into ZcoPlan::materials
    uint8_t marked;        // the subset's faces belong to a group with a negative face count
};
struct ZcoChunk {
    uint32_t id;
    std::span<const uint8_t> bytes; // within the descriptor base
};

struct ZcoPlan {
    std::vector<ZcoMaterial> materials; // the image's, then the copies made for face textures
    std::vector<ZcoPlanVertex> vertices;
    std::vector<uint32_t> triangles; // three output vertex indices each
    std::vector<ZcoPlanSubset> subsets;
    bool animated = false;
    bool has_animation = false, has_texture_table = false;
    std::span<const uint8_t> animation, texture_table;
    std::vector<ZcoChunk> chunks; // stored on the model, in descriptor order, one per id
    uint32_t dropped_faces = 0;   // faces naming a vertex or a material that does not exist
    uint32_t dropped_chunks = 0;  // chunks past the bytes of the descriptor base
};

// Faces and uses are bounded so that the work stays linear in the input; larger images are refused.
constexpr uint32_t kZcoMaxFaces = 1u << 24;

// False only for an image past the limits; faces that name a missing vertex or material are dropped.
bool PlanZcoModel(const ZcoPlanInput& in, ZcoPlan& out);

// Whether a material has a texture that can be named.
bool ZcoMaterialHasTextureName(const ZcoMaterial& m, size_t name_count);

// The material's colours in the engine's form (r, g, b, a each).
struct ZcoColourBlock {
    float diffuse[4], ambient[4], specular[4], emissive[4];
    float power;
};
ZcoColourBlock ZcoMaterialColours(const ZcoMaterial& m);
// An embedded entry found for a material: clears the specular colour; a colour override sets the diffuse.
void ApplyZcoTableEntry(ZcoColourBlock& c, const ZcoMaterial& m, const ZcoEmbeddedTexture& e);
// A reflection-mapped material with a texture that does not keep its colour: white diffuse, no ambient and
// specular.
void ApplyZcoReflectionRule(ZcoColourBlock& c, const ZcoMaterial& m, bool has_texture);
// Lookups into an embedded-texture table, made once for it: a table can hold 65,535 entries and every
// material looks one up.
class ZcoTableIndex {
  public:
    explicit ZcoTableIndex(std::span<const ZcoEmbeddedTexture> entries);
    // The table's first entry for the texture index, or null.
    const ZcoEmbeddedTexture* First(uint32_t texture_index) const;
    // Where in the entries the entry of that place of the table is, or -1 (a dropped or missing place).
    int32_t AtPlace(uint32_t place) const;

  private:
    std::span<const ZcoEmbeddedTexture> entries_;
    std::unordered_map<uint32_t, uint32_t> first_;
    std::vector<int32_t> at_place_;
};

} // namespace ZTX
