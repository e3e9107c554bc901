// An object's world bounds, its tests against planes and pixel sizes, the billboard turn and the hand-over of
// its draw to the model.
#include <algorithm>
#include <cstring>

#include "engine/render/render_globals.h"
#include "engine/render/view/back_buffer.h"
#include "engine/render/device/device.h"
#include "engine/render/render_params.h"
#include "engine/render/view/view.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/object/object.h"
#include "engine/scene/object/object_buffers.h"
#include "engine/scene/object/object_internal.h"
#include "engine/scene/object/object_space.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

using namespace smath;

void MakeCurrentObject(Model_* model, Object_* object) {
    model->currentObject = object;
    model->currentFrameIndex = object->frameIndex;
    model->SelectVariant(object);
}

Mat4 SubsetWorldTransform(Model_* model, Object_* object, const SubsetStruct_TYP& subset) {
    if (model->animation && subset.animationNode) {
        const Mat4* node = nullptr;
        model->animation->EvaluateNode(static_cast<AnimNodeStruct_TYP*>(subset.animationNode),
                                       static_cast<const AnimClipStruct_TYP*>(object->animationClip),
                                       object->animationTime, &node);
        // Without a matrix from the evaluation the world matrix is used alone. Otherwise the
        // node's matrix comes first in the product, so a vertex is posed within the model before
        // the object's placement moves it into the world.
        if (node)
            return Multiply(*node, *object->world);
    }
    return *object->world;
}

namespace {

void Widen(Vec3 p, float lo[3], float hi[3]) {
    const float w[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], w[i]);
        hi[i] = std::max(hi[i], w[i]);
    }
}

void WidenByVertices(const ReadOnlyVertices& v, uint32_t first, uint32_t count, const Mat4& m, float lo[3],
                     float hi[3]) {
    // The sum is taken in 64 bits because first + count could wrap in 32: first 4294967295 with
    // count 2 would give 1. It is then capped at the buffer's vertex count, and a first at or past
    // that end widens nothing.
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + count, v.Count());
    for (uint64_t i = first; i < end; ++i)
        Widen(TransformCoord(v.Position(uint32_t(i)), m), lo, hi);
}

IDirect3DVertexBuffer9* CurrentVertices(const ZMXMesh_* m) {
    return m->currentVertexBuffer ? m->currentVertexBuffer : m->vertexBuffer;
}

bool LoadMatrix(int32_t hr, const float* m, Mat4* out) {
    if (hr != 0)
        return false;
    std::memcpy(out->m, m, sizeof(out->m));
    return true;
}

} // namespace

// Rebuilds the cached world box and sphere from the vertices themselves. An animated model places
// each subset by its own node, so it is walked by subset; otherwise one world matrix fits all and
// whole buckets are walked.
void Object_::ComputeBounds() {
    float lo[3], hi[3];
    EmptyBox(lo, hi);
    MakeCurrentObject(model, this);
    const std::vector<ZMXMesh_*>* meshes = model->PrimaryMeshes();
    ReadOnlyVertices vertices;
    if (meshes && model->animation) {
        // Posed: each subset's vertex range through its node's matrix. A bucket whose lock failed skips all
        // of its subsets.
        uint32_t lockedBucket = UINT32_MAX;
        ZMXMesh_* mesh = nullptr;
        for (uint32_t i = 0; i < model->subsetCount; ++i) {
            const SubsetStruct_TYP& s = model->subsets[i];
            // Neighbouring subsets in the same bucket share one lock. The start value lies outside
            // any real bucket index, so the first subset locks its own.
            if (s.bucket != lockedBucket) {
                lockedBucket = s.bucket;
                mesh = s.bucket < meshes->size() ? (*meshes)[s.bucket] : nullptr;
                vertices.Reset(mesh && mesh->mesh ? CurrentVertices(mesh) : nullptr,
                               mesh ? mesh->vertexSize : 0);
            }
            // A held lock implies a non-null mesh, because Reset is given a buffer only from one;
            // the dereference below relies on that.
            if (!vertices.Locked())
                continue;
            const D3DXATTRIBUTERANGE* range = mesh->RangeForAttribute(i);
            if (!range)
                continue;
            WidenByVertices(vertices, range->VertexStart, range->VertexCount,
                            SubsetWorldTransform(model, this, s), lo, hi);
        }
    } else if (meshes) {
        for (size_t b = 0; b < meshes->size(); ++b) {
            const ZMXMesh_* m = (*meshes)[b];
            if (!m)
                continue;
            // The line vertices are counted for the model as a whole, so they are widened once,
            // with bucket 0, and not again for each mesh.
            if (b == 0 && model->lineVertexCount) {
                IDirect3DVertexBuffer9* lines =
                    m->currentLineVertexBuffer ? m->currentLineVertexBuffer : m->lineVertexBuffer;
                if (vertices.Reset(lines, sizeof(DeviceVertexStruct_TYP)))
                    WidenByVertices(vertices, 0, model->lineVertexCount, *world, lo, hi);
            }
            if (m->mesh && vertices.Reset(CurrentVertices(m), m->vertexSize))
                WidenByVertices(vertices, 0, m->VertexCount(), *world, lo, hi);
        }
    }
    vertices.Reset(nullptr, 0);
    boundsEmpty = IsEmptyBox(lo, hi) ? 1 : 0;
    std::memcpy(boundsMin, lo, sizeof(lo));
    std::memcpy(boundsMax, hi, sizeof(hi));
    // With no vertex found, the empty box is stored as it stands and only the centre and radius
    // become zero, so callers should ask HasBounds before they use the box.
    if (boundsEmpty) {
        boundsCentre[0] = boundsCentre[1] = boundsCentre[2] = 0.0f;
        boundsRadius = 0.0f;
    } else {
        for (int i = 0; i < 3; ++i)
            boundsCentre[i] = (lo[i] + hi[i]) * 0.5f;
        // Half the box diagonal: corners (0,0,0) and (2,4,4) give centre (1,2,2), diagonal 6 and
        // radius 3.
        boundsRadius = Length(Sub(Load3(hi), Load3(lo))) * 0.5f;
    }
    // Set for an empty result as well, so an object without vertices is not scanned again on the
    // next query.
    boundsValid = 1;
}

void Object_::GetBounds(float outMin[3], float outMax[3]) {
    if (!boundsValid)
        ComputeBounds();
    std::memcpy(outMin, boundsMin, sizeof(boundsMin));
    std::memcpy(outMax, boundsMax, sizeof(boundsMax));
}

// May run ComputeBounds, which also makes this object the model's current one.
bool Object_::HasBounds() {
    if (!boundsValid)
        ComputeBounds();
    return !boundsEmpty;
}

bool Object_::TestPlanes(const std::vector<Plane>& planes, const Mat4* mirror, float* nearOut,
                         float* farOut) {
    // HasBounds must run before the centre and radius are read, since it fills them on demand.
    if (planes.empty() || !HasBounds())
        return false;
    return SphereAgainstPlanes(Load3(boundsCentre), boundsRadius, planes.data(), planes.size(), mirror,
                               nearOut, farOut);
}

namespace {
// The diameter, and whether every corner lay behind.
float Diameter(Object_* o, uint32_t width, uint32_t height, View_* view, bool* allBehind) {
    *allBehind = false;
    float m[16];
    Mat4 vp, ivp;
    // m is scratch for both matrices: LoadMatrix copies the first out before the second call
    // overwrites it. The tests run left to right, so a null view is not dereferenced.
    if (!view || !o->HasBounds() || !LoadMatrix(view->GetViewProjectionMatrix(m), m, &vp) ||
        !LoadMatrix(view->GetInverseViewProjectionMatrix(m), m, &ivp))
        return 0.0f;
    return ProjectedSphereDiameter(Load3(o->boundsCentre), o->boundsRadius, o->boundsMin, o->boundsMax, vp,
                                   ivp, width, height, allBehind);
}
} // namespace

float Object_::ProjectedDiameter(uint32_t width, uint32_t height, View_* view) {
    // The flag is dropped here, so a result of 0 can mean no view, no bounds, a failed matrix or
    // an object wholly behind.
    bool allBehind;
    return Diameter(this, width, height, view, &allBehind);
}

bool Object_::IsBelowPixelSize(float threshold, uint32_t width, uint32_t height, View_* view) {
    uint64_t faces = 0;
    for (uint32_t i = 0; i < model->subsetCount; ++i)
        faces += model->subsets[i].faceCount;
    // Models under 40 faces are never reported as too small: 39 faces return false at any
    // threshold, while 40 go on to the size test.
    if (faces < 40)
        return false;
    bool allBehind;
    const float d = Diameter(this, width, height, view, &allBehind);
    if (allBehind)
        return threshold > 0.0f;
    return threshold > d;
}

void Object_::FaceView(View_* view) {
    float e[3], t[3], u[3];
    view->GetEyeAtUp(e, t, u);
    *world = Multiply(*world, FaceViewTurn(Load3(boundsCentre), Load3(e), Load3(t), Load3(u)));
    // The inverse and determinant must follow the turned world matrix: Draw brings the eye into
    // the model with the one, and the section-plane test takes its sign from the other.
    Inverse(*world, *inverse, &determinant);
}

BillboardSwap::BillboardSwap(Object_* o, View_* view) : object(o) {
    if (!o->billboard || !view)
        return;
    world = *o->world;
    inverse = *o->inverse;
    determinant = o->determinant;
    active = true;
    o->FaceView(view);
}

BillboardSwap::~BillboardSwap() {
    // Without this test an object that was never turned would have its matrices overwritten by the
    // members' default values.
    if (!active)
        return;
    *object->world = world;
    *object->inverse = inverse;
    object->determinant = determinant;
}

HRESULT Object_::Draw(BackBufferPart_* part, const float* eye, uint32_t mode, RenderParamsStruct_TYP* params,
                      Light_* light, const RenderPassStruct_TYP* pass,
                      const LightViewRecordStruct_TYP* lightView) {
    if (!model)
        return E_FAIL;
    View_* view = nullptr;
    if (billboard) {
        if (ModeOf(mode) == kModeShadowDepth && lightView && lightView->view)
            view = lightView->view;
        else if (params)
            view = params->view;
    }
    // Must stand before the eye is transformed, since the turn changes inverse, and stays in scope
    // until DrawObject has returned.
    BillboardSwap swap(this, view);
    float local[3];
    const float* objectEye = nullptr;
    if (eye) {
        Store3(TransformCoord(Load3(eye), *inverse), local);
        objectEye = local;
    }
    return model->DrawObject(part, this, objectEye, mode, params, light, pass);
}

HRESULT Model_::DrawObject(BackBufferPart_* part, Object_* object, const float* e, uint32_t mode,
                           RenderParamsStruct_TYP* params, Light_* light, const RenderPassStruct_TYP* pass) {
    if (subsetCount == 0)
        return S_OK;
    if (e)
        std::memcpy(eye, e, sizeof(eye));
    else
        eye[0] = eye[1] = eye[2] = 0.0f;
    // Marked before the section-plane and device tests, so an object that either of them turns
    // away still counts as drawn; a model without subsets does not get this far.
    object->drawn = 1;
    MakeCurrentObject(this, object);
    if (object->sectionPlaneOn &&
        EyeBehindSectionPlane(object->sectionPlane, Load3(eye), object->determinant))
        return S_OK;
    Device_* device = part ? part->device : nullptr;
    if (!device || !device->D3DDevice())
        return S_OK;
    drawMode = mode;
    drawPassContext = device->ValidationTable();
    drawShadowLight = light;
    GetDeviceSpecificData(device->D3DDevice(), params, const_cast<RenderPassStruct_TYP*>(pass));
    return S_OK;
}

HRESULT GetObjectBounds(Object_* object, float* outMin, float* outMax) {
    if (!StartedRenderContext())
        return E_FAIL;
    if (!object || !outMin || !outMax)
        return E_INVALIDARG;
    object->GetBounds(outMin, outMax);
    return S_OK;
}

} // namespace ZTX
