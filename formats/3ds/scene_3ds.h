#pragma once
// 3D Studio chunk files parsed into plain records: meshes, materials, lights, key-frame object and spotlight
// nodes. Windows-free; every record owns its arrays. The key-frame nodes point into their scene's storage, so
// a scene can be moved but not copied.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/3ds/keyframe_records.h"

namespace ZTX {

struct Face3DSStruct_TYP {
    uint16_t a, b, c, flags;
};

struct MaterialGroup3DSStruct_TYP {
    std::string name; // at most 16 characters
    std::vector<uint16_t> faces;
};

struct Mesh3DSStruct_TYP {
    std::string name; // at most 10 characters
    uint8_t casts_no_shadow = 0;
    std::vector<float> vertices;                            // 3 per vertex
    std::vector<float> mapping;                             // 2 per vertex (v stored as 1 - v), or empty
    float local[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}; // rows x, y, z axis, origin
    std::vector<Face3DSStruct_TYP> faces;
    std::vector<uint32_t> smoothing; // one per face, or empty
    std::vector<MaterialGroup3DSStruct_TYP> groups;

    uint16_t VertexCount() const { return uint16_t(vertices.size() / 3); }
    uint16_t FaceCount() const { return uint16_t(faces.size()); }
};

struct Map3DSStruct_TYP {
    std::string file_name; // at most 12 characters, empty when none
    float amount = 1.0f;
    float u_scale = 1.0f, v_scale = 1.0f;
    float u_offset = 0, v_offset = 0, rotation = 0; // rotation in degrees
    int16_t tiling = 0;
};

struct Material3DSStruct_TYP {
    std::string name; // at most 16 characters
    uint8_t ambient_given = 0;
    float ambient[3] = {};
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float shininess = 0, shininess_strength = 0, transparency = 0, self_illumination_amount = 0;
    uint8_t two_sided = 0, self_illumination = 0;
    Map3DSStruct_TYP texture, reflection, opacity, bump;
};

struct Light3DSStruct_TYP {
    std::string name;
    float position[3] = {};
    float colour[4] = {}; // zero unless given (alpha 1.0 then)
    float multiplier = 1.0f;
    uint8_t off = 0;
    bool spotlight = false;
    float target[3] = {}; // spotlights only
};

struct SpotNode3DSStruct_TYP {
    std::string name;
    int16_t parent_id = -1;
    float position[3] = {};
    float colour[4] = {0, 0, 0, 1};
    int16_t node_id = 0;
};

// What one object node's records point at.
struct KeyNodeData3DS {
    std::string name, instance_name;
    std::vector<KeyHeader3DSStruct_TYP> keys[3]; // position, rotation, scale
    std::vector<float> values[3];
};

struct Scene3DSStruct_TYP {
    std::vector<Mesh3DSStruct_TYP> meshes;
    std::vector<Material3DSStruct_TYP> materials;
    std::vector<Light3DSStruct_TYP> lights;
    std::vector<KeyNode3DSStruct_TYP> nodes; // object nodes; their pointers lead into node_data
    std::vector<KeyNodeData3DS> node_data;
    std::vector<SpotNode3DSStruct_TYP> spot_nodes;
    float master_scale = 1.0f;

    Scene3DSStruct_TYP() = default;
    Scene3DSStruct_TYP(Scene3DSStruct_TYP&&) = default;
    Scene3DSStruct_TYP& operator=(Scene3DSStruct_TYP&&) = default;
    Scene3DSStruct_TYP(const Scene3DSStruct_TYP&) = delete;
    Scene3DSStruct_TYP& operator=(const Scene3DSStruct_TYP&) = delete;
};

// True when the bytes start with a main chunk (0x4D4D or 0xC23D) whose length fits into them.
bool Is3DSFile(const void* bytes, uint32_t size);

// Parses the chunk tree. False for null bytes and when no mesh was parsed; the scene is empty then.
bool Read3DS(const void* bytes, uint32_t size, Scene3DSStruct_TYP& scene);

// Frees every list of the scene.
void Free3DSScene(Scene3DSStruct_TYP& scene);

} // namespace ZTX
