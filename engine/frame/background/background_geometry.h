#pragma once
// The geometry of each background mode as the model constructor receives it: pieces of faces, each under
// the face material of one texture index. Windows-free.

#include <cstdint>
#include <vector>

#include "engine/frame/background/background_desc.h"

namespace ZTX {

struct BackgroundPiece {
    enum class Kind { polygon, triangles, quads };
    Kind kind = Kind::polygon;
    uint32_t texture = 0;          // index into the background's textures
    std::vector<float> positions;  // three a vertex
    std::vector<float> uv;         // two a vertex
    std::vector<uint32_t> indices; // three (triangles) or four (quads) a face; none for a polygon
    uint32_t FaceCount() const;
};

struct BackgroundGeometry {
    std::vector<BackgroundPiece> pieces; // empty: no geometry (colour mode, unknown mode, failed panorama)
    float halfHeight = 1.0f;
};

// For a description whose mode is mapped and whose texture count is capped; image0: texture 0's image size
// (0 when unknown or there is no texture 0).
BackgroundGeometry BuildBackgroundGeometry(const BackgroundDescStruct_TYP& desc, uint32_t image0Width,
                                           uint32_t image0Height);

// The texture transform of a panning backdrop (modes 1002 to 1004 with the pan byte): a scaling followed by
// a translation (row vectors, translation in row 3) from the view direction (target - eye), the view window's
// width and height and texture 0's image size (0 when unknown); address: the sampler addressing of u and v
// (1 wrap for mode 1003, 2 mirror otherwise).
void BackdropPanTransform(const BackgroundDescStruct_TYP& desc, const float direction[3], float width,
                          float height, uint32_t imageWidth, uint32_t imageHeight, float matrix[16],
                          uint32_t* address);

} // namespace ZTX
