// Scene gathering for one back-buffer part: culling against the frustum, automatic near and far, the model
// chosen by variant mask and screen size, and instancing of objects that can be drawn with one head.
#include <algorithm>
#include <cstring>

#include "engine/render/view/view.h"
#include "engine/scene/model/deformation.h"
#include "engine/frame/frame_scene.h"
#include "engine/frame/impostor/impostor.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

using namespace smath;

namespace {

using ObjectList = std::vector<Object_*>;

ObjectList* HeadsOf(Model_* m) {
    return static_cast<ObjectList*>(m->headList);
}
ObjectList* InstancesOf(Object_* o) {
    return static_cast<ObjectList*>(o->instanceList);
}

// The variant of the object's model that the mask (or, failing it, the list of masks) selects.
Model_* ChooseVariant(Model_* model, const RenderParamsStruct_TYP* params) {
    if (!params || params->variantMask == 0 || model->variantList.empty())
        return model;
    for (const ModelVariantEntryStruct_TYP& v : model->variantList)
        if (v.mask == params->variantMask && v.model)
            return v.model;
    if (IquilVector<uint32_t>* list = params->variantList)
        for (uint32_t k = 0; k < list->Size(); ++k) {
            const uint32_t w = *list->UncheckedAt(k);
            for (const ModelVariantEntryStruct_TYP& v : model->variantList)
                if ((w & v.mask) == (w & params->variantMask) && v.model)
                    return v.model;
        }
    return model;
}

bool SameFloats(const float* a, const float* b, size_t n) {
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

// Whether o can be drawn as an instance of head h of model m: everything drawing takes from the head alike.
bool MatchesHead(const Object_* h, const Object_* o, const Model_* m) {
    // A billboard turns its own world matrix toward the view: neither side of a match may be one.
    if (h->billboard || o->billboard)
        return false;
    for (uint32_t i = 0; i < m->subsetCount; ++i) {
        const Material_* a = i < h->overrides.size() ? h->overrides[i] : nullptr;
        const Material_* b = i < o->overrides.size() ? o->overrides[i] : nullptr;
        if (a != b)
            return false;
        // Instances are drawn with the head's computed shadows.
        const void* ba = i < h->shadowBakes.size() ? h->shadowBakes[i] : nullptr;
        const void* bb = i < o->shadowBakes.size() ? o->shadowBakes[i] : nullptr;
        if (ba != bb)
            return false;
    }
    if (h->determinant * o->determinant < 0.0f)
        return false;
    if (h->colorOverrideOn != o->colorOverrideOn ||
        (h->colorOverrideOn && !SameFloats(h->colorFactors, o->colorFactors, 3)))
        return false;
    if (h->deformations.size() != o->deformations.size() ||
        (!h->deformations.empty() &&
         !DeformationListsEqual(h->deformations.data(), uint32_t(h->deformations.size()),
                                o->deformations.data(), uint32_t(o->deformations.size()))))
        return false;
    if (h->alphaOverrideOn != o->alphaOverrideOn || (h->alphaOverrideOn && h->alpha != o->alpha))
        return false;
    return h->castsNoShadow == o->castsNoShadow && h->ownerLight == o->ownerLight &&
           h->sectionPlaneOn == o->sectionPlaneOn &&
           (!h->sectionPlaneOn || SameFloats(h->sectionPlane, o->sectionPlane, 4));
}

void AddToInstancing(FrameDrawList& list, Object_* o, Model_* m) {
    ObjectList* heads = HeadsOf(m);
    if (!heads) {
        // Listed first, so that the draw list's release finds the heads however gathering ends.
        list.modelsWithHeads.push_back(m);
        heads = new ObjectList;
        m->headList = heads;
    }
    for (Object_* h : *heads)
        if (MatchesHead(h, o, m)) {
            if (!h->instanceList)
                h->instanceList = new ObjectList;
            InstancesOf(h)->push_back(o);
            return;
        }
    heads->push_back(o);
}

bool CannotBeInstanced(const Model_* m) {
    for (uint32_t i = 0; i < m->subsetCount; ++i)
        if (m->subsets[i].animationNode || m->subsets[i].planar)
            return true;
    return false;
}

void ReleaseHeads(Model_* m) {
    if (ObjectList* heads = HeadsOf(m)) {
        for (Object_* h : *heads) {
            delete InstancesOf(h);
            h->instanceList = nullptr;
        }
        delete heads;
    }
    m->headList = nullptr;
}

} // namespace

void GatherScene(FrameDrawList& list, RenderParamsStruct_TYP* params, uint32_t objectCount, Object_** objects,
                 uint32_t mode, View_* view, const float* mirror, const std::vector<Plane>& planes,
                 const Mat4&, const Mat4&, uint32_t width, uint32_t height, const float eye[3],
                 SavedNearFar* saved) {
    ReleaseDrawList(list);
    Mat4 mirrorMatrix;
    if (mirror)
        std::memcpy(mirrorMatrix.m, mirror, sizeof(mirrorMatrix.m));
    const Mat4* m = mirror ? &mirrorMatrix : nullptr;
    const bool autoNearFar = view && view->Desc().autoNearFar;
    float minNear = 1e10f, maxFar = -1e10f;

    for (uint32_t k = 0; k < objectCount && objects; ++k) {
        Object_* o = objects[k];
        if (!o || !o->visible || !o->model)
            continue;
        // Culling; an object without bounds (a model without vertices) is passed by.
        if (autoNearFar) {
            float n = 0.0f, f = 0.0f;
            if (!o->TestPlanes(planes, m, &n, &f))
                continue;
            minNear = std::min(minNear, n);
            maxFar = std::max(maxFar, f);
        } else if (!o->TestPlanes(planes, m, nullptr, nullptr)) {
            continue;
        }
        Model_* chosen = ChooseVariant(o->model, params);
        if (!chosen->sizeList.empty() && mode != kModeHiddenEdges) {
            const float d = o->ProjectedDiameter(width, height, view);
            for (const ModelSizeEntryStruct_TYP& s : chosen->sizeList)
                if (s.sizeThreshold > d && s.model) {
                    chosen = s.model;
                    break;
                }
        }
        if (!chosen->materialLayers.empty() || mode >= kModeWireFrame || mode == kModeObjectIds ||
            mode == kModeOpaqueObjectIds || chosen->noInstancing)
            list.entries.push_back({o, chosen});
        else
            AddToInstancing(list, o, chosen);
    }

    if (autoNearFar && !planes.empty() && eye) {
        const float d0 = PlaneDotCoord(planes[0], Load3(eye));
        float nearPlane = minNear - d0, farPlane = maxFar - d0;
        if (nearPlane < 0.05f)
            nearPlane = 0.05f;
        if (farPlane > 1000.0f)
            farPlane = 1000.0f;
        if (farPlane < nearPlane)
            farPlane = nearPlane + 1.0f;
        // The view's own values are kept once a frame: a later part reads the fitted ones.
        if (saved && !saved->saved) {
            view->GetNearFar(&saved->nearPlane, &saved->farPlane);
            saved->saved = true;
        }
        view->SetNearFar(nearPlane, farPlane);
    }

    // Models with animated or planar subsets draw every object on its own, instances before their head.
    std::vector<Model_*> instancing;
    for (Model_* model : list.modelsWithHeads) {
        if (!CannotBeInstanced(model)) {
            instancing.push_back(model);
            continue;
        }
        for (Object_* h : *HeadsOf(model)) {
            if (ObjectList* instances = InstancesOf(h))
                for (Object_* i : *instances)
                    list.entries.push_back({i, model});
            list.entries.push_back({h, model});
        }
        ReleaseHeads(model);
    }
    list.modelsWithHeads = std::move(instancing);

    // Most small copies of a large instancing group become impostors.
    SplitImpostors(list, params, width, height, view);

    // Heads of instancing models last, their instances attached for model drawing.
    for (Model_* model : list.modelsWithHeads)
        for (Object_* h : *HeadsOf(model))
            list.entries.push_back({h, model});
}

void ReleaseDrawList(FrameDrawList& list) {
    for (Model_* m : list.modelsWithHeads)
        ReleaseHeads(m);
    list.modelsWithHeads.clear();
    list.impostors.clear();
    list.entries.clear();
}

} // namespace ZTX
