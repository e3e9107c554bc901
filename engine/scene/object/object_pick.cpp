// The ray test of an object's model against a point of the window: nearest or farthest hit, back-face
// rules, transparency skipping and the user clip plane. The triangle test is the engine's own.
#include <cstring>
#include <vector>

#include "engine/render/material/material.h"
#include "engine/render/view/view.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"
#include "engine/scene/object/object_buffers.h"
#include "engine/scene/object/object_internal.h"
#include "engine/scene/object/object_space.h"
#include "engine/scene/model/subset_materials.h"
#include "engine/scene/model/zmx_mesh.h"
#include "formats/material/material_records.h"

namespace ZTX {

using namespace smath;

HRESULT Object_::Pick(uint8_t farthest, View_* view, uint8_t partProjection, const float* clipPlane,
                      const float point[3], uint8_t skipTransparent, ObjectPickResultStruct_TYP* result) {
    if (!result || !point)
        return E_INVALIDARG;
    *result = {};
    // A singular (flattened) world matrix has no inverse to bring the ray into the model: no hit.
    if (!model || !invertible)
        return S_OK;
    BillboardSwap swap(this, view);
    MakeCurrentObject(model, this);
    return model->Pick(farthest, view, partProjection, clipPlane, point, skipTransparent, result);
}

namespace {

// The model-space ray through a window point for a world transform S: origin on the near plane.
bool RayThrough(const Mat4& S, const Mat4& viewProjection, Vec3 p, Vec3* origin, Vec3* dir) {
    Mat4 inv;
    if (!Inverse(Multiply(S, viewProjection), inv, nullptr))
        return false;
    *origin = TransformCoord({p.x, p.y, 0.0f}, inv);
    *dir = Normalize(Sub(TransformCoord({p.x, p.y, 1.0f}, inv), *origin));
    return dir->x != 0.0f || dir->y != 0.0f || dir->z != 0.0f;
}

} // namespace

HRESULT Model_::Pick(uint8_t farthest, View_* view, uint8_t partProjection, const float* clipPlane,
                     const float point[3], uint8_t skipTransparent, ObjectPickResultStruct_TYP* result) {
    if (!result || !point)
        return E_INVALIDARG;
    *result = {};
    Object_* object = currentObject;
    if (unpickable || !object || !view)
        return S_OK;

    // Camera and the (part) projection; a view without projection gives no ray.
    float e[3], t[3], m[16];
    view->GetEyeAtUp(e, t, nullptr);
    Vec3 eyeW = Load3(e), targetW = Load3(t);
    if ((partProjection ? view->GetViewPartProjectionMatrix(m) : view->GetViewProjectionMatrix(m)) != 0)
        return S_OK;
    Mat4 vp, ivp;
    std::memcpy(vp.m, m, sizeof(m));
    if (!Inverse(vp, ivp, nullptr))
        return S_OK;
    const Vec3 p = Load3(point);
    const bool orthographic = view->Desc().orthographic != 0;
    if (orthographic) {
        const Vec3 oldEye = eyeW;
        eyeW = TransformCoord(p, ivp);
        targetW = Add(eyeW, Sub(targetW, oldEye));
    }

    const Mat4& world = *object->world;
    Vec3 origin{}, dir{};
    const bool animated = animation != nullptr;
    if (!animated && !RayThrough(world, vp, p, &origin, &dir))
        return S_OK;

    // The user clip plane: ignored when it crosses the line behind the eye, unless the eye is behind it.
    PickClip clip;
    if (clipPlane) {
        const Plane plane{clipPlane[0], clipPlane[1], clipPlane[2], clipPlane[3]};
        const Vec3 w = TransformCoord(p, ivp);
        Vec3 x;
        if (PlaneIntersectLine(plane, eyeW, w, &x)) {
            clip.eyeBehind = PlaneDotCoord(plane, eyeW) < 0.0f;
            if (Dot(Sub(x, eyeW), Sub(w, eyeW)) < 0.0f) {
                if (clip.eyeBehind)
                    return S_OK;
            } else {
                clip.applies = true;
                clip.crossing = animated ? Length(Sub(x, eyeW))
                                         : Length(Sub(TransformCoord(x, *object->inverse), origin));
            }
        }
    }

    if (animated) {
        float lo[3], hi[3];
        object->GetBounds(lo, hi);
        const Vec3 along =
            orthographic ? Normalize(Sub(targetW, eyeW)) : Normalize(Sub(TransformCoord(p, ivp), eyeW));
        if (!object->HasBounds() || !RayMeetsBox(lo, hi, eyeW, along))
            return S_OK;
    } else if (!RayMeetsBox(currentMin, currentMax, origin, dir)) {
        return S_OK;
    }

    const std::vector<ZMXMesh_*>* meshes = PrimaryMeshes();
    if (!meshes)
        return S_OK;
    PickBest best;
    best.farthest = farthest != 0;
    best.best = farthest ? -1e20f : 1e20f;
    ReadOnlyVertices vertices;
    ReadOnlyIndices indices;
    const ZMXMesh_* lockedMesh = nullptr;
    bool locked = false;
    std::vector<RayHit> hits;
    std::vector<float> distances;
    for (uint32_t i = 0; i < subsetCount; ++i) {
        const SubsetStruct_TYP& s = subsets[i];
        Material_* material =
            i < object->overrides.size() && object->overrides[i] ? object->overrides[i] : s.material;
        const bool transparent =
            object->alphaOverrideOn || (material && MaterialDiffuseAlpha(material) != 1.0f);
        if (skipTransparent && transparent && !noInstancing)
            continue;
        const bool cull = !farthest && material && !(material->flags & kMatFlagTwoSided);

        Mat4 transform = world;
        Vec3 o = origin, d = dir;
        if (animated) {
            transform = SubsetWorldTransform(this, object, s);
            if (!RayThrough(transform, vp, p, &o, &d))
                continue;
        }
        if (!farthest && s.planar && object->deformations.empty() && cull &&
            s.plane[0] * o.x + s.plane[1] * o.y + s.plane[2] * o.z + s.plane[3] < 0.0f)
            continue;
        if (!RayMeetsBox(s.currentMin, s.currentMax, o, d))
            continue;
        ZMXMesh_* mesh = s.bucket < meshes->size() ? (*meshes)[s.bucket] : nullptr;
        const D3DXATTRIBUTERANGE* range = mesh && mesh->mesh ? mesh->RangeForAttribute(i) : nullptr;
        if (!range)
            continue;
        // Read the buffers the mesh shows (a deformed variant included); they stay locked for the next
        // subsets of the same mesh.
        if (mesh != lockedMesh) {
            lockedMesh = mesh;
            locked =
                vertices.Reset(mesh->currentVertexBuffer ? mesh->currentVertexBuffer : mesh->vertexBuffer,
                               mesh->vertexSize) &&
                indices.Reset(mesh->indexBuffer);
        }
        if (!locked)
            continue;
        hits.clear();
        const bool allHits = clip.applies || cull || farthest;
        IntersectFaces(vertices.Data(), vertices.Count(), vertices.Stride(), indices.Data(), indices.Count(),
                       range->FaceStart, range->FaceCount, o, d, !allHits, hits);
        if (hits.empty())
            continue;
        if (animated) {
            distances.clear();
            for (const RayHit& h : hits)
                distances.push_back(Length(Sub(TransformCoord(Add(o, Scale(d, h.t)), transform), eyeW)));
        }
        if (!TakeHits(hits, animated ? distances.data() : nullptr, cull, clip, best))
            continue;
        result->hit = 1;
        result->face = int32_t(best.face);
        result->u = best.u;
        result->v = best.v;
        result->subset = int32_t(i);
        result->extra = s.extraWord;
        // The taken hit's world point and its distance from the eye.
        const Vec3 hitPoint = TransformCoord(Add(o, Scale(d, best.t)), transform);
        Store3(hitPoint, result->point);
        result->distance = Length(Sub(hitPoint, eyeW));
    }
    return S_OK;
}

} // namespace ZTX
