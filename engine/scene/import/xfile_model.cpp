// Models from DirectX .x files in memory, read by the engine's own reader and built like the array
// constructor's models.

#include <d3dx9.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/resource_manager.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/subset_materials.h"
#include "formats/xfile/xfile_reader.h"

namespace ZTX {

namespace {

constexpr uint32_t kMaxImportedSubsets = 1u << 20;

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
    const uint32_t materialCount = uint32_t(x.materials.size());
    const uint32_t faceCount = x.TriangleCount();
    if (materialCount == 0 || materialCount > kMaxImportedSubsets || x.vertices.size() > UINT32_MAX)
        return;
    // One subset a material record, its faces in a run of their own (stable, so each keeps the file's face
    // order); the array build makes buckets of at most 65280 vertices and faces out of them.
    std::vector<uint32_t> first(size_t(materialCount) + 1, 0);
    for (uint32_t a : x.attributes)
        ++first[size_t(a) + 1];
    for (uint32_t s = 0; s < materialCount; ++s)
        first[s + 1] += first[s];
    // The build's input arrays are written once each (every face and vertex below is filled), and the
    // reader's arrays go as soon as they are copied, so the build reuses their memory.
    const std::unique_ptr<uint32_t[]> faces(new uint32_t[size_t(faceCount) * 3]);
    {
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (uint32_t f = 0; f < faceCount; ++f)
            std::memcpy(&faces[size_t(fill[x.attributes[f]]++) * 3], &x.indices[size_t(f) * 3], 12);
    }
    std::vector<uint32_t>().swap(x.indices);
    const size_t vertexCount = x.vertices.size();
    const std::unique_ptr<ModelVertexStruct_TYP[]> vertices(
        new ModelVertexStruct_TYP[vertexCount ? vertexCount : 1]);
    for (size_t v = 0; v < vertexCount; ++v) {
        const vi::xfile::XVertex& in = x.vertices[v];
        std::memcpy(vertices[v].position, in.position, sizeof(in.position));
        vertices[v].u = in.uv[0];
        vertices[v].v = in.uv[1];
        std::memcpy(vertices[v].normal, in.normal, sizeof(in.normal));
    }
    std::vector<vi::xfile::XVertex>().swap(x.vertices);
    std::vector<SubsetStruct_TYP> list(materialCount);
    // The build takes references of its own; the list's go however the build ends.
    struct ListReferences {
        std::vector<SubsetStruct_TYP>& list;
        ~ListReferences() {
            for (SubsetStruct_TYP& sub : list)
                ReleaseMaterial(sub.material);
        }
    } listReferences{list};
    for (uint32_t s = 0; s < materialCount; ++s) {
        SubsetStruct_TYP& sub = list[s] = MakeEmptySubset();
        sub.firstFace = first[s];
        sub.faceCount = first[s + 1] - first[s];
        sub.animationNodeId = int32_t(s);
        sub.containerWords[0] = sub.containerWords[1] = -1;
        if (sub.faceCount == 0) {
            sub.materialSlot = kNoMaterialSlot; // a material without faces has neither slot nor material
            continue;
        }
        const vi::xfile::XMaterial& m = x.materials[s];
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
        sub.material = CreateXFileMaterial(colors, texture);
        if (texture)
            ReleaseTexture(&texture);
    }
    BuildFromArrays(vertices.get(), uint32_t(vertexCount), faces.get(), faceCount, nullptr, 0, list.data(),
                    materialCount, nullptr, result, 0, 0, nullptr, 1, x.has_normals ? 1 : 0);
    for (uint32_t s = 0; built && s < subsetCount; ++s)
        if (subsets[s].faceCount == 0 && !subsets[s].material)
            subsets[s].materialSlot = kNoMaterialSlot;
}

} // namespace ZTX
