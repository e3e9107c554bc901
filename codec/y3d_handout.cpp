// The hand-out of a read: objects with their materials and lights, the scene's lights, the models' extra
// chunks and the special flags.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "codec/model_chunks.h"
#include "codec/y3d_codec.h"
#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/object/object.h"
#include "formats/material/material_records.h"
#include "formats/y3d/y3d_handout.h"
#include "formats/common/model_chunk_ids.h"

namespace {

std::vector<std::span<const vi::y3d::Y3DInstanceData>> InstanceLists(const std::vector<Y3DPartData>& parts) {
    std::vector<std::span<const vi::y3d::Y3DInstanceData>> lists;
    lists.reserve(parts.size());
    for (const Y3DPartData& part : parts)
        lists.emplace_back(part.instances);
    return lists;
}

// Takes the chunk's data as read-only bytes; ApplyPendingChunks frees it afterwards, also when
// nothing could be applied here.
void ApplyReflections(ZTX::Model_* model, const ZTX::ModelChunkStruct_TYP& chunk) {
    uint32_t subsets = 0;
    if (ZTX::GetModelSubsetCount(model, &subsets) != S_OK || !chunk.data)
        return;
    const std::vector<vi::y3d::ReflectionRecord> records =
        vi::y3d::ReflectionRecords({static_cast<const uint8_t*>(chunk.data), chunk.size}, subsets);
    // Subsets beyond a short chunk keep what they have.
    for (uint32_t k = 0; k < records.size(); ++k) {
        const vi::y3d::ReflectionRecord& r = records[k];
        ZTX::SubsetReflectionStruct_TYP rec{};
        // The byte counts come from the destination arrays, so the arrays of ReflectionRecord must
        // be at least as large as those of the engine's struct.
        std::memcpy(rec.plane, r.plane, sizeof rec.plane);
        std::memcpy(rec.mirrorPlane, r.mirror_plane, sizeof rec.mirrorPlane);
        rec.planar = r.planar;
        rec.mirror = r.mirror;
        ZTX::SetModelSubsetReflection(model, k, r.class_word, &rec);
    }
}

// Always returns null, so a caller can release an object and clear its own pointer in one
// statement. The engine call gets the address of the local parameter and cannot clear the caller's
// variable.
ZTX::Object_* ReleaseObject(ZTX::Object_* object) {
    if (object)
        ZTX::ReleaseObject(&object);
    return nullptr;
}

// Stands in for a light whose chunk did not decode, so that positions stay (the viewer reads its standard
// lights by position) and no null entry reaches the renderer: black, no flare, glow or shadow.
ZTX::Light_* DarkLight() {
    // The struct has no initialiser here, so the defaults must be filled in first and the
    // overrides written after them.
    ZTX::LightDescStruct_TYP desc;
    ZTX::FillLightDescDefaults(desc);
    desc.light.Type = 3;
    desc.light.Diffuse = desc.light.Specular = desc.light.Ambient = {0, 0, 0, 0};
    desc.light.Direction[0] = desc.light.Direction[1] = 0;
    desc.light.Direction[2] = 1;
    desc.glowType = 1;
    desc.flareType = 1;
    desc.castsShadows = 0;
    ZTX::Light_* light = nullptr;
    if (ZTX::CreateLight(&desc, &light) != S_OK)
        return nullptr;
    return light;
}

} // namespace

// Consumes the queue that GetChunk also draws from, so a chunk reaches either the model or the
// caller of GetChunk, whichever comes first. Chunks of a part without a model stay queued.
void CY3DReadCodec::ApplyPendingChunks() {
    for (Y3DPartData& part : m_parts) {
        if (!part.model)
            continue;
        for (ZTX::ModelChunkStruct_TYP& chunk : part.pendingChunks) {
            if (chunk.id == vi::fmt::kChunkSubsetReflections)
                ApplyReflections(part.model, chunk);
            else
                ApplyModelChunk(part.model, &chunk);
            // The data is released with free, so whoever queues a chunk must have allocated it
            // with malloc or its kin.
            std::free(chunk.data);
        }
        // The entries still hold the freed pointers; left in the list, they would be handed out by
        // GetChunk or freed again by the next GetObjects.
        part.pendingChunks.clear();
    }
}

// Gives one object the materials of its library and fills the gaps in its model. The library is
// loaded from its blob on first use and kept for later objects. A null object is allowed: the
// model still gets its materials.
void CY3DReadCodec::AttachMaterials(ZTX::Object_* object, ZTX::Model_* model, uint32_t libraryNumber,
                                    bool privateMaterials) {
    // Library numbers count from 1, so number 1 is entry 0. A 0 would wrap to the largest size_t
    // and fail both range tests below.
    const size_t i = size_t(libraryNumber) - 1;
    // The array goes in by address: if the release leaves the pointer null, the load below builds
    // the library again from its blob. GetObjects calls ClearMatChanges only after its last
    // record.
    if (MaterialsMayHaveChanged() && i < m_materialLibs.size() && m_materialLibs[i].slotCount != 0) {
        Y3DMaterialLibData& stale = m_materialLibs[i];
        ZTX::ReleaseMaterialArray(&stale.materials, stale.slotCount);
        stale.slotCount = 0;
    }
    if (i >= m_materialLibs.size())
        return;
    Y3DMaterialLibData& lib = m_materialLibs[i];
    if (!lib.materials) {
        uint32_t slots = 0;
        if (ZTX::LoadMaterialLibrary(lib.blob.data(), lib.blob.size(), &lib.materials, &slots, nullptr) !=
                S_OK ||
            !lib.materials) {
            // A failed load is stored as null with zero slots, so the next object that names this
            // library tries again.
            lib.materials = nullptr;
            slots = 0;
        }
        lib.slotCount = slots;
    }
    if (!lib.materials)
        return;
    // The copies are made once per library and shared by the objects that one GetObjects call
    // gives it to. The array starts out all null, so a slot whose material cannot be copied stays
    // null. If the array itself cannot be allocated, the shared materials are used instead.
    if (privateMaterials && !lib.privateCopies) {
        lib.privateCopies = new (std::nothrow) ZTX::Material_*[lib.slotCount]();
        for (uint32_t l = 0; lib.privateCopies && l < lib.slotCount; ++l) {
            ZTX::MaterialDescStruct_TYP* desc = nullptr;
            if (!lib.materials[l] || ZTX::CreateMaterialDesc(lib.materials[l], &desc) != S_OK)
                continue;
            ZTX::CreateMaterialFromDesc(desc, &lib.privateCopies[l]);
            ZTX::FreeMaterialDesc(&desc);
        }
    }
    ZTX::Material_** source = privateMaterials && lib.privateCopies ? lib.privateCopies : lib.materials;
    // Every slot of the library, up to the last one a subset of the model answers to (a split model's slots
    // can lie past its subset count); beyond it both calls would refuse a slot, so a library of many slots
    // costs nothing per object.
    const uint32_t slots = std::min(lib.slotCount, model ? model->SlotCount() : 0u);
    // A library of 10 slots on a model with a SlotCount of 4 makes 4 rounds; without a model there
    // are none.
    for (uint32_t l = 0; l < slots; ++l) {
        ZTX::Material_* material = source[l];
        if (object)
            ZTX::SetObjectSlotMaterial(object, l, material);
        // The model takes a material only where it has none, so the first object to fill a subset
        // decides it and later ones change just their own slots.
        ZTX::Material_* current = nullptr;
        if (model && (ZTX::GetModelSubsetMaterial(model, l, &current) != S_OK || !current))
            ZTX::SetModelSubsetMaterial(model, l, material);
        if (current) {
            // The material returned by the query carries a reference that is given back here. The
            // local base pointer is needed because the address of a Material_* does not convert to
            // a LoadedPart_**.
            ZTX::LoadedPart_* part = current;
            ZTX::ReleaseLoadedPart(&part);
        }
    }
}

// Builds one object per instance record and stores it at the record's own index, not in reading
// order. Pending chunks go first, so that the models are complete before objects are made from
// them. Single failures leave null entries; the result is true regardless.
bool CY3DReadCodec::GetObjects(std::vector<ZTX::Object_*>& objects, bool privateMaterials) {
    ApplyPendingChunks();

    // The size has to exceed every index that passes the kMaxObjectIndex test below, because both
    // vectors are then indexed without another check.
    const size_t size = vi::y3d::ObjectVectorSize(InstanceLists(m_parts));
    objects.resize(size, nullptr);
    // The objects this call placed, by index: one that a later record displaces is released (nothing else
    // refers to it); entries the caller had are left to the caller.
    std::vector<ZTX::Object_*> placed(size, nullptr);

    for (Y3DPartData& part : m_parts) {
        for (const vi::y3d::Y3DInstanceData& rec : part.instances) {
            if (rec.object_index > vi::y3d::kMaxObjectIndex)
                continue;
            ZTX::Object_* object = nullptr;
            // After a failure the record still runs on with a null object: its materials reach the
            // model, and its index ends up null.
            if (ZTX::CreateObject(part.model, &object, rec.world) != S_OK)
                object = nullptr;
            if (rec.material_library != 0)
                AttachMaterials(object, part.model, rec.material_library, privateMaterials);
            // Light sets count from 1, with 0 for none: set 1 reads m_lightSets[0], and a number
            // past the end is ignored.
            if (object && rec.light_set != 0 && rec.light_set <= m_lightSets.size())
                for (const Y3DLightLink& link : m_lightSets[rec.light_set - 1])
                    ZTX::SetObjectLight(object, link.lightSlot, link.light);
            // A later record with the same index takes the place of an earlier one.
            ZTX::Object_*& earlier = placed[rec.object_index];
            // If two records both carry index 5, the first object is released here and the second
            // takes the entry, even when the second is null.
            if (earlier)
                earlier = ReleaseObject(earlier);
            earlier = object;
            objects[rec.object_index] = object;
        }
    }

    ClearMatChanges();

    // Runs after the last AttachMaterials call, since objects made from different records can
    // share these copies. Clearing the pointer makes the next call build new ones.
    if (privateMaterials) {
        for (Y3DMaterialLibData& lib : m_materialLibs) {
            if (!lib.privateCopies)
                continue;
            for (uint32_t l = 0; l < lib.slotCount; ++l) {
                ZTX::LoadedPart_* copy = lib.privateCopies[l];
                ZTX::ReleaseLoadedPart(&copy);
            }
            delete[] lib.privateCopies;
            lib.privateCopies = nullptr;
        }
    }
    return true;
}

bool CY3DReadCodec::GetLights(std::vector<ZTX::Light_*>& lights) {
    lights.clear();
    const std::optional<size_t> set = vi::y3d::UnnamedLightSet(InstanceLists(m_parts), m_lightSets.size());
    if (!set)
        return false;
    for (const Y3DLightLink& link : m_lightSets[*set]) {
        ZTX::Light_* light = link.light;
        if (light)
            ZTX::AddRefLight(light);
        else
            light = DarkLight();
        if (light)
            lights.push_back(light);
    }
    return !lights.empty();
}

// Hands out one chunk per call, part by part and oldest first. The data now belongs to the caller,
// as the entry is dropped without freeing it. On false the arguments are left untouched.
bool CY3DReadCodec::GetChunk(ZTX::Model_*& model, unsigned long& id, unsigned long& size, void*& data) {
    for (Y3DPartData& part : m_parts) {
        if (!part.model || part.pendingChunks.empty())
            continue;
        // Copied by value because the erase below destroys or overwrites the front entry.
        const ZTX::ModelChunkStruct_TYP chunk = part.pendingChunks.front();
        part.pendingChunks.erase(part.pendingChunks.begin());
        model = part.model;
        id = chunk.id;
        size = chunk.size;
        data = chunk.data;
        return true;
    }
    return false;
}

// Uses the same condition as GetChunk, so true means that the next GetChunk call delivers a chunk.
bool CY3DReadCodec::HasChunks() const {
    for (const Y3DPartData& part : m_parts)
        if (part.model && !part.pendingChunks.empty())
            return true;
    return false;
}

const unsigned long* CY3DReadCodec::GetKORVASpecialFlags() {
    return GetKORVASpecialFlags(nullptr);
}

// The pointer leads into the codec's own vector and is valid only while that is unchanged. Without
// flags the result is null and the count 0.
const unsigned long* CY3DReadCodec::GetKORVASpecialFlags(unsigned long* count) {
    if (count)
        *count = static_cast<unsigned long>(m_specialFlags.size());
    return m_specialFlags.empty() ? nullptr : m_specialFlags.data();
}
