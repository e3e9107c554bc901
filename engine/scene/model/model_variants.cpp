// Copies of a model for further devices and the deformation variants shown by its objects.

#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "engine/core/com_ref.h"
#include "engine/render/d3d_locks.h"
#include "engine/scene/model/deformation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_bounds.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/object/object.h"
#include "engine/scene/model/progressive_mesh.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

// Rebuilds the primary copy's meshes on another device. The new list keeps the primary's length
// and order, with null where a mesh was missing or could not be made, because other methods take
// the mesh at index 0 as the holder of the line vertices.
DeviceSpecificDataContainer_* Model_::CreateDeviceSpecificData(IDirect3DDevice9* device) {
    DeviceSpecificModelData_* primary = PrimaryModelData();
    std::vector<ZMXMesh_*> meshes(primary ? primary->meshes.size() : 0, nullptr);
    for (size_t i = 0; i < meshes.size(); ++i) {
        ZMXMesh_* src = primary->meshes[i];
        if (!src)
            continue;
        if (src->mesh) {
            ID3DXMesh* clone = nullptr;
            if (SUCCEEDED(src->mesh->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_WRITEONLY, kModelFVF, device,
                                                  &clone))) {
                std::vector<AttributeRangeStruct_TYP> ranges(src->attributeTable.size());
                std::memcpy(ranges.data(), src->attributeTable.data(),
                            ranges.size() * sizeof(AttributeRangeStruct_TYP));
                meshes[i] = new (std::nothrow)
                    ZMXMesh_(this, clone, uint32_t(src->attributeMap.size()) - src->attributeOffset,
                             src->attributeOffset, &ranges);
                // No mesh object exists to take over the clone, so its reference is dropped here.
                if (!meshes[i])
                    clone->Release();
            }
        }
        if (lineVertexCount && src->lineVertexBuffer) {
            // Lines can exist without a triangle mesh, or its clone may have failed; a mesh object
            // made from the device alone then carries them.
            if (!meshes[i])
                meshes[i] = new (std::nothrow) ZMXMesh_(this, device);
            if (!meshes[i])
                continue;
            ComRef<IDirect3DVertexBuffer9> vb;
            const UINT bytes = lineVertexCount * kModelVertexSize;
            if (SUCCEEDED(
                    device->CreateVertexBuffer(bytes, 0, kModelFVF, D3DPOOL_MANAGED, vb.Out(), nullptr))) {
                VertexBufferLock from(src->lineVertexBuffer, D3DLOCK_READONLY);
                // The target is given to its lock only when the source could be locked, which
                // leaves to.Ok() as the one test before the copy.
                VertexBufferLock to(from.Ok() ? vb.Get() : nullptr, 0);
                if (to.Ok()) {
                    std::memcpy(to.Data(), from.Data(), bytes);
                    to.Unlock();
                    // Both fields share the single reference that Detach hands over, so it must be
                    // released once, not twice. Get has to come first, since Detach empties vb. If
                    // the copy did not happen, vb still owns the buffer and drops it.
                    meshes[i]->lineVertexBuffer = vb.Get();
                    meshes[i]->currentLineVertexBuffer = vb.Detach();
                }
            }
        }
    }
    // A progressive mesh makes no copy for another device: the copy draws without it.
    std::vector<ProgressiveMesh_*> progressive(primary ? primary->progressiveMeshes.size() : 0, nullptr);
    for (size_t i = 0; i < progressive.size(); ++i)
        if (primary->progressiveMeshes[i])
            primary->progressiveMeshes[i]->CopyForDevice(device, &progressive[i]);
    return new (std::nothrow) DeviceSpecificModelData_(device, this, std::move(meshes), std::move(progressive));
}

namespace {

// Makes sure every bucket of the copy has the group's deformed buffers (built on first need).
void EnsureVariantBuffers(Model_* model, DeviceSpecificModelData_* copy, size_t group,
                          const std::vector<DeformationStruct_TYP>& list) {
    for (size_t i = 0; i < copy->meshes.size(); ++i) {
        ZMXMesh_* m = copy->meshes[i];
        if (!m)
            continue;
        // A null result is stored as well, so the list still grows and the loop ends. ShowBuffers
        // shows the undeformed buffer for such an entry, and later calls do not try to build it
        // again.
        while (m->variantBuffers.size() <= group) {
            IDirect3DVertexBuffer9* vb =
                m->CreateDeformedVertexBuffer(false, list.data(), uint32_t(list.size()));
            m->variantBuffers.push_back({vb, nullptr});
        }
        // Line vertices belong to the whole model and are held by the first mesh only.
        if (i == 0)
            while (m->variantLineBuffers.size() <= group)
                m->variantLineBuffers.push_back(
                    m->CreateDeformedVertexBuffer(true, list.data(), uint32_t(list.size())));
    }
}

// Only redirects the current pointers of each mesh; no buffer is created or filled. A null group
// selects the undeformed buffers, and so does a group whose deformed buffer is missing.
void ShowBuffers(DeviceSpecificModelData_* copy, const size_t* group) {
    for (size_t i = 0; i < copy->meshes.size(); ++i) {
        ZMXMesh_* m = copy->meshes[i];
        if (!m)
            continue;
        if (group && *group < m->variantBuffers.size() && m->variantBuffers[*group].deformed) {
            m->currentVertexBuffer = m->variantBuffers[*group].deformed;
            // This points into the variantBuffers array itself, so growing or erasing that array
            // invalidates it. EnsureVariantBuffers must therefore run before this function, not
            // after it.
            m->currentBackFaceSlot = &m->variantBuffers[*group].backFace;
        } else {
            m->currentVertexBuffer = m->vertexBuffer;
            m->currentBackFaceSlot = &m->defaultBackFaceBuffer;
        }
        if (i == 0) {
            if (group && *group < m->variantLineBuffers.size() && m->variantLineBuffers[*group])
                m->currentLineVertexBuffer = m->variantLineBuffers[*group];
            else
                m->currentLineVertexBuffer = m->lineVertexBuffer;
        }
    }
}

} // namespace

void Model_::PrepareNewDeviceData(DeviceSpecificDataContainer_*) {
    if (!currentObject)
        return;
    currentFrameIndex = currentObject->frameIndex;
    SelectVariant(currentObject); // the new copy is listed already: it gets the buffers the others show
}

// Shows the model as the given object deforms it. Objects with equal deformation lists share one
// group, and the group's index in variantGroups is also the index of its buffers in every mesh.
// Buffers and bounds are worked out when a group is new and reused afterwards.
void Model_::SelectVariant(Object_* object) {
    const std::vector<DeformationStruct_TYP>& list = object->deformations;
    if (list.empty()) {
        for (DeviceSpecificModelData_* copy : deviceCopies)
            ShowBuffers(copy, nullptr);
        for (uint32_t i = 0; i < subsetCount; ++i) {
            std::memcpy(subsets[i].currentMin, subsets[i].min, sizeof(float) * 3);
            std::memcpy(subsets[i].currentMax, subsets[i].max, sizeof(float) * 3);
        }
        std::memcpy(currentMin, min, sizeof(min));
        std::memcpy(currentMax, max, sizeof(max));
        std::memcpy(currentCentre, centre, sizeof(centre));
        return;
    }
    // The group count stands for "not found"; both searches stop as soon as found differs from it.
    size_t found = variantGroups.size();
    // Membership is looked up by object alone, without comparing lists. An object whose
    // deformations change must first leave its group through RemoveObjectFromVariants, or it goes
    // on showing the old shape.
    for (size_t g = 0; g < variantGroups.size() && found == variantGroups.size(); ++g)
        for (Object_* o : *variantGroups[g].objects)
            if (o == object)
                found = g;
    // An object in no group yet joins the first one with an equal list. If object A made group 0,
    // object B with the same list joins it, while object C with another list gets group 1.
    for (size_t g = 0; g < variantGroups.size() && found == variantGroups.size(); ++g) {
        const auto& d = *variantGroups[g].deformations;
        if (DeformationListsEqual(d.data(), uint32_t(d.size()), list.data(), uint32_t(list.size()))) {
            variantGroups[g].objects->push_back(object);
            found = g;
        }
    }
    const bool fresh = found == variantGroups.size();
    if (fresh) {
        VariantGroupStruct_TYP g{};
        // The group owns these three vectors through plain pointers; RemoveObjectFromVariants
        // deletes them with the last object. The deformation list is a copy, so it does not depend
        // on the object that started the group.
        g.objects = new std::vector<Object_*>{object};
        g.deformations = new std::vector<DeformationStruct_TYP>(list);
        // Six floats a subset, minimum then maximum: the box of subset 2 has its minimum at 12 and
        // its maximum at 15.
        g.subsetBoxes = new std::vector<float>(size_t(subsetCount) * 6, 0.0f);
        variantGroups.push_back(g);
    }
    // Every device copy is switched before the bounds are computed, because ComputeVariantBounds
    // measures whatever buffers are current.
    for (DeviceSpecificModelData_* copy : deviceCopies) {
        EnsureVariantBuffers(this, copy, found, *variantGroups[found].deformations);
        ShowBuffers(copy, &found);
    }
    // Taken only after the push_back above, which can move the groups in memory.
    VariantGroupStruct_TYP& g = variantGroups[found];
    if (fresh) {
        ComputeVariantBounds();
        for (uint32_t i = 0; i < subsetCount; ++i) {
            std::memcpy(&(*g.subsetBoxes)[size_t(i) * 6], subsets[i].currentMin, sizeof(float) * 3);
            std::memcpy(&(*g.subsetBoxes)[size_t(i) * 6 + 3], subsets[i].currentMax, sizeof(float) * 3);
        }
        std::memcpy(g.min, currentMin, sizeof(currentMin));
        std::memcpy(g.max, currentMax, sizeof(currentMax));
    } else {
        // A known group gets its stored boxes back, which spares locking and reading the vertex
        // buffers on each change of object.
        for (uint32_t i = 0; i < subsetCount; ++i) {
            std::memcpy(subsets[i].currentMin, &(*g.subsetBoxes)[size_t(i) * 6], sizeof(float) * 3);
            std::memcpy(subsets[i].currentMax, &(*g.subsetBoxes)[size_t(i) * 6 + 3], sizeof(float) * 3);
        }
        std::memcpy(currentMin, g.min, sizeof(currentMin));
        std::memcpy(currentMax, g.max, sizeof(currentMax));
        // The centre is not stored with the group but taken as the middle of its box: a minimum of
        // 2 and a maximum of 6 give 4.
        for (int k = 0; k < 3; ++k)
            currentCentre[k] = (currentMin[k] + currentMax[k]) * 0.5f;
    }
}

// Measures the buffers now shown by the primary copy, so ShowBuffers must have selected the
// variant first. A buffer that is missing or cannot be locked adds nothing to the box.
void Model_::ComputeVariantBounds() {
    float lo[3], hi[3];
    EmptyBox(lo, hi);
    const std::vector<ZMXMesh_*>* meshes = PrimaryMeshes();
    if (meshes)
        for (size_t i = 0; i < meshes->size(); ++i) {
            ZMXMesh_* m = (*meshes)[i];
            if (!m)
                continue;
            void* p = nullptr;
            if (m->mesh && m->currentVertexBuffer &&
                SUCCEEDED(m->currentVertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) {
                WidenBox(p, m->VertexCount(), m->vertexSize, lo, hi);
                m->currentVertexBuffer->Unlock();
            }
            // The line vertices widen the same box but are counted by the model, not by the mesh,
            // and are looked for on the first mesh only.
            if (i == 0 && lineVertexCount && m->currentLineVertexBuffer &&
                SUCCEEDED(m->currentLineVertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY))) {
                WidenBox(p, lineVertexCount, kModelVertexSize, lo, hi);
                m->currentLineVertexBuffer->Unlock();
            }
        }
    float c[3], r = 0.0f;
    FinishBox(lo, hi, c, &r);
    std::memcpy(currentMin, lo, sizeof(lo));
    std::memcpy(currentMax, hi, sizeof(hi));
    std::memcpy(currentCentre, c, sizeof(c));
    radius = r;
    // SelectVariant stores the subsets' current boxes right after this method returns, so they
    // have to be brought up to date here.
    ComputeSubsetBounds(true);
}

// Takes the object out of its group and, when it was the last member, destroys the group with its
// buffers on every device copy. SelectVariant puts an object into one group at most, so the search
// ends at the first match.
void Model_::RemoveObjectFromVariants(Object_* object) {
    if (!PrimaryModelData())
        return;
    for (size_t g = 0; g < variantGroups.size(); ++g) {
        auto& objs = *variantGroups[g].objects;
        auto it = std::find(objs.begin(), objs.end(), object);
        if (it == objs.end())
            continue;
        objs.erase(it);
        // Other objects still show this variant, so its buffers and boxes stay.
        if (!objs.empty())
            return;
        for (DeviceSpecificModelData_* copy : deviceCopies)
            for (size_t i = 0; i < copy->meshes.size(); ++i) {
                ZMXMesh_* m = copy->meshes[i];
                if (!m)
                    continue;
                // A mesh may hold fewer entries than there are groups, so the index is checked for
                // each one.
                if (g < m->variantBuffers.size()) {
                    auto& e = m->variantBuffers[g];
                    // The current pointers are turned back to the undeformed buffers before the
                    // release, or they would be left pointing at a destroyed buffer.
                    if (m->currentVertexBuffer == e.deformed)
                        m->currentVertexBuffer = m->vertexBuffer;
                    if (m->currentBackFaceSlot == &e.backFace)
                        m->currentBackFaceSlot = &m->defaultBackFaceBuffer;
                    if (e.deformed)
                        e.deformed->Release();
                    if (e.backFace)
                        e.backFace->Release();
                    m->variantBuffers.erase(m->variantBuffers.begin() + g);
                    // Erasing moves the later entries down, so a slot pointer into any of them
                    // would no longer match its group. It goes back to the default slot whichever
                    // group was shown, until ShowBuffers sets it again.
                    m->currentBackFaceSlot = &m->defaultBackFaceBuffer;
                }
                if (i == 0 && g < m->variantLineBuffers.size()) {
                    if (m->currentLineVertexBuffer == m->variantLineBuffers[g])
                        m->currentLineVertexBuffer = m->lineVertexBuffer;
                    if (m->variantLineBuffers[g])
                        m->variantLineBuffers[g]->Release();
                    m->variantLineBuffers.erase(m->variantLineBuffers.begin() + g);
                }
            }
        delete variantGroups[g].objects;
        delete variantGroups[g].deformations;
        delete variantGroups[g].subsetBoxes;
        // Erased at the same index as the mesh buffers above, which keeps the two in step: after
        // group 1 of three goes, the former group 2 is number 1 in both.
        variantGroups.erase(variantGroups.begin() + g);
        return;
    }
}

} // namespace ZTX
