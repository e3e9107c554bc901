#pragma once
// Parsed 3D Studio key-frame nodes and the placed mesh instances they animate, as the importer hands them
// to the animation builder. Plain records; the importer owns every array.

#include <cstdint>

namespace ZTX {

struct Mesh3DSStruct_TYP;
struct KeyNode3DSStruct_TYP;

// One key header: frame number, key flags (bit 0 tension, 1 continuity, 2 bias, 3 ease to, 4 ease from)
// and the values of the flags that are set (0 otherwise).
struct KeyHeader3DSStruct_TYP {
    uint32_t frame;
    uint16_t flags;
    float tension, continuity, bias, easeTo, easeFrom;
};

// One track: its keys and their values, three floats a key (position, scale) or four (rotation: angle, then
// the axis x, y, z). Track flags bits 0 and 1 give the out-of-range mode.
struct Track3DSStruct_TYP {
    uint32_t keyCount;
    uint16_t flags;
    const KeyHeader3DSStruct_TYP* keys; // keyCount entries
    const float* values;                // keyCount x 3 or 4
};

struct Instance3DSStruct_TYP {
    const char* name;
    float world[4][4];
    Mesh3DSStruct_TYP* mesh;
    KeyNode3DSStruct_TYP* node;
    float inverseLocal[4][4]; // inverse of the mesh's local matrix
    float unitScale[4][4];    // scaling of the file's unit
    float pivot[3];
};

struct KeyNode3DSStruct_TYP {
    const char* name;
    int16_t parentId; // -1: none
    float pivot[3];
    const char* instanceName;
    float startPosition[3];
    float startRotation[4]; // angle, axis x, y, z
    float startScale[3];
    Track3DSStruct_TYP position;
    Track3DSStruct_TYP rotation;
    Track3DSStruct_TYP scale;
    int16_t nodeId;
    Instance3DSStruct_TYP* instance; // null: no mesh object
};

} // namespace ZTX
