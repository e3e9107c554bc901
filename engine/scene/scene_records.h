#pragma once
// Plain records of the scene model: vertices, subsets, light points, chunks, reflection and deformation
// records. Windows-free; pointers refer to engine classes that are only declared here.

#include <cstddef>
#include <cstdint>

namespace ZTX {

class Material_;

// Limits of one 16-bit mesh bucket.
constexpr uint32_t kBucketVertexLimit = 65280;
constexpr uint32_t kBucketFaceLimit = 65280;
// Vertex format of the device meshes (position, normal, two texture-coordinate pairs) and its size.
constexpr uint32_t kModelFVF = 0x212;
constexpr uint32_t kModelVertexSize = 40;
// Material slot of a subset that no slot's material reaches (a .x material without faces).
constexpr uint32_t kNoMaterialSlot = 0xFFFFFFFFu;

#pragma pack(push, 1)

// Input vertex of the array constructor.
struct ModelVertexStruct_TYP {
    float position[3];
    float u, v;
    float normal[3];
};
static_assert(sizeof(ModelVertexStruct_TYP) == 32, "input vertex is 32 bytes");

// Vertex of the device meshes, format 0x212.
struct DeviceVertexStruct_TYP {
    float position[3];
    float normal[3];
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(DeviceVertexStruct_TYP) == kModelVertexSize, "device vertex is 40 bytes");

struct LightPointStruct_TYP {
    float position[3];
    float color[4]; // r, g, b, a
};
static_assert(sizeof(LightPointStruct_TYP) == 28, "light point is 28 bytes");

// Input form of a light point; the last eight bytes are not read.
struct LightPointInputStruct_TYP {
    float color[3];
    float position[3];
    uint8_t unused[8];
};
static_assert(sizeof(LightPointInputStruct_TYP) == 32, "light point input is 32 bytes");

struct ModelChunkStruct_TYP {
    uint32_t id;
    void* data;
    uint32_t size;
};

struct SubsetReflectionStruct_TYP {
    float plane[4];
    float mirrorPlane[4];
    uint8_t planar;
    uint8_t mirror;
};
static_assert(sizeof(SubsetReflectionStruct_TYP) == 34, "reflection record is 34 bytes");

// One run of triangles (and line segments) with one material.
struct SubsetStruct_TYP {
    uint32_t bucket;
    uint32_t firstFace;       // input: index in the model's faces; built: index within its bucket mesh
    uint32_t firstLineVertex; // lines are pairs of line vertices
    uint32_t modelFaceOffset; // first face counted over all buckets in order
    uint32_t faceCount;
    Material_* material; // counted reference or null
    uint32_t extraWord;
    float normal[3];
    void* animationNode; // node of the bound animation, or null
    uint32_t lineCount;
    // Edge lists of the line display modes, owned by the edge drawing; null outside a draw.
    uint16_t* lineEdges;
    uint32_t lineEdgeCount;
    uint16_t* faceEdgeRecords; // four indices per record
    uint8_t* faceEdgeCounts;
    uint32_t faceEdgeRecordCount;
    float min[3], max[3];
    float currentMin[3], currentMax[3];
    uint32_t materialClass;
    int32_t animationNodeId; // -1: none
    uint32_t materialSlot;
    int32_t containerWords[2];
    float tangent[3];
    float plane[4];
    float mirrorPlane[4];
    uint8_t planar;
    uint8_t mirror;
    int32_t groupNumber;
    uint8_t notSeen;
    uint8_t marked; // models from ZCO images: the faces of a group with a negative face count
    uint8_t ownLight; // lit by the object's owner light: casts no shadow from that light
};

// One plane-stretch record of a deformation list.
struct DeformationStruct_TYP {
    float normal[3];
    float d;        // t = normal . position + d
    float width;    // thickness of the stretched slab
    float newWidth; // its thickness after stretching
    uint8_t flag;   // compared, not used by the deformation
};
static_assert(sizeof(DeformationStruct_TYP) == 25, "deformation record is 25 bytes");

// Same layout as D3DXATTRIBUTERANGE.
struct AttributeRangeStruct_TYP {
    uint32_t attribId;
    uint32_t faceStart;
    uint32_t faceCount;
    uint32_t vertexStart;
    uint32_t vertexCount;
};
static_assert(sizeof(AttributeRangeStruct_TYP) == 20, "attribute range is 20 bytes");

#pragma pack(pop)

// A subset with every field at its default (no faces, no material, node id -1).
SubsetStruct_TYP MakeEmptySubset();

} // namespace ZTX
