#pragma once
// View_: the camera. A view description (eye, target, up, a view window at the target's distance, near and
// far, projection kind) and the matrices computed lazily from it: the whole window's projection and, for one
// back-buffer part at a time, the off-centre projection of exactly that part's share of the window.
// The maths is Windows-free; the device set-up and the engine calls live in view_calls.cpp.

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"
#include "engine/render/view/pixel_rect.h"

namespace ZTX {

class BackBufferPart_;

#pragma pack(push, 1)
struct ViewDescStruct_TYP {
    float eye[3];
    float target[3];
    float up[3];
    // The view window at the target's distance (orthographic: the view volume's extents).
    float left, right, top, bottom;
    // A second window; creators fill it alike, the view's computations never read it.
    float copyLeft, copyRight, copyTop, copyBottom;
    float nearPlane;
    float farPlane;
    uint8_t orthographic;
    uint8_t autoNearFar; // the frame renderer fits near and far to the visible objects
    uint8_t reserved[2];
};
static_assert(sizeof(ViewDescStruct_TYP) == 80, "view description is 80 bytes");
#pragma pack(pop)

// The view window at the near plane.
struct NearWindow {
    float left, right, top, bottom;
};
// Perspective: the window scaled by near / |target - eye|; false for eye = target.
bool WindowAtNearPlane(const ViewDescStruct_TYP& desc, NearWindow* out);

class View_ {
  public:
    explicit View_(const ViewDescStruct_TYP& desc);
    virtual ~View_() = default;
    View_(const View_&) = delete;
    View_& operator=(const View_&) = delete;

    int32_t AddRef() { return ++refCount; }
    void Release() {
        if (--refCount <= 0)
            delete this;
    }

    // Null arguments leave their part unchanged; up is normalised.
    void SetEyeAtUp(const float* eye, const float* target, const float* up);
    void GetEyeAtUp(float* eye, float* target, float* up) const;
    void SetDesc(const ViewDescStruct_TYP& d);
    void GetDesc(ViewDescStruct_TYP* out) const { *out = desc; }
    const ViewDescStruct_TYP& Desc() const { return desc; }
    void SetNearFar(float nearPlane, float farPlane);
    void GetNearFar(float* nearPlane, float* farPlane) const;

    // Results: 0, or E_FAIL when the projection cannot be computed (a perspective view with eye = target).
    int32_t UpdateMatrices();
    // Matrices are 16 floats, row by row (a point times the matrix).
    int32_t GetViewMatrix(float out[16]);
    int32_t GetViewProjectionMatrix(float out[16]);
    int32_t GetInverseViewProjectionMatrix(float out[16]);
    // E_FAIL unless the part projection is valid.
    int32_t GetPartProjectionMatrix(float out[16]) const;
    int32_t GetViewPartProjectionMatrix(float out[16]) const;

    // The projection of one part (key: the part) of a back buffer, from the buffer's and the part's screen
    // rectangles. The cached projection is reused only for the same part with the same rectangles, so a new
    // part at a freed part's address is computed afresh.
    int32_t ComputePartProjection(const void* part, const PixelRect& bufferRect, const PixelRect& partRect);
    // The same for a part of a back buffer (Windows).
    int32_t ComputePartProjection(BackBufferPart_* part);
    // Part projection, then the projection and view transforms on the part's device (Windows).
    int32_t SetupDeviceForPart(BackBufferPart_* part);

    // Appends the six frustum planes (near, far, then the sides), normals inward; nothing when the matrices
    // cannot be computed.
    void GetFrustumPlanes(std::vector<smath::Plane>& planes);

    // How many times the view matrices were computed (each change costs one computation at most).
    uint32_t MatrixComputations() const { return matrixComputations; }

  private:
    void Invalidate() { matricesValid = partValid = 0; }

    alignas(16) smath::Mat4 viewMatrix;
    alignas(16) smath::Mat4 projection;
    alignas(16) smath::Mat4 partProjection;
    alignas(16) smath::Mat4 viewProjection;
    alignas(16) smath::Mat4 inverseViewProjection;
    ViewDescStruct_TYP desc;
    uint8_t matricesValid = 0;
    uint8_t partValid = 0;
    const void* lastPart = nullptr;
    PixelRect lastBufferRect{};
    PixelRect lastPartRect{};
    int32_t refCount = 1;
    uint32_t matrixComputations = 0;
};

} // namespace ZTX
