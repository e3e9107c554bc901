// 3D Studio files as models: the device-free plan (instances, arrays, light points, material descriptions)
// turned into materials, the nodes' animation and one array model.

#include "engine/scene/import/3ds_model.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/com_ref.h"
#include "engine/render/material/material.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/prepared_build.h"
#include "engine/scene/import/model_format_hooks.h"
#include "engine/scene/model/subset_materials.h"
#include "formats/3ds/build_3ds.h"

namespace ZTX {

namespace {

// The texture names of a packed description, freed on every path out.
struct DescNames {
    MaterialDescStruct_TYP& desc;
    ~DescNames() {
        for (char* n : {desc.baseTextureName, desc.bumpTextureName, desc.reflectionTextureName})
            FreeDescString(n);
    }
};

} // namespace

void Convert3DSMaterial(const Material3DSStruct_TYP& material, Material_** out) {
    *out = nullptr;
    MaterialDescStruct_TYP desc;
    Describe3DSMaterial(material, desc);
    // The description is packed: its names are copied out before they are freed.
    DescNames names{desc};
    *out = new (std::nothrow) Material_(desc, nullptr);
}

namespace {

// The plan's vertices go to the build as they are: position and u, v where the model's input vertex has
// them.
static_assert(sizeof(Vertex3DS) == 20 && offsetof(Vertex3DS, u) == offsetof(ModelVertexStruct_TYP, u) &&
                  offsetof(Vertex3DS, v) == offsetof(ModelVertexStruct_TYP, v),
              "a plan vertex is the start of a model input vertex");

// The array model's input from a plan: its vertices, subsets (their materials set by the build) and light
// points.
struct Arrays3DS {
    std::vector<SubsetStruct_TYP> subsets;
    std::vector<LightPointInputStruct_TYP> lights;

    ModelBuildInput Input(const Model3DSPlan& plan) const {
        ModelBuildInput in;
        in.vertexBytes = reinterpret_cast<const uint8_t*>(plan.vertices.data());
        in.vertexStride = sizeof(Vertex3DS);
        in.vertexCount = uint32_t(plan.vertices.size());
        in.faces = plan.faces.data();
        in.faceCount = uint32_t(plan.faces.size() / 3);
        in.subsets = subsets.data();
        in.subsetCount = uint32_t(subsets.size());
        in.lightPoints = lights.empty() ? nullptr : lights.data();
        in.lightPointCount = uint32_t(lights.size());
        return in;
    }
};

Arrays3DS ArraysOf(const Model3DSPlan& plan) {
    Arrays3DS a;
    a.subsets.resize(plan.subsets.size());
    for (size_t i = 0; i < a.subsets.size(); ++i) {
        const Subset3DS& in = plan.subsets[i];
        SubsetStruct_TYP& s = a.subsets[i] = MakeEmptySubset();
        s.firstFace = in.first_face;
        s.faceCount = in.face_count;
        s.animationNodeId = in.animation_node_id;
        s.containerWords[0] = in.words[0];
        s.containerWords[1] = in.words[1];
    }
    a.lights.resize(plan.light_points.size());
    for (size_t i = 0; i < a.lights.size(); ++i) {
        a.lights[i] = {};
        std::memcpy(a.lights[i].color, plan.light_points[i].colour, sizeof a.lights[i].color);
        std::memcpy(a.lights[i].position, plan.light_points[i].position, sizeof a.lights[i].position);
    }
    return a;
}

std::vector<ComRef<Material_>> ConvertMaterials(const Scene3DSStruct_TYP& scene) {
    std::vector<ComRef<Material_>> materials(scene.materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        Material_* m = nullptr;
        Convert3DSMaterial(scene.materials[i], &m);
        materials[i].Attach(m);
    }
    return materials;
}

Material_* MaterialOf(const std::vector<ComRef<Material_>>& materials, const Subset3DS& subset) {
    return subset.material_index >= 0 ? materials[size_t(subset.material_index)].Get() : nullptr;
}

// The nodes' animation, bound through the per-subset node table (null without a hierarchy, or when it
// fails). The scene's nodes keep no pointer into the plan afterwards.
ComRef<Animation_> AnimationOf(Scene3DSStruct_TYP& scene, const Model3DSPlan& plan) {
    ComRef<Animation_> animation;
    if (plan.has_hierarchy) {
        int32_t result = E_FAIL;
        animation.Attach(new (std::nothrow) Animation_(scene.nodes.data(), uint32_t(scene.nodes.size()),
                                                       plan.subset_nodes.data(),
                                                       uint32_t(plan.subset_nodes.size()), &result));
        if (result != 0)
            animation.Reset();
    }
    // The instances die with the plan.
    for (KeyNode3DSStruct_TYP& node : scene.nodes)
        node.instance = nullptr;
    return animation;
}

} // namespace

HRESULT Build3DSModel(Scene3DSStruct_TYP& scene, uint8_t ignoreNodes, LoadedItemStruct_TYP* item,
                      Model_** out) {
    *out = nullptr;
    Model3DSPlan plan;
    if (!Plan3DSModel(scene, ignoreNodes != 0, plan))
        return E_FAIL;

    // The build's references (materials, animation) go on every path out; the model holds its own.
    const std::vector<ComRef<Material_>> materials = ConvertMaterials(scene);
    Arrays3DS arrays = ArraysOf(plan);
    for (size_t i = 0; i < arrays.subsets.size(); ++i)
        arrays.subsets[i].material = MaterialOf(materials, plan.subsets[i]);
    const ComRef<Animation_> animation = AnimationOf(scene, plan);

    HRESULT hr = E_FAIL;
    const ModelBuildInput in = arrays.Input(plan);
    *out = new (std::nothrow) Model_(in, animation.Get(), item, &hr, 0, 1, 0);
    if (!*out)
        hr = E_OUTOFMEMORY;
    return hr;
}

struct Prepared3DSModel::State {
    Scene3DSStruct_TYP scene;
    Model3DSPlan plan;
    Arrays3DS arrays;
    PreparedArrayBuild build;
    ~State() { Free3DSScene(scene); }
};

Prepared3DSModel::Prepared3DSModel() = default;
Prepared3DSModel::~Prepared3DSModel() = default;

bool Prepared3DSModel::Prepare(const uint8_t* bytes, uint32_t size) {
    state_.reset();
    auto state = std::make_unique<State>();
    if (!Read3DS(bytes, size, state->scene) || !Plan3DSModel(state->scene, false, state->plan))
        return false;
    state->arrays = ArraysOf(state->plan);
    PrepareArrayBuild(state->arrays.Input(state->plan), 1, 0, state->build);
    if (state->build.planResult != 0)
        return false;
    // The build plan has its own copies of the arrays; the subsets, nodes and materials are what is left.
    std::vector<Vertex3DS>().swap(state->plan.vertices);
    std::vector<uint32_t>().swap(state->plan.faces);
    state_ = std::move(state);
    return true;
}

HRESULT Prepared3DSModel::Build(LoadedItemStruct_TYP* item, Model_** out) {
    *out = nullptr;
    if (!state_)
        return E_FAIL;
    const std::unique_ptr<State> state = std::move(state_);
    const std::vector<ComRef<Material_>> materials = ConvertMaterials(state->scene);
    // The plan's subsets are pieces of the input's: each takes its source subset's material.
    ModelBuildPlan& plan = state->build.plan;
    for (size_t i = 0; i < plan.subsets.size(); ++i)
        plan.subsets[i].material = MaterialOf(materials, state->plan.subsets[plan.subsetSource[i]]);
    const ComRef<Animation_> animation = AnimationOf(state->scene, state->plan);

    HRESULT hr = E_FAIL;
    *out = new (std::nothrow) Model_(state->build, animation.Get(), item, &hr, 0);
    if (!*out)
        hr = E_OUTOFMEMORY;
    return hr;
}

HRESULT Build3DSModelFromBytes(const ModelBuildRequest& request, Model_** out) {
    *out = nullptr;
    Scene3DSStruct_TYP scene;
    if (!Read3DS(request.bytes, request.size, scene))
        return E_FAIL;
    const HRESULT hr = Build3DSModel(scene, 0, request.item, out);
    Free3DSScene(scene);
    return hr;
}

} // namespace ZTX
