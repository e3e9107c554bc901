// 3D Studio files as models: the device-free plan (instances, arrays, light points, material descriptions)
// turned into materials, the nodes' animation and one array model.

#include "engine/scene/import/3ds_model.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/com_ref.h"
#include "engine/render/material/material.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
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

HRESULT Build3DSModel(Scene3DSStruct_TYP& scene, uint8_t ignoreNodes, LoadedItemStruct_TYP* item,
                      Model_** out) {
    *out = nullptr;
    Model3DSPlan plan;
    if (!Plan3DSModel(scene, ignoreNodes != 0, plan))
        return E_FAIL;

    // The build's references (materials, animation) go on every path out; the model holds its own.
    std::vector<ComRef<Material_>> materials(scene.materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        Material_* m = nullptr;
        Convert3DSMaterial(scene.materials[i], &m);
        materials[i].Attach(m);
    }

    std::vector<SubsetStruct_TYP> subsets(plan.subsets.size());
    for (size_t i = 0; i < subsets.size(); ++i) {
        const Subset3DS& in = plan.subsets[i];
        SubsetStruct_TYP& s = subsets[i] = MakeEmptySubset();
        s.firstFace = in.first_face;
        s.faceCount = in.face_count;
        s.animationNodeId = in.animation_node_id;
        s.containerWords[0] = in.words[0];
        s.containerWords[1] = in.words[1];
        s.material = in.material_index >= 0 ? materials[size_t(in.material_index)].Get() : nullptr;
    }

    std::vector<ModelVertexStruct_TYP> vertices(plan.vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex3DS& in = plan.vertices[i];
        ModelVertexStruct_TYP& v = vertices[i];
        std::memcpy(v.position, in.position, sizeof v.position);
        v.u = in.u;
        v.v = in.v;
        v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
    }

    std::vector<LightPointInputStruct_TYP> lights(plan.light_points.size());
    for (size_t i = 0; i < lights.size(); ++i) {
        lights[i] = {};
        std::memcpy(lights[i].color, plan.light_points[i].colour, sizeof lights[i].color);
        std::memcpy(lights[i].position, plan.light_points[i].position, sizeof lights[i].position);
    }

    // The nodes' animation, bound through the per-subset node table; a failed one is dropped.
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

    HRESULT hr = E_FAIL;
    *out = new (std::nothrow)
        Model_(vertices.data(), uint32_t(vertices.size()), plan.faces.data(), uint32_t(plan.faces.size() / 3),
               nullptr, 0, subsets.data(), uint32_t(subsets.size()), animation.Get(), item, &hr, 0,
               uint32_t(lights.size()), lights.empty() ? nullptr : lights.data(), 1, 0);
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
