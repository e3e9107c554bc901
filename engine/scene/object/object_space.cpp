/*
 * Works out the geometry behind culling, billboards and picking from numbers passed in, with no
 * state kept between calls. Picking runs in two steps: IntersectFaces gathers a subset's ray hits,
 * and TakeHits folds them into a PickBest that the caller carries from subset to subset. The clip
 * and back-face rules sit in the second step, so a caller that needs them must ask the first for
 * all hits.
 */
#include "engine/scene/object/object_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZTX {

using namespace smath;

bool SphereAgainstPlanes(Vec3 centre, float radius, const Plane* planes, size_t count, const Mat4* mirror,
                         float* nearOut, float* farOut) {
    if (count == 0 || !planes)
        return false;
    const Vec3 p = mirror ? TransformCoord(centre, *mirror) : centre;
    // A sphere is rejected only when it lies wholly behind a plane: with radius 2, a distance of
    // -1.5 passes and -2.5 fails.
    for (size_t i = 2; i < count; ++i)
        if (PlaneDotCoord(planes[i], p) < -radius)
            return false;
    const float d0 = PlaneDotCoord(planes[0], p);
    if (nearOut) {
        *nearOut = d0 - radius;
        if (farOut)
            *farOut = d0 + radius;
        return true;
    }
    if (d0 < -radius)
        return false;
    return !(count > 1 && PlaneDotCoord(planes[1], p) < -radius);
}

float ProjectedSphereDiameter(Vec3 centre, float radius, const float min[3], const float max[3],
                              const Mat4& vp, const Mat4& ivp, uint32_t width, uint32_t height,
                              bool* allBehind) {
    if (allBehind)
        *allBehind = false;
    Vec3 q = TransformCoord(centre, vp);
    if (q.z < 0.0f) {
        for (int k = 0; k < 8; ++k) {
            const Vec3 corner{(k & 1) ? min[0] : max[0], (k & 2) ? min[1] : max[1],
                              (k & 4) ? min[2] : max[2]};
            q = TransformCoord(corner, vp);
            if (q.z > 0.0f)
                break;
        }
        if (q.z < 0.0f) {
            if (allBehind)
                *allBehind = true;
            return 0.0f;
        }
    }
    // One step up on the screen is brought back to the world to find which way the radius should
    // point.
    const Vec3 p = TransformCoord({q.x, q.y + 1.0f, q.z}, ivp);
    const Vec3 upward = Normalize(Sub(p, centre));
    const Vec3 s = TransformCoord(Add(centre, Scale(upward, radius)), vp);
    // Projected coordinates span -1 to 1, two units for the full width, hence the halving: 0.1 on
    // 800 pixels is 40, and the diameter 80.
    const float dx = (s.x - q.x) * float(width) / 2.0f;
    const float dy = (s.y - q.y) * float(height) / 2.0f;
    return 2.0f * std::sqrt(dx * dx + dy * dy);
}

Mat4 FaceViewTurn(Vec3 c, Vec3 eye, Vec3 target, Vec3 up) {
    const Vec3 d = Normalize(Sub(target, eye));
    // An up that is not perpendicular to the direction would shear the billboard: take the rotation's own.
    const Vec3 r = Normalize(Cross(d, Normalize(up)));
    const Vec3 u = Cross(r, d);
    Mat4 turn = Identity();
    const Vec3 rows[3] = {r, d, u};
    for (int i = 0; i < 3; ++i) {
        turn.m[i][0] = rows[i].x;
        turn.m[i][1] = rows[i].y;
        turn.m[i][2] = rows[i].z;
    }
    return Multiply(Multiply(Translation(-c.x, -c.y, -c.z), turn), Translation(c.x, c.y, c.z));
}

// A mirrored object reverses the side: plane (0,0,1,-5) with the eye at z 3 gives -2, behind for a
// positive determinant and not for a negative one.
bool EyeBehindSectionPlane(const float plane[4], Vec3 e, float determinant) {
    const float x = plane[0] * e.x + plane[1] * e.y + plane[2] * e.z + plane[3];
    return determinant < 0.0f ? x > 0.0f : x < 0.0f;
}

void IntersectFaces(const void* vertices, uint32_t vertexCount, uint32_t stride, const uint16_t* indices,
                    uint32_t indexCount, uint32_t firstFace, uint32_t faceCount, Vec3 origin, Vec3 dir,
                    bool nearestOnly, std::vector<RayHit>& hits) {
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    if (!base || !indices || stride < 12)
        return;
    const uint64_t faceLimit = indexCount / 3;
    const uint64_t end = std::min<uint64_t>(uint64_t(firstFace) + faceCount, faceLimit);
    auto corner = [&](uint16_t index, Vec3* out) {
        if (index >= vertexCount)
            return false;
        float p[3];
        std::memcpy(p, base + size_t(index) * stride, sizeof(p));
        *out = {p[0], p[1], p[2]};
        return true;
    };
    // Hits already in the list are left alone; nearestOnly replaces only what this call added.
    const size_t start = hits.size();
    for (uint64_t f = firstFace; f < end; ++f) {
        Vec3 p0, p1, p2;
        if (!corner(indices[3 * f], &p0) || !corner(indices[3 * f + 1], &p1) ||
            !corner(indices[3 * f + 2], &p2))
            continue;
        RayHit h;
        if (!RayTriangle(p0, p1, p2, origin, dir, &h.u, &h.v, &h.t))
            continue;
        h.face = uint32_t(f);
        h.facing = Dot(Cross(Sub(p1, p0), Sub(p2, p0)), dir);
        if (nearestOnly && hits.size() > start) {
            if (h.t < hits.back().t)
                hits.back() = h;
        } else {
            hits.push_back(h);
        }
    }
}

bool TakeHits(const std::vector<RayHit>& hits, const float* distances, bool cullBackFaces,
              const PickClip& clip, PickBest& best) {
    bool taken = false;
    for (size_t i = 0; i < hits.size(); ++i) {
        const RayHit& h = hits[i];
        const float d = distances ? distances[i] : h.t;
        // An equal distance replaces the best when the farthest is wanted and loses otherwise.
        // Written as negations, both tests also reject a NaN.
        if (best.farthest ? !(d >= best.best) : !(d < best.best))
            continue;
        // With the crossing at 4, an eye behind the plane keeps distances from 4 up, and an eye in
        // front keeps those below 4.
        if (clip.applies && (clip.eyeBehind ? !(clip.crossing <= d) : !(clip.crossing > d)))
            continue;
        if (cullBackFaces && h.facing > 0.0f)
            continue;
        best.best = d;
        best.hit = true;
        best.face = h.face;
        best.u = h.u;
        best.v = h.v;
        // t is kept beside the distance because the two can differ once distances are given, and
        // Pick rebuilds the hit point from t.
        best.t = h.t;
        taken = true;
    }
    return taken;
}

} // namespace ZTX
