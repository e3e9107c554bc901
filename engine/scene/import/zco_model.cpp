// Models from ZCO images: ZCO/LMO blobs and tagged containers (a Q7K1 payload goes to its converter).

#include "engine/scene/import/zco_model.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "engine/core/com_ref.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/import/model_format_hooks.h"
#include "formats/blob/zco_plan.h"

namespace ZTX {

namespace {

D3DCOLORVALUE Colour(const float c[4]) {
    return {c[0], c[1], c[2], c[3]};
}

// Textures of one build: the embedded table's (one reference each) and those loaded by name.
class ZcoTextures {
  public:
    // Loads the embedded table's images up front, with images_ running parallel to entries_. The
    // names vector is kept by reference, so it has to outlive this object. An image that fails to
    // load leaves a null slot and the build goes on without it.
    ZcoTextures(const ZcoPlan& plan, const std::vector<std::string>& names, bool skip_names)
        : names_(names), skip_names_(skip_names) {
        if (plan.has_texture_table)
            ReadEmbeddedTextures(plan.texture_table, entries_);
        // Made only once entries_ is complete. entries_ must not grow or move afterwards, because
        // Resolve turns an entry's address back into its position in images_.
        index_.emplace(entries_);
        images_.assign(entries_.size(), nullptr);
        for (size_t i = 0; i < entries_.size(); ++i) {
            const ZcoEmbeddedTexture& e = entries_[i];
            if (e.kind == ZcoEmbeddedTexture::kImage) {
                const char* name = e.key < names_.size() ? names_[e.key].c_str() : nullptr;
                if (FAILED(LoadTextureFromMemoryFlip8Bit(e.image.data(), uint32_t(e.image.size()), nullptr,
                                                         &images_[i], name)))
                    images_[i] = nullptr;
            } else if (e.kind == ZcoEmbeddedTexture::kReuse) {
                // The table reader keeps only reuses of earlier entries.
                const int32_t j = index_->AtPlace(e.reuse_of);
                // The source's slot is already filled, because the table is walked front to back.
                // The reuse takes a reference of its own: when entry 3 reuses entry 1, the
                // destructor releases both slots separately.
                if (j >= 0 && images_[size_t(j)]) {
                    images_[i] = images_[size_t(j)];
                    AddRefTexture(images_[i]);
                }
            }
        }
    }
    ~ZcoTextures() {
        for (Texture_*& t : images_)
            ReleaseTexture(&t);
        for (auto& [index, t] : loaded_)
            ReleaseTexture(&t);
    }

    // The material's texture (no reference added, null for none); the colour block follows a table entry.
    Texture_* Resolve(const ZcoMaterial& m, ZcoColourBlock& colours) {
        if (!ZcoMaterialHasTextureName(m, names_.size()))
            return nullptr;
        const uint32_t index = m.texture_index;
        // A texture loaded by name wins; the embedded table is the fallback when the name fails or
        // name loading is skipped. A failed name keeps its null slot in loaded_, so further
        // materials with the same index do not try to load it again.
        auto found = loaded_.find(index);
        if (found == loaded_.end() && !skip_names_) {
            // The slot first: the texture's reference is never held outside the table.
            found = loaded_.emplace(index, nullptr).first;
            if (FAILED(LoadTexture(names_[index].c_str(), nullptr, &found->second)))
                found->second = nullptr;
        }
        if (found != loaded_.end() && found->second)
            return found->second;
        const ZcoEmbeddedTexture* e = index_->First(index);
        if (!e)
            return nullptr;
        // The colours are touched only when the table is used, but then even if that entry's image
        // failed to load and the result is null.
        ApplyZcoTableEntry(colours, m, *e);
        return images_[size_t(e - entries_.data())];
    }

  private:
    const std::vector<std::string>& names_;
    bool skip_names_;
    std::vector<ZcoEmbeddedTexture> entries_;
    std::optional<ZcoTableIndex> index_;
    std::vector<Texture_*> images_;        // per entry
    std::map<uint32_t, Texture_*> loaded_; // by texture index; null when the name did not load
};

// Resolve runs before the reflection rule, because it can change the colour block and because the
// rule needs to know whether a texture was found. The reflection flag then decides which of two
// constructor arguments gets the texture; the other is null.
ComRef<Material_> MakeMaterial(const ZcoMaterial& m, ZcoTextures& textures) {
    ZcoColourBlock c = ZcoMaterialColours(m);
    Texture_* texture = textures.Resolve(m, c);
    ApplyZcoReflectionRule(c, m, texture != nullptr);
    D3DMATERIAL9 colours{};
    colours.Diffuse = Colour(c.diffuse);
    colours.Ambient = Colour(c.ambient);
    colours.Specular = Colour(c.specular);
    colours.Emissive = Colour(c.emissive);
    colours.Power = c.power;
    const bool reflection = (m.flags & kZcoMatReflection) != 0;
    return ComRef<Material_>(
        new Material_(&colours, reflection ? nullptr : texture, reflection ? texture : nullptr, nullptr,
                      (m.flags & kZcoMatKeepColour) != 0, false, (m.flags & kZcoMatAlphaTest) != 0, 1.0f,
                      1.0f, (m.flags & kZcoMatSecondTexture) != 0, reflection));
}

// The companion chunks of a tagged container, back to back in one buffer with their descriptors.
void CollectChunks(const ModelBuildRequest& request, std::vector<uint8_t>& base,
                   std::vector<ZcoDescriptor>& descriptors) {
    // A descriptor's offset is the buffer's size before its chunk is appended: chunks of 10 and 6
    // bytes get offsets 0 and 10. A null chunk array yields nothing, a chunk with a size but no
    // data is skipped, and an empty chunk still gets a descriptor.
    for (uint32_t i = 0; request.chunks && i < request.chunkCount; ++i) {
        const ModelChunkStruct_TYP& c = request.chunks[i];
        const auto* data = static_cast<const uint8_t*>(c.data);
        if (!data && c.size)
            continue;
        descriptors.push_back({c.id, uint32_t(base.size()), c.size});
        base.insert(base.end(), data, data + c.size);
    }
}

} // namespace

// Turns the records into a plan, makes textures, materials and animation from it, and hands flat
// arrays to the model's constructor. A null out or a failed plan returns before a model exists. If
// the constructor reports an error, *out still holds the model, so a caller has to look at both
// the result and the pointer.
HRESULT BuildModelFromZCO(ZcoModelInput& input, Model_** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    const ZcoRecords& rec = input.records;
    ZcoPlanInput planInput;
    planInput.records = &rec;
    planInput.expanded = input.expanded;
    planInput.construction = input.construction;
    planInput.animated = input.animated;
    planInput.descriptor_base = input.descriptor_base;
    planInput.descriptors = input.descriptors;
    ZcoPlan plan;
    if (!PlanZcoModel(planInput, plan))
        return E_FAIL;
    // Written back because the planner can find an animation the caller did not announce.
    input.animated = plan.animated;

    std::vector<ModelVertexStruct_TYP> vertices(plan.vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const ZcoPlanVertex& v = plan.vertices[i];
        vertices[i] = {{v.position[0], v.position[1], v.position[2]}, v.u, v.v, {0, 0, 0}};
    }

    // One material per ZCO material index, shared by its subsets (the model adds their references). The
    // build's own references go on every path out.
    ZcoTextures textures(plan, rec.texture_names, input.skip_name_loading);
    std::vector<ComRef<Material_>> materials(plan.materials.size());
    std::vector<SubsetStruct_TYP> subsets(plan.subsets.size());
    for (size_t i = 0; i < subsets.size(); ++i) {
        const ZcoPlanSubset& p = plan.subsets[i];
        // Made on first use, so a material without subsets costs neither an object nor a texture
        // load. Subsets with materials 2, 0, 2 create two materials, and the third subset shares
        // the first one's.
        if (!materials[p.material])
            materials[p.material] = MakeMaterial(plan.materials[p.material], textures);
        SubsetStruct_TYP& s = subsets[i];
        s = SubsetStruct_TYP{};
        s.firstFace = p.first_triangle;
        s.faceCount = p.triangle_count;
        // A borrowed pointer: the materials vector has to stay alive until the constructor has
        // returned.
        s.material = materials[p.material].Get();
        s.animationNodeId = p.node_id;
        s.containerWords[0] = p.texture_index;
        s.containerWords[1] = int32_t(p.material);
        s.marked = p.marked;
    }

    std::vector<LightPointInputStruct_TYP> lights(rec.light_points.size());
    for (size_t i = 0; i < lights.size(); ++i) {
        lights[i] = LightPointInputStruct_TYP{};
        std::copy(rec.light_points[i].colour, rec.light_points[i].colour + 3, lights[i].color);
        std::copy(rec.light_points[i].position, rec.light_points[i].position + 3, lights[i].position);
    }

    ComRef<Animation_> animation;
    // An animation that cannot be created is not fatal; the model is built without one.
    if (plan.has_animation &&
        !CreateAnimationFromBlob(plan.animation.data(), uint32_t(plan.animation.size()), animation.Out()))
        animation.Reset();

    HRESULT hr = E_FAIL;
    // Handed out at once: the caller deletes a model whose later steps fail.
    Model_* const model = *out =
        new Model_(vertices.data(), uint32_t(vertices.size()), plan.triangles.data(),
                   uint32_t(plan.triangles.size() / 3), nullptr, 0, subsets.data(), uint32_t(subsets.size()),
                   animation.Get(), input.item, &hr, 1, uint32_t(lights.size()),
                   lights.empty() ? nullptr : lights.data(), 1, 0);
    if (SUCCEEDED(hr)) {
        // Set for blobs and Q7K1 objects. A ZCO image from a tagged container comes without
        // options, and these fields keep what the constructor left in them.
        if (input.options) {
            model->containerFlags[0] = input.options->present;
            model->containerFlags[1] = input.options->a;
            model->containerFlags[2] = input.options->b;
            model->containerFlags[3] = input.options->c;
            model->containerFloat = input.options->value;
        }
        if (!rec.texture_names.empty()) {
            std::string list;
            // Each name ends in a zero byte and the whole list in one more: "a" and "bc" become a,
            // 0, b, c, 0, 0, which is six bytes, all counted in list.size().
            for (const std::string& n : rec.texture_names)
                list.append(n).push_back('\0');
            list.push_back('\0');
            SetModelStringList(model, list.data(), list.size());
        }
        for (const ZcoChunk& c : plan.chunks) {
            const ModelChunkStruct_TYP chunk{c.id, const_cast<uint8_t*>(c.bytes.data()),
                                             uint32_t(c.bytes.size())};
            model->SetChunk(&chunk);
        }
    }
    return hr;
}

HRESULT BuildZCOBlobModel(const ModelBuildRequest& request, Model_** out) {
    *out = nullptr;
    ZcoOptions options;
    ZcoImage image;
    std::string name;
    ZcoModelInput input;
    if (!BlobToZCORObj(&options, request.bytes, request.size, true, image, name, input.descriptors) ||
        !ReadZcoRecords(image, input.records))
        return E_FAIL;
    input.construction = request.constructionFlag != 0;
    input.options = &options;
    // The descriptors of a blob point into the blob itself, so the request's bytes must stay valid
    // until the build returns.
    input.descriptor_base = {request.bytes, request.size};
    input.item = request.item;
    const HRESULT hr = BuildModelFromZCO(input, out);
    if (SUCCEEDED(hr))
        (*out)->SetName(name.c_str());
    return hr;
}

HRESULT BuildTaggedContainerModel(const ModelBuildRequest& request, Model_** out) {
    *out = nullptr;
    TaggedContainer container;
    if (!ReadTaggedContainer(request.bytes, request.size, container))
        return E_FAIL;
    std::vector<uint8_t> base;
    ZcoModelInput input;
    CollectChunks(request, base, input.descriptors);
    // The span is taken only after CollectChunks has finished, since appending to base could move
    // its storage and leave the span dangling.
    input.descriptor_base = base;
    input.construction = request.constructionFlag != 0;
    input.item = request.item;

    ZcoImage image;
    bool q7k1 = false;
    // One call sorts the payloads: success means a ZCO image that can be built directly, while
    // failure with q7k1 set sends the payload to the Q7K1 parser below. Any other failure ends the
    // load.
    if (FixupZCOImage(container.payload, container.payload_length, false, image, &q7k1)) {
        if (!ReadZcoRecords(image, input.records))
            return E_FAIL;
        // Assigned after the records are read, so that the container's list has the last word,
        // even when it is empty.
        input.records.texture_names = container.texture_names;
        return BuildModelFromZCO(input, out);
    }
    if (!q7k1)
        return E_FAIL;
    Q7kObject object;
    ZcoOptions options;
    if (!ParseContainerObject(&options, container.payload.first(container.payload_length), object,
                              input.construction))
        return E_FAIL;
    input.options = &options;
    // Here an empty list does not win: ConvertContainerObject then keeps the names that come from
    // the object.
    input.records.texture_names = container.texture_names;
    return ConvertContainerObject(object, input, out);
}

} // namespace ZTX
