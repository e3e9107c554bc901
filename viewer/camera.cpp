/*
 * Camera arithmetic that works in place on a view description. The operations read eye, target, up
 * vector and window edges from it, compute the new ones with vector maths, write them back and
 * return which part the caller must pass on to the view. Nothing is remembered between calls.
 * Larger operations are built from smaller ones: the home view ends in show-all, the cursor zoom
 * is a pan, a zoom and a pan back, and a walk step joins walking and turning. The z axis is
 * treated as vertical throughout.
 */
#include "viewer/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_math.h"

namespace vi::viewer {

namespace sm = ZTX::smath;

namespace {

constexpr float kPi = 3.14159265358979323846f;

sm::Vec3 V(Vec3f v) {
    return {v.x, v.y, v.z};
}
Vec3f F(sm::Vec3 v) {
    return {v.x, v.y, v.z};
}
sm::Vec3 EyeOf(const ViewDescStruct_TYP& d) {
    return sm::Load3(d.eye);
}
sm::Vec3 TargetOf(const ViewDescStruct_TYP& d) {
    return sm::Load3(d.target);
}
void SetEyeTarget(ViewDescStruct_TYP& d, sm::Vec3 eye, sm::Vec3 target) {
    sm::Store3(eye, d.eye);
    sm::Store3(target, d.target);
}
// Writes the edges and their copies together, so both sets agree after the call. The sizes taken
// elsewhere as right - left and top - bottom need top above bottom to be positive.
void SetWindow(ViewDescStruct_TYP& d, float left, float right, float top, float bottom) {
    d.left = d.copyLeft = left;
    d.right = d.copyRight = right;
    d.top = d.copyTop = top;
    d.bottom = d.copyBottom = bottom;
}

// Rotation about an axis through the origin (the axis is normalised), for row vectors.
sm::Mat4 RotationAxis(sm::Vec3 axis, float angle) {
    const sm::Vec3 a = sm::Normalize(axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    sm::Mat4 m = sm::Identity();
    // The rotated x axis stands in row 0. For the z axis and 90 degrees, c = 0 and s = 1 give
    // m[0][1] = 1, so (1, 0, 0) turns into (0, 1, 0).
    m.m[0][0] = t * a.x * a.x + c;
    m.m[1][0] = t * a.x * a.y - s * a.z;
    m.m[2][0] = t * a.x * a.z + s * a.y;
    m.m[0][1] = t * a.y * a.x + s * a.z;
    m.m[1][1] = t * a.y * a.y + c;
    m.m[2][1] = t * a.y * a.z - s * a.x;
    m.m[0][2] = t * a.z * a.x - s * a.y;
    m.m[1][2] = t * a.z * a.y + s * a.x;
    m.m[2][2] = t * a.z * a.z + c;
    return m;
}

// Directions closer to the up axis than this (sine of the angle) leave no side axis to turn about.
constexpr float kMinSideSine = 1e-4f;

// The cross product of two unit vectors is as long as the sine of their angle, so this catches
// looking straight down as well as straight up.
bool AlongUp(sm::Vec3 up, sm::Vec3 v) {
    return sm::Length(sm::Cross(sm::Normalize(up), sm::Normalize(v))) < kMinSideSine;
}

} // namespace

Vec3f Eye(const ViewDescStruct_TYP& d) {
    return F(EyeOf(d));
}
Vec3f Target(const ViewDescStruct_TYP& d) {
    return F(TargetOf(d));
}
float VectorLength(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

ViewUpdate HomeView(ViewDescStruct_TYP& d, const SceneBounds& bounds, int clientWidth, int clientHeight) {
    // Tested before the description is reset, so a refused call leaves the old view intact. The
    // width is also a divisor below.
    if (clientWidth <= 0 || clientHeight <= 0)
        return ViewUpdate::kNone;
    const sm::Vec3 lo = V(bounds.min), hi = V(bounds.max);
    const sm::Vec3 c = sm::Scale(sm::Add(lo, hi), 0.5f);
    d = ViewDescStruct_TYP{};
    d.up[2] = 1.0f;
    const sm::Vec3 eye = sm::Add(c, {-3.0f, 0.0f, 2.0f});
    SetEyeTarget(d, eye, c);
    d.farPlane = 1.25f * sm::Length(sm::Sub(hi, eye));
    d.nearPlane = 0.5f * sm::Length(sm::Sub(lo, eye));
    d.orthographic = 0;
    d.autoNearFar = 1;
    // The offset (-3, 0, 2) makes this about 3.61 for any scene. ShowAll replaces eye distance and
    // window size, so what lasts from these lines is the view direction and the window's aspect.
    const float dist = sm::Length(sm::Sub(c, eye));
    const float top = 0.75f * dist * float(clientHeight) / float(clientWidth);
    SetWindow(d, -0.75f * dist, 0.75f * dist, top, -top);
    ShowAll(d, bounds);
    return ViewUpdate::kWholeDesc;
}

ViewUpdate ShowAll(ViewDescStruct_TYP& d, const SceneBounds& bounds) {
    const sm::Vec3 lo = V(bounds.min), hi = V(bounds.max);
    // Taken before the eye and target are overwritten; the new eye is placed along this direction
    // from the box centre.
    const sm::Vec3 dir = sm::Normalize(sm::Sub(EyeOf(d), TargetOf(d)));
    const sm::Vec3 c = sm::Scale(sm::Add(lo, hi), 0.5f);
    float s = sm::Length(sm::Sub(hi, lo));
    // A scene that is a single point still needs an eye apart from the target.
    if (!(s > 1e-6f))
        s = 1.0f;
    const float w = d.right - d.left, h = d.top - d.bottom;
    float left = -s / 2, right = s / 2, top = s / 2, bottom = -s / 2;
    // The longer side is stretched by the old aspect. With a diagonal of 10 and a 4 x 2 window, q
    // is 2 and the result is 20 x 10. A window without area becomes square.
    if (w > 0 && h > 0) {
        const float q = w / h;
        if (w > h) {
            left *= q;
            right *= q;
        } else {
            top /= q;
            bottom /= q;
        }
    }
    SetEyeTarget(d, sm::Add(c, sm::Scale(dir, 1.5f * s)), c);
    SetWindow(d, left, right, top, bottom);
    return ViewUpdate::kWholeDesc;
}

ViewUpdate Pan(ViewDescStruct_TYP& d, float dx, float dy) {
    const sm::Vec3 up = sm::Load3(d.up);
    const sm::Vec3 v = sm::Sub(EyeOf(d), TargetOf(d));
    const sm::Vec3 upXv = sm::Cross(up, v);
    const sm::Vec3 side = sm::Normalize(upXv);
    // v x (up x v) is the part of up at right angles to the view, so side and up2 span the view
    // window even when the camera looks down at a slant.
    const sm::Vec3 up2 = sm::Normalize(sm::Cross(v, upXv));
    const float w = d.right - d.left, h = d.top - d.bottom;
    const sm::Vec3 delta = sm::Add(sm::Scale(side, w * dx), sm::Scale(up2, h * dy));
    // Moving both points by the same delta keeps direction and distance.
    SetEyeTarget(d, sm::Add(EyeOf(d), delta), sm::Add(TargetOf(d), delta));
    return ViewUpdate::kEyeAtUp;
}

ViewUpdate Rotate(ViewDescStruct_TYP& d, float yaw, float pitch, bool aroundEye) {
    const sm::Vec3 up = sm::Load3(d.up);
    const sm::Vec3 eye = EyeOf(d), target = TargetOf(d);
    const sm::Vec3 v = sm::Sub(eye, target);
    if (AlongUp(up, v))
        return ViewUpdate::kNone;
    const sm::Vec3 axis = sm::Cross(up, v);
    const sm::Vec3 up2 = sm::Cross(v, axis);
    // Pitch comes first because its axis belongs to the view before the yaw; for row vectors the
    // left matrix acts first. A yaw of 0.5 is a quarter turn.
    const sm::Mat4 m = sm::Multiply(RotationAxis(axis, -pitch * kPi), sm::RotationZ(yaw * kPi));
    // Refused when the camera would turn over the top, or end looking along the up axis.
    if (sm::TransformCoord(up2, m).z < 0.0f)
        return ViewUpdate::kNone;
    // The test above can still pass right at the pole. This second one ensures that the stored
    // view has a side axis for the next turn.
    const sm::Vec3 turned = sm::TransformCoord(v, m);
    if (AlongUp(up, turned))
        return ViewUpdate::kNone;
    if (aroundEye)
        SetEyeTarget(d, eye, sm::Sub(eye, turned));
    else
        SetEyeTarget(d, sm::Add(target, turned), target);
    return ViewUpdate::kEyeAtUp;
}

// Both comparisons are false for NaN, so that is refused along with zero and negative factors.
bool ZoomFactorAccepted(float factor) {
    return factor > 0.01f && factor < 100.0f;
}

// Distance and window shrink or grow together, which keeps the angle of view. Factor 0.5 turns an
// eye distance of 10 and a window from -4 to 4 into 5 and -2 to 2.
ViewUpdate ZoomCentered(ViewDescStruct_TYP& d, float factor) {
    if (!ZoomFactorAccepted(factor))
        return ViewUpdate::kNone;
    const sm::Vec3 target = TargetOf(d);
    SetEyeTarget(d, sm::Add(target, sm::Scale(sm::Sub(EyeOf(d), target), factor)), target);
    const float cx = (d.left + d.right) / 2, cy = (d.top + d.bottom) / 2;
    const float w = d.right - d.left, h = d.top - d.bottom;
    SetWindow(d, cx - factor * w / 2, cx + factor * w / 2, cy + factor * h / 2, cy - factor * h / 2);
    return ViewUpdate::kWholeDesc;
}

ViewUpdate ScaleEyeDistance(ViewDescStruct_TYP& d, float factor) {
    const sm::Vec3 target = TargetOf(d);
    SetEyeTarget(d, sm::Add(target, sm::Scale(sm::Sub(EyeOf(d), target), factor)), target);
    return ViewUpdate::kEyeAtUp;
}

ViewUpdate RaiseEye(ViewDescStruct_TYP& d, float fraction, bool withTarget) {
    // Measured before the eye moves. A fraction of 0.1 at distance 20 lifts by 2 units.
    const float k = fraction * sm::Length(sm::Sub(EyeOf(d), TargetOf(d)));
    d.eye[2] += k;
    if (withTarget)
        d.target[2] += k;
    return ViewUpdate::kEyeAtUp;
}

ViewUpdate Walk(ViewDescStruct_TYP& d, float sideways, float backwards) {
    const sm::Vec3 v = sm::Sub(EyeOf(d), TargetOf(d));
    // Dropping z keeps the walk level however steeply the camera looks. The step is a fixed world
    // length: a value of 0.1 moves 2 units.
    const sm::Vec3 b = sm::Normalize({v.x, v.y, 0.0f});
    const sm::Vec3 s = sm::Cross(sm::Load3(d.up), b);
    const sm::Vec3 delta = sm::Scale(sm::Add(sm::Scale(s, sideways), sm::Scale(b, backwards)), 20.0f);
    SetEyeTarget(d, sm::Add(EyeOf(d), delta), sm::Add(TargetOf(d), delta));
    return ViewUpdate::kEyeAtUp;
}

// On failure out keeps its old value, which ZoomTowardHit relies on. For an eye at the origin, a
// target at (0, 0, -10) and the point (3, 0, -4) the result is (0, 0, -4).
bool ProjectOntoViewAxis(Vec3f eye, Vec3f target, Vec3f point, Vec3f* out) {
    const sm::Vec3 n = sm::Normalize(sm::Sub(V(target), V(eye)));
    const sm::Plane plane{n.x, n.y, n.z, -sm::Dot(n, V(point))};
    sm::Vec3 hit;
    if (!sm::PlaneIntersectLine(plane, V(eye), V(target), &hit))
        return false;
    *out = F(hit);
    return true;
}

ViewUpdate ZoomTowardHit(ViewDescStruct_TYP& d, float factor, Vec3f hit) {
    if (!ZoomFactorAccepted(factor))
        return ViewUpdate::kNone;
    const sm::Vec3 p = V(hit);
    const sm::Vec3 e0 = EyeOf(d), t0 = TargetOf(d);
    const float d0 = sm::Length(sm::Sub(t0, e0));
    const bool toward = factor <= 1.0f;
    const float a = toward ? factor : 1.0f / factor;
    // The share of the way to the hit that is travelled. Factor 0.9 gives 0.25, and its reciprocal
    // the same step backwards. With a between 0.01 and 1, k stays between about 0.19 and 0.81, so
    // the eye stops short of the point.
    const float k = (1.3f - a) / 1.6f;
    const float s = k * sm::Length(sm::Sub(p, e0));
    const sm::Vec3 dir = sm::Normalize(sm::Sub(p, e0));
    const float sgn = toward ? 1.0f : -1.0f;
    // Starts as the old target, which stays in use if the projection finds no intersection.
    Vec3f t1 = F(t0);
    ProjectOntoViewAxis(F(e0), F(t0), hit, &t1);
    const sm::Vec3 move = sm::Scale(dir, sgn * s);
    const sm::Vec3 eye = sm::Add(e0, move);
    SetEyeTarget(d, eye, sm::Add(V(t1), move));
    d.nearPlane = 0.05f;
    d.farPlane = 1000.0f;
    Vec3f t2;
    // The move may bend the view axis away from the hit's depth, so the target is projected again.
    // The window then scales with the distance: 8 wide at 10 becomes 4 wide at 5.
    if (ProjectOntoViewAxis(F(eye), Target(d), hit, &t2)) {
        sm::Store3(V(t2), d.target);
        const float w = d.right - d.left, h = d.top - d.bottom;
        if (d0 > 0.01f && w > 0.00001f) {
            const float hw = (w / 2) * sm::Length(sm::Sub(V(t2), eye)) / d0;
            const float hh = hw * h / w;
            SetWindow(d, -hw, hw, hh, -hh);
        }
    }
    return ViewUpdate::kWholeDesc;
}

ViewUpdate ZoomWithoutHit(ViewDescStruct_TYP& d, float factor, int cursorX, int cursorY, int clientWidth,
                          int clientHeight) {
    if (!ZoomFactorAccepted(factor) || clientWidth <= 0 || clientHeight <= 0)
        return ViewUpdate::kNone;
    const float d0 = sm::Length(sm::Sub(TargetOf(d), EyeOf(d)));
    const float m = std::max(d0, 0.27f);
    const ViewDescStruct_TYP saved = d;
    const float dx = float(cursorX) / float(clientWidth) - 0.5f;
    // Client y grows downwards and the window's y upwards, hence the minus. Pixel 600 of 800 gives
    // dx = 0.25.
    const float dy = -(float(cursorY) / float(clientHeight) - 0.5f);
    Pan(d, dx, dy);
    ZoomCentered(d, factor);
    // Must run while the window is still scaled. With factor 0.5, dx 0.25 and a window 8 wide, the
    // first pan goes 2 units over and this one 1 unit back, which leaves the eye nearer to the
    // cursor's point.
    Pan(d, -dx, -dy);
    SetWindow(d, saved.left, saved.right, saved.top, saved.bottom);
    d.copyLeft = saved.copyLeft;
    d.copyRight = saved.copyRight;
    d.copyTop = saved.copyTop;
    d.copyBottom = saved.copyBottom;
    const sm::Vec3 eye = EyeOf(d);
    // Puts the target back at its old distance, at least 0.27, so repeated zooming in does not
    // slow down as the eye closes on it.
    sm::Store3(sm::Add(eye, sm::Scale(sm::Normalize(sm::Sub(TargetOf(d), eye)), m)), d.target);
    return ViewUpdate::kWholeDesc;
}

// In a 1000 x 1000 client, (195, 250) lies in zone 0 with both factors 0.5. The factors of the
// middle row and column run from 1 down to 0 across the zone, and WalkZoneStep does not use them.
// The client needs an area, since its size is a divisor.
int GetWalkZone(int width, int height, int x, int y, float* horizontal, float* vertical) {
    const float w = float(width), h = float(height), fx = float(x), fy = float(y);
    int row, column;
    if (fy < 0.5f * h) {
        row = 0;
        *vertical = std::fabs(fy - 0.5f * h) / (0.5f * h);
    } else if (fy < 0.7f * h) {
        row = 1;
        *vertical = std::fabs(fy - 0.7f * h) / (0.2f * h);
    } else {
        row = 2;
        *vertical = std::fabs(fy - 0.7f * h) / (0.3f * h);
    }
    if (fx < 0.39f * w) {
        column = 0;
        *horizontal = std::fabs(fx - 0.39f * w) / (0.39f * w);
    } else if (fx < 0.71f * w) {
        column = 1;
        *horizontal = std::fabs(fx - 0.71f * w) / (0.32f * w);
    } else {
        column = 2;
        *horizontal = std::fabs(fx - 0.71f * w) / (0.29f * w);
    }
    return 3 * row + column;
}

uint32_t WalkZoneCursor(int zone) {
    static const uint32_t cursors[9] = {803, 809, 806, 807, 804, 808, 802, 801, 805};
    return zone >= 0 && zone < 9 ? cursors[zone] : 804;
}

ViewUpdate WalkZoneStep(ViewDescStruct_TYP& d, int zone, float hf, float vf) {
    switch (zone) {
    case 0:
        // A negative step walks forwards. Zones 0 and 2 walk at half the rate of zone 1 because
        // they turn as well.
        Walk(d, 0, -1.5f * vf);
        Rotate(d, 1.5f * hf, 0, true);
        break;
    case 1:
        Walk(d, 0, -3 * vf);
        break;
    case 2:
        Walk(d, 0, -1.5f * vf);
        Rotate(d, -1.5f * hf, 0, true);
        break;
    case 3:
        Rotate(d, 1.5f * hf, 0, true);
        break;
    case 5:
        Rotate(d, -1.5f * hf, 0, true);
        break;
    case 6:
        Walk(d, -3 * hf, 0);
        break;
    case 7:
        Walk(d, 0, 3 * vf);
        break;
    case 8:
        Walk(d, 3 * hf, 0);
        break;
    default:
        return ViewUpdate::kNone;
    }
    return ViewUpdate::kEyeAtUp;
}

ViewUpdate ApplyViewpoint(ViewDescStruct_TYP& d, const Viewpoint& vp, int32_t bufferWidth,
                          int32_t bufferHeight) {
    if (bufferWidth <= 0)
        return ViewUpdate::kNone;
    const sm::Vec3 eye = sm::Load3(vp.eye), target = sm::Load3(vp.target);
    const float dist = sm::Length(sm::Sub(eye, target));
    const float w = 2.0f * dist * std::atan(vp.viewValue);
    const float h = w * float(bufferHeight) / float(bufferWidth);
    SetEyeTarget(d, eye, target);
    SetWindow(d, -w / 2, w / 2, h / 2, -h / 2);
    return ViewUpdate::kWholeDesc;
}

// Turning about z leaves the eye's height and its angle to the vertical alone, so the pole tests
// of Rotate are not needed here.
ViewUpdate AutoRotate(ViewDescStruct_TYP& d, float angle) {
    const sm::Vec3 target = TargetOf(d);
    const sm::Vec3 v = sm::TransformCoord(sm::Sub(EyeOf(d), target), sm::RotationZ(angle));
    sm::Store3(sm::Add(target, v), d.eye);
    return ViewUpdate::kEyeAtUp;
}

ViewUpdate FitWindowHeight(ViewDescStruct_TYP& d, float height) {
    // With top 3, bottom -1 and height 2 the middle is 1, and the new edges are 2 and 0.
    const float m = (d.top + d.bottom) / 2;
    SetWindow(d, d.left, d.right, m + height / 2, m - height / 2);
    return ViewUpdate::kWholeDesc;
}

} // namespace vi::viewer
