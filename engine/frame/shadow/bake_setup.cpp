/*
 * Gives a subset of an object its bake square, stored with its size and camera in the subset's
 * bake record, and later builds cameras from lights through that square. SetupShadowBake has to
 * succeed before BuildLightView, which reads the square's world matrices back from the record.
 * Those matrices contain the placement of the moment, so the placement handed to BuildLightView
 * must be the one the setup used.
 */
#include "engine/frame/shadow/bake_setup.h"

#include "engine/frame/shadow/shadow_settings.h"
#include "engine/render/render_globals.h"
#include "engine/render/view/view_calls.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

// The subset index is not checked here; callers do that first. The result follows the object's
// animation time, so calls at different times can differ.
smath::Mat4 SubsetPlacement(Object_* object, uint32_t subset) {
    Model_* model = object->model;
    const SubsetStruct_TYP& s = model->subsets[subset];
    if (model->animation && s.animationNode) {
        const smath::Mat4* node = nullptr;
        model->animation->EvaluateNode(static_cast<AnimNodeStruct_TYP*>(s.animationNode),
                                       static_cast<const AnimClipStruct_TYP*>(object->animationClip),
                                       object->animationTime, &node);
        if (node)
            return smath::Multiply(*node, *object->world);
    }
    return *object->world;
}

// Everything is worked out in locals and the record is changed only after the last step that can
// fail, so a false return leaves its earlier contents in place.
bool SetupShadowBake(Object_* object, uint32_t subset, int32_t bakeLevel, const BakeMeshView& mesh,
                     uint32_t firstFace, uint32_t faceCount) {
    Model_* model = object->model;
    if (!mesh.vertices || !mesh.indices || subset >= model->subsetCount ||
        subset >= object->shadowBakes.size())
        return false;
    ShadowBakeStruct_TYP* bake = object->shadowBakes[subset];
    RenderGlobals_* context = StartedRenderContext();
    if (!bake || !context)
        return false;
    const SubsetStruct_TYP& s = model->subsets[subset];
    BakeSquareMatrices square{};
    if (!PlanBakeSquare(SubsetBakeFrame(s), mesh, firstFace, faceCount, &square))
        return false;
    const smath::Mat4 placement = SubsetPlacement(object, subset);
    smath::Mat4 toSquare, toWorld;
    if (!PlanSquareWorld(square.square, placement, &toSquare, &toWorld))
        return false;

    BakeSizeInput size{};
    SquareExtents(toWorld, &size.extentU, &size.extentV);
    size.texel = BakeTexelSize(bakeLevel);
    size.bakeLevel = bakeLevel;
    // A size of zero or less becomes 0, which BakeTextureSize takes as unknown and does not limit
    // by.
    size.mainWidth = uint32_t(context->devices.MainWidth() > 0 ? context->devices.MainWidth() : 0);
    size.mainHeight = uint32_t(context->devices.MainHeight() > 0 ? context->devices.MainHeight() : 0);
    size.singleFacePanel = IsSingleFacePanel(s.faceCount, s.materialClass);
    // The low 12 bits are dropped before the comparison: 0xF123 counts as 0xF000.
    size.classF = (s.materialClass & ~0xFFFu) == 0xF000;
    uint32_t width = 0, height = 0;
    BakeTextureSize(size, &width, &height);

    const BakeViewPlan plan = PlanBakeView(toWorld, placement, SubsetBakeNormal(s));
    View_* view = nullptr;
    if (FAILED(CreateView(plan.eye, plan.target, plan.up, 1, plan.width, plan.height, plan.nearPlane,
                          plan.farPlane, &view)) ||
        !view)
        return false;
    // The last step that can fail; no record holds the new view yet, so it has to be released
    // here.
    if (!WriteBakeCoordinates(square.square, mesh, firstFace, faceCount)) {
        ReleaseView(&view);
        return false;
    }
    bake->squareMatrix = square.square;
    bake->inverseSquareMatrix = square.inverseSquare;
    bake->worldToSquare = toSquare;
    bake->squareToWorld = toWorld;
    // The record owns one reference to its view; without this release each repeated setup would
    // leak the former one.
    if (bake->bakeView)
        bake->bakeView->Release();
    bake->bakeView = view;
    bake->width = width;
    bake->height = height;
    return true;
}

void BuildLightView(Object_* object, const float light[3], uint8_t directional, uint8_t twoSided,
                    const float offset[2], float nearSpan, uint32_t subset, const smath::Mat4& placement,
                    View_** view, uint8_t* made, uint8_t* mirrored) {
    *view = nullptr;
    *made = 0;
    // The outputs are cleared before any check, so every early return reports no view.
    if (mirrored)
        *mirrored = 0;
    Model_* model = object->model;
    if (subset >= model->subsetCount || subset >= object->shadowBakes.size() || !object->shadowBakes[subset])
        return;
    const ShadowBakeStruct_TYP* bake = object->shadowBakes[subset];
    LightViewInput in{};
    in.light = smath::Load3(light);
    in.directional = directional != 0;
    in.twoSided = twoSided != 0;
    // A null offset means the light's own position, without a sample shift.
    in.offsetU = offset ? offset[0] : 0.0f;
    in.offsetV = offset ? offset[1] : 0.0f;
    in.nearSpan = nearSpan;
    in.normal = SubsetBakeNormal(model->subsets[subset]);
    in.placement = placement;
    in.worldToSquare = bake->worldToSquare;
    in.squareToWorld = bake->squareToWorld;
    const LightViewPlan plan = PlanLightView(in);
    if (!plan.made)
        return;
    // The plan alone is not enough: made stays 0 when the view cannot be created, and mirrored is
    // written only after success.
    if (FAILED(CreateViewFromDesc(&plan.desc, view)) || !*view)
        return;
    *made = 1;
    if (mirrored)
        *mirrored = plan.mirrored ? 1 : 0;
}

} // namespace ZTX
