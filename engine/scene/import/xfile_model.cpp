// Models from DirectX .x files in memory, read by the engine's own reader and built like the array
// constructor's models.

#include <d3dx9.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/resource_manager.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/import/xfile_model.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/prepared_build.h"
#include "engine/scene/model/subset_materials.h"
#include "formats/xfile/xfile_reader.h"

namespace ZTX {

namespace {

constexpr uint32_t kMaxImportedSubsets = 1u << 20;

// The array build's input from the reader's mesh: one subset a material record (its material left to the
// caller), its faces in a run of their own.
struct XArrays {
    std::unique_ptr<uint32_t[]> faces;
    uint32_t faceCount = 0;
    std::unique_ptr<ModelVertexStruct_TYP[]> vertices;
    size_t vertexCount = 0;
    std::vector<SubsetStruct_TYP> list;
};

// False for a mesh the build refuses (no materials, too many, too many vertices). Takes the mesh's vertex
// and index arrays (they are freed once copied).
bool XArraysOf(vi::xfile::XMesh& x, XArrays& a) {
    const uint32_t materialCount = uint32_t(x.materials.size());
    const uint32_t faceCount = x.TriangleCount();
    if (materialCount == 0 || materialCount > kMaxImportedSubsets || x.vertices.size() > UINT32_MAX)
        return false;
    // One subset a material record, its faces in a run of their own (stable, so each keeps the file's face
    // order); the array build makes buckets of at most 65280 vertices and faces out of them.
    std::vector<uint32_t> first(size_t(materialCount) + 1, 0);
    for (uint32_t attribute : x.attributes)
        ++first[size_t(attribute) + 1];
    for (uint32_t s = 0; s < materialCount; ++s)
        first[s + 1] += first[s];
    // The build's input arrays are written once each (every face and vertex below is filled), and the
    // reader's arrays go as soon as they are copied, so the build reuses their memory.
    a.faceCount = faceCount;
    a.faces.reset(new uint32_t[size_t(faceCount) * 3]);
    {
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (uint32_t f = 0; f < faceCount; ++f)
            std::memcpy(&a.faces[size_t(fill[x.attributes[f]]++) * 3], &x.indices[size_t(f) * 3], 12);
    }
    std::vector<uint32_t>().swap(x.indices);
    a.vertexCount = x.vertices.size();
    a.vertices.reset(new ModelVertexStruct_TYP[a.vertexCount ? a.vertexCount : 1]);
    for (size_t v = 0; v < a.vertexCount; ++v) {
        const vi::xfile::XVertex& in = x.vertices[v];
        std::memcpy(a.vertices[v].position, in.position, sizeof(in.position));
        a.vertices[v].u = in.uv[0];
        a.vertices[v].v = in.uv[1];
        std::memcpy(a.vertices[v].normal, in.normal, sizeof(in.normal));
    }
    std::vector<vi::xfile::XVertex>().swap(x.vertices);
    a.list.resize(materialCount);
    for (uint32_t s = 0; s < materialCount; ++s) {
        SubsetStruct_TYP& sub = a.list[s] = MakeEmptySubset();
        sub.firstFace = first[s];
        sub.faceCount = first[s + 1] - first[s];
        sub.animationNodeId = int32_t(s);
        sub.containerWords[0] = sub.containerWords[1] = -1;
        if (sub.faceCount == 0)
            sub.materialSlot = kNoMaterialSlot; // a material without faces has neither slot nor material
    }
    return true;
}

// The material of a subset with faces, its texture looked for beside the model.
Material_* XSubsetMaterial(const vi::xfile::XMaterial& m) {
    D3DMATERIAL9 colors;
    std::memcpy(&colors.Diffuse, m.diffuse, 16);
    std::memcpy(&colors.Ambient, m.ambient, 16);
    std::memcpy(&colors.Specular, m.specular, 16);
    std::memcpy(&colors.Emissive, m.emissive, 16);
    colors.Power = m.power;
    // The loader's default material has alpha 0, which would draw a model without materials as
    // invisible: it is drawn opaque.
    if (m.is_default)
        colors.Diffuse.a = 1.0f;
    Texture_* texture = nullptr;
    if (!m.texture.empty())
        LoadTexture(m.texture.c_str(), nullptr, &texture);
    Material_* material = CreateXFileMaterial(colors, texture);
    if (texture)
        ReleaseTexture(&texture);
    return material;
}

// The build takes references of its own; the list's go however the build ends.
struct ListReferences {
    std::vector<SubsetStruct_TYP>& list;
    ~ListReferences() {
        for (SubsetStruct_TYP& sub : list)
            ReleaseMaterial(sub.material);
    }
};

void GiveMaterials(std::vector<SubsetStruct_TYP>& list, const std::vector<vi::xfile::XMaterial>& materials) {
    for (size_t s = 0; s < list.size(); ++s)
        if (list[s].faceCount != 0)
            list[s].material = XSubsetMaterial(materials[s]);
}

// A material without faces has no slot once built either.
void DropEmptySlots(Model_& model) {
    for (uint32_t s = 0; model.Built() && s < model.subsetCount; ++s)
        if (model.subsets[s].faceCount == 0 && !model.subsets[s].material)
            model.subsets[s].materialSlot = kNoMaterialSlot;
}

} // namespace

Model_::Model_(const void* bytes, uint32_t size, LoadedItemStruct_TYP* item, HRESULT* result)
    : LoadedPart_(item) {
    Reset();
    if (result)
        *result = E_FAIL;
    try {
        vi::xfile::XMesh x;
        const vi::xfile::XStatus read =
            bytes ? vi::xfile::ReadXFile(static_cast<const uint8_t*>(bytes), size, x)
                  : vi::xfile::XStatus::kNotXFile;
        if (read == vi::xfile::XStatus::kOk)
            BuildFromXMesh(x, result);
        else if (result)
            *result = read == vi::xfile::XStatus::kTooLarge ? E_OUTOFMEMORY : E_FAIL;
    } catch (const std::bad_alloc&) {
        EndBuildOutOfMemory(result);
    }
    if (item) {
        AttachPartToItem(item, this);
        if (built)
            CallLoadHook(item, this);
    }
}

void Model_::BuildFromXMesh(vi::xfile::XMesh& x, HRESULT* result) {
    XArrays a;
    if (!XArraysOf(x, a))
        return;
    ListReferences listReferences{a.list};
    GiveMaterials(a.list, x.materials);
    BuildFromArrays(a.vertices.get(), uint32_t(a.vertexCount), a.faces.get(), a.faceCount, nullptr, 0,
                    a.list.data(), uint32_t(a.list.size()), nullptr, result, 0, 0, nullptr, 1,
                    x.has_normals ? 1 : 0);
    DropEmptySlots(*this);
}

struct PreparedXModel::State {
    std::vector<vi::xfile::XMaterial> materials;
    std::vector<SubsetStruct_TYP> list;
    PreparedArrayBuild build;
};

PreparedXModel::PreparedXModel() = default;
PreparedXModel::~PreparedXModel() = default;

bool PreparedXModel::Prepare(const uint8_t* bytes, uint32_t size) {
    state_.reset();
    vi::xfile::XMesh x;
    if (!bytes || vi::xfile::ReadXFile(bytes, size, x) != vi::xfile::XStatus::kOk)
        return false;
    XArrays a;
    if (!XArraysOf(x, a))
        return false;
    auto state = std::make_unique<State>();
    ModelBuildInput in;
    in.vertices = a.vertices.get();
    in.vertexCount = uint32_t(a.vertexCount);
    in.faces = a.faces.get();
    in.faceCount = a.faceCount;
    in.subsets = a.list.data();
    in.subsetCount = uint32_t(a.list.size());
    PrepareArrayBuild(in, 1, x.has_normals ? 1 : 0, state->build);
    if (state->build.planResult != 0)
        return false;
    state->materials = std::move(x.materials);
    state->list = std::move(a.list);
    state_ = std::move(state);
    return true;
}

HRESULT PreparedXModel::Build(LoadedItemStruct_TYP* item, Model_** out) {
    *out = nullptr;
    if (!state_)
        return E_FAIL;
    const std::unique_ptr<State> state = std::move(state_);
    ListReferences listReferences{state->list};
    GiveMaterials(state->list, state->materials);
    // The plan's subsets are pieces of the list's: each takes its source subset's material.
    ModelBuildPlan& plan = state->build.plan;
    for (size_t i = 0; i < plan.subsets.size(); ++i)
        plan.subsets[i].material = state->list[plan.subsetSource[i]].material;
    HRESULT hr = E_FAIL;
    *out = new Model_(state->build, nullptr, item, &hr, 0, DropEmptySlots, false);
    return hr;
}

} // namespace ZTX
