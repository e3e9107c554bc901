#pragma once
// The bake square of a subset: a frame in the subset's plane, the box of its faces in that frame scaled to
// the unit square, the texture size of its bake, the orthographic camera that looks at it, the subset's
// second texture coordinates into it, and the perspective camera from a light through it. Windows-free;
// matrices are row vectors (a point times the matrix), as in D3DX.

#include <cstddef>
#include <cstdint>

#include "engine/core/scene_math.h"
#include "engine/render/view/view.h"

namespace ZTX {

struct SubsetStruct_TYP;

// Tangent t, b-axis B = D x t and normal D of a subset in model space.
struct BakeFrame {
    smath::Vec3 t, b, d;
};
// The subset's normal and tangent, or, for a normal below 1e-8 squared, the mirror plane's normal with the
// tangent (-b, a, 0) (or (1, 0, 0) when a and b are 0).
BakeFrame SubsetBakeFrame(const SubsetStruct_TYP& subset);
// The subset's normal, or the mirror plane's normal when the normal is below 1e-8 squared.
smath::Vec3 SubsetBakeNormal(const SubsetStruct_TYP& subset);

// The face corners of a subset in a locked bucket: vertices of `vertexSize` bytes (the position first),
// 16-bit indices. Every index and face the walk takes is checked against these counts.
struct BakeMeshView {
    uint8_t* vertices;
    uint32_t vertexSize;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
};

// The square's two model-space matrices.
struct BakeSquareMatrices {
    smath::Mat4 square;        // model space to the square
    smath::Mat4 inverseSquare; // the square to model space
};
// The box of the subset's faces (first face x 3 onward, face count faces) in the frame, as the square matrix
// F x Translation(-min) x Scaling(1 / size) (a size component of 0 scales by 1). False when a face lies
// outside the mesh, the frame cannot be inverted or the box is degenerate (|size| below 0.001).
bool PlanBakeSquare(const BakeFrame& frame, const BakeMeshView& mesh, uint32_t firstFace, uint32_t faceCount,
                    BakeSquareMatrices* out);

// World to square for a subset placed by `placement` (node x world, or world): inverse(placement) x square,
// and its inverse. False when either cannot be inverted.
bool PlanSquareWorld(const smath::Mat4& square, const smath::Mat4& placement, smath::Mat4* worldToSquare,
                     smath::Mat4* squareToWorld);

// One side of a bake texture from the world extent of the square and the texel size: the texel count as a
// power of two from 2 to 512, or 1024, 2048, 4096 for larger counts.
uint32_t BakeSideSize(float extent, float texel);

struct BakeSizeInput {
    float extentU, extentV; // world lengths of the square's sides
    float texel;
    int32_t bakeLevel;
    uint32_t mainWidth, mainHeight; // the main device's back buffer; 0: unknown
    bool singleFacePanel;           // one face of class 0xA000 or 0xB000
    bool classF;                    // class 0xF000
};
// Width and height of the bake texture. The bake is drawn through a window of this size, which must fit the
// main back buffer: after the panel and class enlargements a side above the main size is halved until it
// fits.
void BakeTextureSize(const BakeSizeInput& in, uint32_t* width, uint32_t* height);

// Whether a subset is a single-face panel: one face, class 0xA000 or 0xB000.
bool IsSingleFacePanel(uint32_t faceCount, uint32_t classWord);

// The orthographic camera that looks at the square along its normal (carried by `placement`) from one unit
// away, its window just inside the square.
struct BakeViewPlan {
    float eye[3], target[3], up[3];
    float width, height, nearPlane, farPlane;
};
BakeViewPlan PlanBakeView(const smath::Mat4& squareToWorld, const smath::Mat4& placement, smath::Vec3 normal);
// World lengths of the square's two sides.
void SquareExtents(const smath::Mat4& squareToWorld, float* extentU, float* extentV);

// Writes (u, 1 - v) of every face corner in square coordinates into the last two floats of its vertex.
// False (nothing written) for vertices of fewer than 40 bytes or a face outside the mesh.
bool WriteBakeCoordinates(const smath::Mat4& square, const BakeMeshView& mesh, uint32_t firstFace,
                          uint32_t faceCount);

// The perspective camera from a light through the square of a subset.
struct LightViewInput {
    smath::Vec3 light; // position
    bool directional;
    bool twoSided;
    float offsetU, offsetV; // sample offset along the square's sides
    float nearSpan;
    smath::Vec3 normal; // SubsetBakeNormal
    smath::Mat4 placement;
    smath::Mat4 worldToSquare, squareToWorld;
};
struct LightViewPlan {
    alignas(4) ViewDescStruct_TYP desc;
    bool made;
    bool mirrored; // the light lies behind a two-sided subset: the image is seen from the back
};
// No view when the light lies behind the subset's plane or within 0.01 of it (a two-sided subset is then
// seen from its other side, unless the light lies in the plane).
LightViewPlan PlanLightView(const LightViewInput& in);

// Scaling matrix.
smath::Mat4 ScalingMatrix(float x, float y, float z);

} // namespace ZTX
