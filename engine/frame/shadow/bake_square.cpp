/*
 * Computes the geometry of shadow baking without touching a device. PlanBakeSquare fits a box
 * around a subset's faces and turns it into a matrix to the unit square; PlanSquareWorld joins
 * that with the subset's placement. The world matrices then feed the texture size, the bake camera
 * and the light cameras, while the model-space square gives the texture coordinates. Functions
 * that can fail report it by their result or, for light views, by the plan's made flag.
 */
#include "engine/frame/shadow/bake_square.h"

#include <cmath>
#include <cstring>

#include "engine/scene/scene_records.h"

namespace ZTX {

using smath::Mat4;
using smath::Vec3;

namespace {

// Compared with squared lengths, so it stands for a length of 0.0001.
constexpr float kTinySquared = 1e-8f;

// The position of the vertex that face corner k names, or false when the corner lies outside the mesh.
bool CornerVertex(const BakeMeshView& mesh, uint64_t k, uint8_t** vertex) {
    if (k >= mesh.indexCount)
        return false;
    const uint32_t index = mesh.indices[k];
    if (index >= mesh.vertexCount)
        return false;
    *vertex = mesh.vertices + size_t(index) * mesh.vertexSize;
    return true;
}

// The corner range of the faces, checked against the index count.
bool CornerRange(const BakeMeshView& mesh, uint32_t firstFace, uint32_t faceCount, uint64_t* begin,
                 uint64_t* end) {
    *begin = uint64_t(firstFace) * 3;
    *end = (uint64_t(firstFace) + faceCount) * 3;
    // The products are formed in 64 bits so that large face numbers cannot wrap past the check.
    // Faces 10 to 13 need corners 30 to 41, hence at least 42 indices. Twelve bytes are the three
    // position floats.
    return mesh.vertices && mesh.indices && mesh.vertexSize >= 12 && *end <= mesh.indexCount;
}

Vec3 LoadPosition(const uint8_t* vertex) {
    float p[3];
    // Copied bytewise, since the vertex size need not keep floats aligned.
    std::memcpy(p, vertex, sizeof p);
    return {p[0], p[1], p[2]};
}

// Rounds up: 300 gives 512, and 0 gives 1. The input must not exceed 2^31, the largest power that
// fits; BakeSideSize passes at most 512.
uint32_t SmallestPowerOfTwoAtLeast(uint32_t n) {
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

Mat4 ScalingMatrix(float x, float y, float z) {
    Mat4 r = smath::Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Vec3 SubsetBakeNormal(const SubsetStruct_TYP& s) {
    const Vec3 n = smath::Load3(s.normal);
    if (smath::Dot(n, n) < kTinySquared)
        return smath::Load3(s.mirrorPlane);
    return n;
}

BakeFrame SubsetBakeFrame(const SubsetStruct_TYP& s) {
    BakeFrame f;
    f.d = smath::Load3(s.normal);
    f.t = smath::Load3(s.tangent);
    if (smath::Dot(f.d, f.d) < kTinySquared) {
        const float a = s.mirrorPlane[0], b = s.mirrorPlane[1];
        f.d = smath::Load3(s.mirrorPlane);
        // (-b, a, 0) is perpendicular to (a, b, c), as -ba + ab = 0. For the normal (0, 1, 0) the
        // tangent is (-1, 0, 0) and the cross product gives (0, 0, 1). With a and b both 0 it
        // would vanish, so the x axis steps in.
        f.t = (a == 0.0f && b == 0.0f) ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{-b, a, 0.0f};
    }
    f.b = smath::Cross(f.d, f.t);
    return f;
}

bool PlanBakeSquare(const BakeFrame& frame, const BakeMeshView& mesh, uint32_t firstFace, uint32_t faceCount,
                    BakeSquareMatrices* out) {
    uint64_t begin = 0, end = 0;
    if (!out || !CornerRange(mesh, firstFace, faceCount, &begin, &end))
        return false;
    // With the axes as rows the matrix leads from frame coordinates to model space; its inverse
    // brings the vertices into the frame.
    Mat4 frameMatrix = smath::Identity();
    const Vec3 rows[3] = {frame.t, frame.b, frame.d};
    for (int i = 0; i < 3; ++i) {
        frameMatrix.m[i][0] = rows[i].x;
        frameMatrix.m[i][1] = rows[i].y;
        frameMatrix.m[i][2] = rows[i].z;
    }
    Mat4 inverseFrame;
    float det = 0.0f;
    if (!smath::Inverse(frameMatrix, inverseFrame, &det))
        return false;

    Vec3 lo{1e10f, 1e10f, 1e10f}, hi{-1e10f, -1e10f, -1e10f};
    for (uint64_t k = begin; k < end; ++k) {
        uint8_t* vertex = nullptr;
        if (!CornerVertex(mesh, k, &vertex))
            return false;
        const Vec3 p = smath::TransformCoord(LoadPosition(vertex), inverseFrame);
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    const Vec3 size = smath::Sub(hi, lo);
    // Written as a negated comparison so that a NaN size is refused too.
    if (!(smath::Length(size) >= 0.001f))
        return false;
    // A flat subset has no depth in its frame; scaling that axis by 1 keeps the matrix finite and
    // invertible. A box from (2, 3, 0) to (6, 5, 0) is moved by (-2, -3, 0) and scaled by (0.25,
    // 0.5, 1), so (4, 4, 0) lands at (0.5, 0.5, 0).
    auto inverseOf = [](float v) { return v != 0.0f ? 1.0f / v : 1.0f; };
    out->square = smath::Multiply(smath::Multiply(inverseFrame, smath::Translation(-lo.x, -lo.y, -lo.z)),
                                  ScalingMatrix(inverseOf(size.x), inverseOf(size.y), inverseOf(size.z)));
    return smath::Inverse(out->square, out->inverseSquare, &det);
}

bool PlanSquareWorld(const Mat4& square, const Mat4& placement, Mat4* worldToSquare, Mat4* squareToWorld) {
    Mat4 inversePlacement;
    float det = 0.0f;
    if (!smath::Inverse(placement, inversePlacement, &det))
        return false;
    *worldToSquare = smath::Multiply(inversePlacement, square);
    return smath::Inverse(*worldToSquare, *squareToWorld, &det);
}

// Counts up to 512 round up to a power of two, larger ones go down a step: 100 gives 128, 600
// gives 512, 1500 gives 1024, and 4096 itself gives 2048. A texel size of zero or less yields the
// smallest side, 2.
uint32_t BakeSideSize(float extent, float texel) {
    const float q = texel > 0.0f ? extent / texel : 0.0f;
    // Counts beyond the largest size all become it; NaN counts as the smallest.
    const uint32_t n = q >= 8192.0f ? 8192u : (q > 0.0f ? uint32_t(q) : 0u);
    if (n > 4096)
        return 4096;
    if (n > 2048)
        return 2048;
    if (n > 1024)
        return 1024;
    if (n > 512)
        return 512;
    if (n < 2)
        return 2;
    return SmallestPowerOfTwoAtLeast(n);
}

bool IsSingleFacePanel(uint32_t faceCount, uint32_t classWord) {
    const uint32_t c = classWord & ~0xFFFu;
    return faceCount == 1 && (c == 0xA000 || c == 0xB000);
}

void BakeTextureSize(const BakeSizeInput& in, uint32_t* width, uint32_t* height) {
    uint32_t w = BakeSideSize(in.extentU, in.texel);
    uint32_t h = BakeSideSize(in.extentV, in.texel);
    // This first limit drops straight to 512 instead of halving: a side of 2048 against a main
    // width of 1920 becomes 512, and the enlargements below start from there.
    if (in.mainWidth && w > in.mainWidth)
        w = 512;
    if (in.mainHeight && h > in.mainHeight)
        h = 512;
    if (in.singleFacePanel) {
        w *= 2;
        h *= 2;
    }
    if (in.classF) {
        const uint32_t k = in.bakeLevel == 5 ? 2 : 4;
        w *= k;
        h *= k;
        // The ratio is taken before the limits so that the shape survives them: 4096 x 1024 has
        // ratio 4 and becomes 2048 x 512.
        const double r = double(w) / double(h);
        if (w > 2048) {
            w = 2048;
            h = uint32_t(2048.0 / r + 0.5);
        }
        if (h > 2048) {
            h = 2048;
            w = uint32_t(2048.0 * r + 0.5);
        }
    }
    // Each side is halved on its own, so the ratio can change here. Stopping at 2 keeps a tiny
    // main size from bringing a side to zero.
    while (in.mainWidth && w > in.mainWidth && w > 2)
        w /= 2;
    while (in.mainHeight && h > in.mainHeight && h > 2)
        h /= 2;
    *width = w < 1 ? 1 : w;
    *height = h < 1 ? 1 : h;
}

// Measures the moved corners, so any scale in the placement is part of the lengths.
void SquareExtents(const Mat4& squareToWorld, float* extentU, float* extentV) {
    const Vec3 a = smath::TransformCoord({0, 0, 0}, squareToWorld);
    const Vec3 u = smath::TransformCoord({1, 0, 0}, squareToWorld);
    const Vec3 v = smath::TransformCoord({0, 1, 0}, squareToWorld);
    *extentU = smath::Length(smath::Sub(u, a));
    *extentV = smath::Length(smath::Sub(v, a));
}

BakeViewPlan PlanBakeView(const Mat4& squareToWorld, const Mat4& placement, Vec3 normal) {
    const Vec3 a = smath::TransformCoord({0, 0, 0}, squareToWorld);
    const Vec3 v = smath::TransformCoord({0, 1, 0}, squareToWorld);
    const Vec3 c = smath::TransformCoord({0.5f, 0.5f, 0}, squareToWorld);
    // The difference of two moved points removes the placement's translation and leaves a
    // direction. It is not normalized: the eye stands as far from the centre as this vector is
    // long, and at length 1 the square lies just inside the far plane of 1.01.
    const Vec3 n =
        smath::Sub(smath::TransformCoord(normal, placement), smath::TransformCoord({0, 0, 0}, placement));
    BakeViewPlan p{};
    float e1 = 0.0f, e2 = 0.0f;
    SquareExtents(squareToWorld, &e1, &e2);
    smath::Store3(smath::Add(c, n), p.eye);
    smath::Store3(c, p.target);
    smath::Store3(smath::Sub(v, a), p.up);
    p.width = 0.999f * e1;
    p.height = 0.999f * e2;
    p.nearPlane = 0.01f;
    p.farPlane = 1.01f;
    return p;
}

bool WriteBakeCoordinates(const Mat4& square, const BakeMeshView& mesh, uint32_t firstFace,
                          uint32_t faceCount) {
    uint64_t begin = 0, end = 0;
    // In a 40-byte vertex the pair fills bytes 32 to 39, clear of the position at the start.
    if (mesh.vertexSize < 40 || !CornerRange(mesh, firstFace, faceCount, &begin, &end))
        return false;
    // All corners are checked before the first write, so a bad index cannot leave the mesh half
    // changed.
    for (uint64_t k = begin; k < end; ++k) {
        uint8_t* vertex = nullptr;
        if (!CornerVertex(mesh, k, &vertex))
            return false;
    }
    // A vertex shared by several faces is written repeatedly with the same value, since its
    // position is not touched.
    for (uint64_t k = begin; k < end; ++k) {
        uint8_t* vertex = nullptr;
        CornerVertex(mesh, k, &vertex);
        const Vec3 q = smath::TransformCoord(LoadPosition(vertex), square);
        // The square's second axis points up in the bake image while texture v runs down: (0.25,
        // 0.75) is stored as (0.25, 0.25).
        const float uv[2] = {q.x, 1.0f - q.y};
        std::memcpy(vertex + mesh.vertexSize - sizeof uv, uv, sizeof uv);
    }
    return true;
}

LightViewPlan PlanLightView(const LightViewInput& in) {
    LightViewPlan plan{};
    const Vec3 p0 = smath::TransformCoord({0, 0, 0}, in.squareToWorld);
    Vec3 n = smath::Normalize(smath::Sub(smath::TransformCoord(in.normal, in.placement),
                                         smath::TransformCoord({0, 0, 0}, in.placement)));
    // Signed distance of the light from the subset's plane, positive on the side the normal points
    // to.
    float dist = smath::Dot(in.light, n) - smath::Dot(p0, n);
    if (!(dist >= 0.01f)) {
        if (!in.twoSided || !(-dist >= 0.01f))
            return plan; // behind a one-sided subset, or in the plane
        // Turning the normal and the distance round lets the rest treat the back as a front.
        plan.mirrored = true;
        n = smath::Scale(n, -1.0f);
        dist = -dist;
    }
    Vec3 e1 = smath::Sub(smath::TransformCoord({1, 0, 0}, in.squareToWorld), p0);
    const Vec3 e2 = smath::Sub(smath::TransformCoord({0, 1, 0}, in.squareToWorld), p0);
    const float l1 = smath::Length(e1), l2 = smath::Length(e2);
    if (!(l1 > 0.0f) || !(l2 > 0.0f))
        return plan;
    // Seen from behind, the first side runs the other way; the sample offset below follows the
    // turned direction.
    if (plan.mirrored)
        e1 = smath::Scale(e1, -1.0f);
    const Vec3 light = smath::Add(
        in.light, smath::Add(smath::Scale(e1, in.offsetU / l1), smath::Scale(e2, in.offsetV / l2)));
    // The point of the plane straight below the shifted light. The shift runs along the square's
    // sides, so the distance still holds. In square coordinates it may lie outside 0 to 1, when
    // the light stands beside the square.
    const Vec3 foot = smath::Sub(light, smath::Scale(n, dist));
    const Vec3 f = smath::TransformCoord(foot, in.worldToSquare);

    ViewDescStruct_TYP& d = plan.desc;
    smath::Store3(light, d.eye);
    smath::Store3(foot, d.target);
    smath::Store3(smath::Scale(e2, 1.0f / l2), d.up);
    // A near plane at or behind the eye cannot be projected: it never comes closer than 0.01.
    const float nearPlane = in.directional ? dist - in.nearSpan : 0.01f;
    d.nearPlane = nearPlane < 0.01f ? 0.01f : nearPlane;
    // The far plane stops 0.005 short of the subset, which keeps its own surface out of the view.
    // A directional light at distance 10 with a near span of 4 sees depths from 6 to 9.995.
    d.farPlane = dist - 0.005f;
    // The window edges are world lengths from the foot, which makes the view off-centre. For a
    // side of 4 and f.x = 0.25 they are -1 and 3; mirrored, -3 and 1.
    d.left = plan.mirrored ? f.x * l1 - l1 : -f.x * l1;
    d.right = d.left + l1;
    d.bottom = -f.y * l2;
    d.top = d.bottom + l2;
    d.copyLeft = d.left;
    d.copyRight = d.right;
    d.copyTop = d.top;
    d.copyBottom = d.bottom;
    d.orthographic = 0;
    d.autoNearFar = 0;
    // Fails when no depth is left: at distance 0.012 the far plane is 0.007, nearer than the least
    // near plane of 0.01.
    plan.made = d.farPlane > d.nearPlane;
    return plan;
}

} // namespace ZTX
