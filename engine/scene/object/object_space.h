#pragma once
// The spatial tests of scene objects over plain numbers: a bounding sphere against planes, the size of an
// object on the screen, the billboard turn, the section-plane decision, and the ray against a subset's faces
// with the choice of the hit that picking keeps. Windows-free; the objects' own calls feed them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"

namespace ZTX {

// The sphere against planes 2.. (the frustum's sides). With nearOut: its range along plane 0 (the near
// plane), planes 0 and 1 untested; otherwise also against planes 0 and 1. No planes: false. The centre is
// moved by mirror when given.
bool SphereAgainstPlanes(smath::Vec3 centre, float radius, const smath::Plane* planes, size_t count,
                         const smath::Mat4* mirror, float* nearOut, float* farOut);

// Diameter in pixels of the sphere on a w x h screen: the centre and a point one radius away along the
// screen's upward direction, projected. When the centre lies behind (z < 0) the first box corner in front
// stands in; allBehind is set (and 0 returned) when there is none.
float ProjectedSphereDiameter(smath::Vec3 centre, float radius, const float min[3], const float max[3],
                              const smath::Mat4& viewProjection, const smath::Mat4& inverseViewProjection,
                              uint32_t width, uint32_t height, bool* allBehind);

// The turn of a billboard about its centre: its y axis along the view direction, its z axis along the view's
// up (made perpendicular to the direction). The world matrix becomes world x result.
smath::Mat4 FaceViewTurn(smath::Vec3 centre, smath::Vec3 eye, smath::Vec3 target, smath::Vec3 up);

// True when the eye (in object space) lies behind the section plane: x < 0 for an object whose determinant is
// not negative, x > 0 for a mirrored one.
bool EyeBehindSectionPlane(const float plane[4], smath::Vec3 eye, float determinant);

// One ray hit of a face.
struct RayHit {
    uint32_t face; // index in the bucket mesh
    float u, v;    // point = p0 + u (p1 - p0) + v (p2 - p0)
    float t;       // along the ray, in units of its direction
    float facing;  // ((p1 - p0) x (p2 - p0)) . dir: positive for a face turned away
};

// The hits of faces [firstFace, firstFace + faceCount) (16-bit indices into vertices of stride bytes), in
// face order; with nearestOnly only the nearest. Faces or corners outside the buffers are skipped.
void IntersectFaces(const void* vertices, uint32_t vertexCount, uint32_t stride, const uint16_t* indices,
                    uint32_t indexCount, uint32_t firstFace, uint32_t faceCount, smath::Vec3 origin,
                    smath::Vec3 dir, bool nearestOnly, std::vector<RayHit>& hits);

// The user clip plane as picking applies it: hits count only on the plane's kept side, given the distance at
// which the ray crosses it.
struct PickClip {
    bool applies = false;
    bool eyeBehind = false;
    float crossing = 0.0f;
};

struct PickBest {
    bool farthest = false;
    float best = 1e20f; // -1e20 when farthest
    bool hit = false;
    uint32_t face = 0;
    float u = 0.0f, v = 0.0f;
    float t = 0.0f; // ray parameter of the best hit
};

// Takes the hits, in order, that improve the best (nearest: distance < best; farthest: distance >= best),
// lie on the kept side of the clip plane and, with cullBackFaces, are not turned away. distances: the
// distance compared for each hit (null: its t). True when one was taken.
bool TakeHits(const std::vector<RayHit>& hits, const float* distances, bool cullBackFaces,
              const PickClip& clip, PickBest& best);

} // namespace ZTX
