/*
 * Holds a camera description and derives its matrices on demand. Setters only store values and
 * clear two validity flags, one for the whole window's matrices and one for the cached part
 * projection. UpdateMatrices and ComputePartProjection each fill their own set, but share the view
 * matrix, which whichever runs first after a change computes. The getters for the whole window
 * trigger the computation themselves, whereas those for a part need ComputePartProjection to have
 * succeeded since the last change.
 */
#include "engine/render/view/view.h"

#include <cstring>

#include "engine/core/result_codes.h"

namespace ZTX {

using namespace smath;

namespace {
Mat4 Projection(bool orthographic, float l, float r, float b, float t, float zn, float zf) {
    return orthographic ? OrthoOffCenterRH(l, r, b, t, zn, zf) : PerspectiveOffCenterRH(l, r, b, t, zn, zf);
}
void StoreMatrix(const Mat4& m, float out[16]) {
    std::memcpy(out, m.m, sizeof(m.m));
}
} // namespace

bool WindowAtNearPlane(const ViewDescStruct_TYP& d, NearWindow* out) {
    float s = 1.0f;
    if (!d.orthographic) {
        const float dist = Length(Sub(Load3(d.target), Load3(d.eye)));
        // Written as a negation so that a NaN distance is refused along with zero.
        if (!(dist > 0.0f))
            return false;
        // Similar triangles: with near 1 and the target 10 away, a window edge at -5 lies at -0.5
        // on the near plane.
        s = d.nearPlane / dist;
    }
    *out = {d.left * s, d.right * s, d.top * s, d.bottom * s};
    return true;
}

View_::View_(const ViewDescStruct_TYP& d) : desc(d) {
    viewMatrix = projection = partProjection = viewProjection = inverseViewProjection = Identity();
}

void View_::SetEyeAtUp(const float* eye, const float* target, const float* up) {
    if (eye)
        std::memcpy(desc.eye, eye, sizeof(desc.eye));
    if (target)
        std::memcpy(desc.target, target, sizeof(desc.target));
    // Only this setter normalises up; SetDesc stores the vector as given.
    if (up)
        Store3(Normalize(Load3(up)), desc.up);
    Invalidate();
}

void View_::GetEyeAtUp(float* eye, float* target, float* up) const {
    if (eye)
        std::memcpy(eye, desc.eye, sizeof(desc.eye));
    if (target)
        std::memcpy(target, desc.target, sizeof(desc.target));
    if (up)
        std::memcpy(up, desc.up, sizeof(desc.up));
}

void View_::SetDesc(const ViewDescStruct_TYP& d) {
    desc = d;
    Invalidate();
}

// Near also scales the perspective window, so both the whole and the part projection have to be
// recomputed.
void View_::SetNearFar(float n, float f) {
    desc.nearPlane = n;
    desc.farPlane = f;
    Invalidate();
}

void View_::GetNearFar(float* n, float* f) const {
    if (n)
        *n = desc.nearPlane;
    if (f)
        *f = desc.farPlane;
}

int32_t View_::UpdateMatrices() {
    if (matricesValid)
        return kOk;
    NearWindow w;
    if (!WindowAtNearPlane(desc, &w))
        return kEFail;
    // A valid part projection means the view matrix was already built from the current
    // description, because each setter clears both flags.
    if (!partValid)
        viewMatrix = LookAtRH(Load3(desc.eye), Load3(desc.target), Load3(desc.up));
    // The window's top goes to the parameter named bottom: its top edge maps to y = -1.
    projection =
        Projection(desc.orthographic != 0, w.left, w.right, w.top, w.bottom, desc.nearPlane, desc.farPlane);
    viewProjection = Multiply(viewMatrix, projection);
    // A singular product does not fail the update: the inverse falls back to identity and the call
    // still returns success.
    if (!Inverse(viewProjection, inverseViewProjection, nullptr))
        inverseViewProjection = Identity();
    ++matrixComputations;
    matricesValid = 1;
    return kOk;
}

int32_t View_::GetViewMatrix(float out[16]) {
    const int32_t hr = UpdateMatrices();
    if (hr == kOk)
        StoreMatrix(viewMatrix, out);
    return hr;
}

int32_t View_::GetViewProjectionMatrix(float out[16]) {
    const int32_t hr = UpdateMatrices();
    if (hr == kOk)
        StoreMatrix(viewProjection, out);
    return hr;
}

int32_t View_::GetInverseViewProjectionMatrix(float out[16]) {
    const int32_t hr = UpdateMatrices();
    if (hr == kOk)
        StoreMatrix(inverseViewProjection, out);
    return hr;
}

int32_t View_::GetPartProjectionMatrix(float out[16]) const {
    if (!partValid)
        return kEFail;
    StoreMatrix(partProjection, out);
    return kOk;
}

int32_t View_::GetViewPartProjectionMatrix(float out[16]) const {
    if (!partValid)
        return kEFail;
    // Multiplied afresh on each call; only the two factors are cached.
    StoreMatrix(Multiply(viewMatrix, partProjection), out);
    return kOk;
}

int32_t View_::ComputePartProjection(const void* part, const PixelRect& b, const PixelRect& p) {
    // Only one part is remembered, so alternating between two parts recomputes the projection each
    // time.
    if (partValid && part == lastPart && b == lastBufferRect && p == lastPartRect)
        return kOk;
    NearWindow w;
    if (!WindowAtNearPlane(desc, &w))
        return kEFail;
    if (!matricesValid && !partValid)
        viewMatrix = LookAtRH(Load3(desc.eye), Load3(desc.target), Load3(desc.up));
    // An empty buffer rectangle is refused before its size is used as a divisor. The cached
    // projection and its key are still those of the last success.
    const float width = float(b.Width()), height = float(b.Height());
    if (!(width > 0.0f) || !(height > 0.0f))
        return kEFail;
    // Maps the part's pixel edges linearly onto the near window. For a window from -1 to 1 and a
    // buffer 800 pixels wide, a part covering pixels 400 to 800 gets the edges 0 and 1.
    const float xl = w.left + (w.right - w.left) * float(p.left - b.left) / width;
    const float xr = w.left + (w.right - w.left) * float(p.right - b.left) / width;
    const float yBottom = w.top + (w.bottom - w.top) * float(p.bottom - b.top) / height;
    const float yTop = w.top + (w.bottom - w.top) * float(p.top - b.top) / height;
    // Unlike the whole window's projection, the part's top edge maps to y = +1, as Direct3D draws it.
    partProjection = Projection(desc.orthographic != 0, xl, xr, yBottom, yTop, desc.nearPlane, desc.farPlane);
    lastPart = part;
    lastBufferRect = b;
    lastPartRect = p;
    partValid = 1;
    return kOk;
}

void View_::GetFrustumPlanes(std::vector<Plane>& planes) {
    if (UpdateMatrices() != kOk)
        return;
    // Inverts again instead of using the stored inverse, whose identity fallback could not be told
    // from a real result. On failure nothing is appended.
    Mat4 m;
    if (!Inverse(Multiply(viewMatrix, projection), m, nullptr))
        return;
    Vec3 c[8];
    // Corners of the clip volume taken back to world space: bit 0 of the index selects x, bit 1 y
    // and bit 2 depth, with 0 near and 1 far. Corner 5 is therefore (1, -1, 1).
    for (int k = 0; k < 8; ++k)
        c[k] = TransformCoord({(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : 0.0f}, m);
    planes.push_back(PlaneFromPoints(c[0], c[1], c[2])); // near
    planes.push_back(PlaneFromPoints(c[6], c[7], c[5])); // far
    // The sides follow as x = -1, x = +1, y = +1 and y = -1 in clip space. The order of the three
    // points decides which way a normal faces, so swapping two of them would turn the plane
    // outward.
    planes.push_back(PlaneFromPoints(c[2], c[6], c[4]));
    planes.push_back(PlaneFromPoints(c[7], c[3], c[5]));
    planes.push_back(PlaneFromPoints(c[2], c[3], c[6]));
    planes.push_back(PlaneFromPoints(c[1], c[0], c[4]));
}

} // namespace ZTX
