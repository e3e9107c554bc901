// Drawing of a model's subsets on one device for the model's current object: opaque then transparent
// pass, front then back faces, with material set-up on change, mirror stencils, lines, edges and instances.

#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/com_ref.h"
#include "engine/render/d3d_locks.h"
#include "engine/render/render_globals.h"
#include "engine/render/material/material.h"
#include "engine/render/material/material_setup.h"
#include "engine/render/render_params.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/model/model.h"
#include "engine/scene/draw/model_device_data.h"
#include "engine/scene/draw/edge_lists.h"
#include "engine/scene/draw/model_draw.h"
#include "engine/scene/draw/shadow_ids.h"
#include "engine/scene/object/object.h"
#include "engine/scene/model/progressive_mesh.h"
#include "engine/scene/model/zmx_mesh.h"

namespace ZTX {

namespace {

const D3DXMATRIX& AsMatrix(const smath::Mat4* m) {
    return *reinterpret_cast<const D3DXMATRIX*>(m->m);
}

// Direct3D keeps a reference to a bound buffer, so clearing stream 0 and the indices lets it go.
// Draw does this before each face pass, before it binds another bucket and when it ends.
void Unbind(IDirect3DDevice9* d) {
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
}

// The class words that mask objects hide, compared whole: unlike the mirror and shadow classes, a class
// word with any of its low 12 bits set is not hidden.
bool IsMaskedClass(uint32_t classWord) {
    return classWord == 0x2000 || classWord == 0x4000 || classWord == 0xC000 || classWord == 0xD000;
}

bool HasMaskObjects(const RenderParamsStruct_TYP* p) {
    return p && p->maskObjects && p->maskObjects->Size() > 0;
}

// A variant of the material chosen by the parameters' mask, or the material itself.
Material_* MaterialVariant(Material_* m, const RenderParamsStruct_TYP* p) {
    if (!m || !p || !p->variantMask || m->alternatives.empty())
        return m;
    // An alternative whose tag equals the whole mask wins over the looser match below.
    for (const auto& alt : m->alternatives)
        if (alt.tag == p->variantMask && alt.material)
            return alt.material;
    // Without an exact tag, a list word decides: an alternative fits if its tag and the mask agree
    // on the bits set in that word. With mask 6, word 3 and tag 2 both sides give 2, so tag 2 is
    // taken although it is not 6. A word of 0 fits the first alternative that has a material.
    // Words are tried in list order, so an earlier word beats a later one.
    if (p->variantList) {
        const uint32_t n = p->variantList->Size();
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t* w = p->variantList->At(i);
            if (!w)
                continue;
            for (const auto& alt : m->alternatives)
                if (alt.material && (*w & p->variantMask) == (*w & alt.tag))
                    return alt.material;
        }
    }
    return m;
}

// With lighting on, a material that is zero but for its emissive part gives the same flat colour
// under whatever lights are set, and turning stage 0 off keeps textures out of it. 0xFFFF8000
// becomes red 1, green 128/255 (about 0.5), blue 0 and alpha 1.
void SetEmissiveOnly(IDirect3DDevice9* d, uint32_t argb) {
    D3DMATERIAL9 mat{};
    mat.Emissive.r = float((argb >> 16) & 0xFF) / 255.0f;
    mat.Emissive.g = float((argb >> 8) & 0xFF) / 255.0f;
    mat.Emissive.b = float(argb & 0xFF) / 255.0f;
    mat.Emissive.a = float((argb >> 24) & 0xFF) / 255.0f;
    d->SetMaterial(&mat);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// Copies n 16-bit indices into the draw's index buffer.
bool FillIndices(IDirect3DIndexBuffer9* ib, const uint16_t* src, uint32_t n) {
    // A null buffer counts as a failure, so callers need no separate test for a buffer that could
    // not be created: they skip the draw or take another way.
    if (!ib || !src || !n)
        return false;
    // The lock length is in bytes, two an index. The buffer must have room for n indices from its
    // start, as the old contents there are overwritten.
    IndexBufferLock lock(ib, 0, 0, n * sizeof(uint16_t));
    if (!lock.Ok())
        return false;
    std::memcpy(lock.Data(), src, n * sizeof(uint16_t));
    return true;
}

// Stencil on with the function and reference; pass takes passOp, fail and depth-fail take failOp.
void SetStencil(IDirect3DDevice9* d, D3DCMPFUNC func, DWORD reference, D3DSTENCILOP passOp,
                D3DSTENCILOP failOp) {
    // The stencil stays on after this call, and the caller has to switch it off when its draws are
    // done. The stencil masks are not touched.
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFUNC, func);
    d->SetRenderState(D3DRS_STENCILREF, reference);
    d->SetRenderState(D3DRS_STENCILPASS, passOp);
    d->SetRenderState(D3DRS_STENCILFAIL, failOp);
    d->SetRenderState(D3DRS_STENCILZFAIL, failOp);
}

// One draw, then the same draw for every instance with its world matrix (times the mirror matrix). With a
// subset to skip, the object (head) and the instances that leave that subset out are not drawn.
template <typename DrawFn>
void DrawForInstances(IDirect3DDevice9* d, MaterialSetupStruct_TYP* setup,
                      const std::vector<Object_*>* instances, const D3DXMATRIX* mirror, DrawFn draw,
                      const Object_* head = nullptr, uint32_t skipSubset = kNoSkippedSubset) {
    // The sentinel is tested first, so that without a subset to skip no object is left out,
    // whatever its shadowPassSubset holds.
    auto skipped = [skipSubset](const Object_* o) {
        return skipSubset != kNoSkippedSubset && o->shadowPassSubset == skipSubset;
    };
    // The first draw uses the world matrix the caller has already set. Skipping it does not end
    // the call: the instances are still tested and drawn one by one.
    if (!head || !skipped(head))
        draw();
    if (!instances)
        return;
    for (Object_* inst : *instances) {
        if (skipped(inst))
            continue;
        D3DXMATRIX w = AsMatrix(inst->world);
        // Matrices act on row vectors here, so the instance is placed in the world first and
        // reflected there, in the same order as the head object's matrix in Draw.
        if (mirror)
            w = w * *mirror;
        SetWorldMatrix(d, setup ? setup->effect : nullptr, &w);
        draw();
    }
}

} // namespace

// Only the fixed-function world transform is set; the effect argument has no influence.
void SetWorldMatrix(IDirect3DDevice9* device, void* /*effect*/, const D3DXMATRIX* matrix) {
    device->SetTransform(D3DTS_WORLD, matrix);
}

HRESULT ZMXMesh_::BindBuffers(bool backFaces) {
    IDirect3DVertexBuffer9* vb = currentVertexBuffer;
    // Back faces are lit with reversed normals, which need a vertex buffer of their own. It is
    // built on the first request and kept in the slot for later calls. If it cannot be made, the
    // slot stays null, this call binds the ordinary vertices, and the next request tries again.
    if (backFaces && currentBackFaceSlot && currentVertexBuffer) {
        if (!*currentBackFaceSlot) {
            D3DVERTEXBUFFER_DESC desc{};
            ComRef<IDirect3DVertexBuffer9> copy;
            if (SUCCEEDED(currentVertexBuffer->GetDesc(&desc)) &&
                SUCCEEDED(
                    device->CreateVertexBuffer(desc.Size, 0, 0, D3DPOOL_MANAGED, copy.Out(), nullptr))) {
                VertexBufferLock from(currentVertexBuffer, D3DLOCK_READONLY);
                // The copy is locked only if the source could be read, so the copying below runs
                // with both locks held.
                VertexBufferLock to(from.Ok() ? copy.Get() : nullptr, 0);
                if (to.Ok()) {
                    uint8_t* dst = to.Data<uint8_t>();
                    std::memcpy(dst, from.Data(), desc.Size);
                    // The three normal components follow the position.
                    if (vertexSize >= 24)
                        for (uint32_t off = 0; off + vertexSize <= desc.Size; off += vertexSize) {
                            // The normal takes bytes 12 to 23 of a vertex, hence the least size of
                            // 24. The loop bound leaves a partial vertex at the end alone: with
                            // 32-byte vertices in 100 bytes, offsets 0, 32 and 64 are done and 96
                            // is not.
                            float* n = reinterpret_cast<float*>(dst + off + 12);
                            n[0] = -n[0];
                            n[1] = -n[1];
                            n[2] = -n[2];
                        }
                    // The buffer is unlocked before the slot takes over the reference, since it is
                    // bound for drawing right after. Until Detach the ComRef owns the copy and
                    // releases it on a failure.
                    to.Unlock();
                    *currentBackFaceSlot = copy.Detach();
                }
            }
        }
        if (*currentBackFaceSlot)
            vb = *currentBackFaceSlot;
    }
    // Both face directions share the index buffer; the culling mode chosen in Draw decides which
    // side shows.
    device->SetStreamSource(0, vb, 0, vertexSize);
    device->SetIndices(indexBuffer);
    return vb ? S_OK : E_FAIL;
}

void ZMXMesh_::DrawSubset(MaterialSetupStruct_TYP* setup, uint32_t subset,
                          const std::vector<Object_*>* instances, const D3DXMATRIX* mirror, bool maskWrite,
                          bool stencilTest, int32_t reference) {
    // The reference is written only where the depth test passes, so the mask covers just the
    // visible part of the subset.
    if (maskWrite)
        SetStencil(device, D3DCMP_ALWAYS, DWORD(reference), D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP);
    // This set-up replaces the one above if both are asked for: the subset is then tested against
    // the reference and writes nothing to the stencil.
    if (stencilTest)
        SetStencil(device, D3DCMP_EQUAL, DWORD(reference), D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP);
    if (const D3DXATTRIBUTERANGE* r = RangeForAttribute(subset)) {
        // In the shadow mode an object leaves out the subset being baked for it, so that the subset does not
        // shadow itself while the model's other objects still shadow it.
        const bool shadowPass = owner && owner->drawMode == kModeShadowDepth;
        // The model's material layers are never filled: nothing more to draw for them.
        DrawForInstances(
            device, setup, instances, mirror,
            [this, r] {
                // The range counts faces while the draw wants a first index, three a face:
                // FaceStart 10 begins at index 30. The indices count from the start of the vertex
                // buffer, so the base vertex is 0.
                device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r->VertexStart, r->VertexCount,
                                             r->FaceStart * 3, r->FaceCount);
            },
            shadowPass ? owner->currentObject : nullptr, shadowPass ? subset : kNoSkippedSubset);
    }
    // Later draws would otherwise still be tested against this subset's reference.
    if (maskWrite || stencilTest)
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

void ZMXMesh_::DrawSubsetLines(MaterialSetupStruct_TYP* setup, uint32_t subset, uint32_t count,
                               const std::vector<Object_*>* instances, const D3DXMATRIX* mirror) {
    // The numbers are unsigned: subset 3 with an offset of 5 would wrap to a huge k instead of
    // going negative.
    if (subset < attributeOffset)
        return;
    // Subsets are numbered through the whole model and the table is read from the mesh's
    // attributeOffset on: offset 4 and subset 6 give entry 2.
    const uint32_t k = subset - attributeOffset;
    if (!owner || k >= owner->subsetLineStartCount || !owner->subsetLineStarts)
        return;
    // The entry is a first vertex, not a first segment. The lines have no indices, so count
    // segments read 2 * count vertices from there.
    const uint32_t first = owner->subsetLineStarts[k];
    DrawForInstances(device, setup, instances, mirror,
                     [this, first, count] { device->DrawPrimitive(D3DPT_LINELIST, first, count); });
}

namespace {

// The edges, stencil 2 under them; the face over its own edge pixels; the stencil back to 0.
template <class Lines, class Faces> void FaceEdgeSteps(IDirect3DDevice9* d, Lines lines, Faces faces) {
    // Depth failure also writes 2. An edge pixel whose line lies just behind the face's fill is
    // therefore marked although the line did not show there, and the face step can still colour
    // it.
    SetStencil(d, D3DCMP_ALWAYS, 2, D3DSTENCILOP_REPLACE, D3DSTENCILOP_REPLACE);
    lines();
    // Only the marked pixels pass now. The face is drawn with the material already set for the
    // lines, so it completes the edge in the same colour instead of filling its whole area.
    SetStencil(d, D3DCMP_EQUAL, 2, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP);
    // The face drawn again from its rotated record need not meet the depth of its fill exactly (a
    // rasterizer interpolates depth per corner order), and a slanted face then loses every other pixel of
    // its own edges: a bias of a few depth steps towards the eye keeps them whole.
    const float bias = -2e-6f;
    // The render state takes the bits of a float in a DWORD. A plain conversion of -2e-6 would
    // give 0 and no bias.
    DWORD bits;
    std::memcpy(&bits, &bias, sizeof bits);
    d->SetRenderState(D3DRS_DEPTHBIAS, bits);
    faces();
    d->SetRenderState(D3DRS_DEPTHBIAS, 0);
    // The same lines cover the same pixels again, which sets just the marked ones back to 0.
    // Without this, a later record's face would also pass on the edge pixels of earlier ones.
    SetStencil(d, D3DCMP_ALWAYS, 0, D3DSTENCILOP_REPLACE, D3DSTENCILOP_REPLACE);
    lines();
}

// Each record's pixels in the viewport, a pixel wider on every side, from the device's transforms and the
// bucket's current vertices. False when they cannot be read.
bool RecordBoxes(ZMXMesh_* mesh, const SubsetStruct_TYP& s, std::vector<EdgeRecordBox>* boxes,
                 D3DVIEWPORT9* viewport) {
    IDirect3DDevice9* d = mesh->device;
    IDirect3DVertexBuffer9* vb = mesh->currentVertexBuffer ? mesh->currentVertexBuffer : mesh->vertexBuffer;
    D3DVERTEXBUFFER_DESC desc{};
    D3DXMATRIX world, view, projection;
    // Positions are read as three floats, so a vertex must have at least 12 bytes. The world
    // transform must already be that of the faces to be drawn.
    if (!vb || FAILED(vb->GetDesc(&desc)) || mesh->vertexSize < 12 || FAILED(d->GetViewport(viewport)) ||
        FAILED(d->GetTransform(D3DTS_WORLD, &world)) || FAILED(d->GetTransform(D3DTS_VIEW, &view)) ||
        FAILED(d->GetTransform(D3DTS_PROJECTION, &projection)))
        return false;
    VertexBufferLock lock(vb, D3DLOCK_READONLY);
    if (!lock.Ok())
        return false;
    const uint32_t count = desc.Size / mesh->vertexSize;
    const D3DXMATRIX m = world * view * projection;
    // Each record starts as not placed and stays so unless its three corners project well.
    boxes->assign(s.faceEdgeRecordCount, EdgeRecordBox{0, 0, -1, -1, false});
    for (uint32_t i = 0; i < s.faceEdgeRecordCount; ++i) {
        const uint16_t* rec = s.faceEdgeRecords + 4 * size_t(i);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        bool placed = true;
        // The fourth index repeats the first, so three corners are enough. The loop ends at the
        // first corner that cannot be placed; what was gathered until then is not used.
        for (int j = 0; j < 3 && placed; ++j) {
            D3DXVECTOR3 p;
            // An index past the buffer gives up on the boxes as a whole, and the caller then draws
            // record by record.
            if (rec[j] >= count)
                return false;
            std::memcpy(&p, lock.Data<uint8_t>() + size_t(rec[j]) * mesh->vertexSize, sizeof p);
            D3DXVECTOR4 c;
            D3DXVec3Transform(&c, &p, &m);
            placed = c.w > 1e-6f; // a corner behind the eye: its projection says nothing
            // Clip space from -1 to 1 becomes pixels counted from the viewport's own corner, with
            // y turned to run downwards. In a viewport of 800 x 600, x = y = 0.5 after the
            // division gives pixel 600, 150.
            const float x = (c.x / c.w + 1.0f) * 0.5f * float(viewport->Width);
            const float y = (1.0f - c.y / c.w) * 0.5f * float(viewport->Height);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        // The limits keep the conversion to int32_t in range; a record beyond them stays not
        // placed and is drawn alone. The extra pixel allows for lines that touch pixels next to
        // the exact outline: 10.3 to 12.2 becomes 9 to 14.
        if (placed && x0 > -1e6f && y0 > -1e6f && x1 < 1e6f && y1 < 1e6f)
            (*boxes)[i] = EdgeRecordBox{int32_t(std::floor(x0)) - 1, int32_t(std::floor(y0)) - 1,
                                        int32_t(std::ceil(x1)) + 1, int32_t(std::ceil(y1)) + 1, true};
    }
    return true;
}

} // namespace

// Faces that lie apart on the screen go through the three steps together, in three draws for the batch:
// each face drawn over the batch's edge pixels then meets only its own, as when they go one by one.
void DrawFaceEdges(ZMXMesh_* mesh, const SubsetStruct_TYP& s) {
    IDirect3DDevice9* d = mesh->device;
    std::vector<EdgeRecordBox> boxes;
    D3DVIEWPORT9 viewport{};
    std::vector<std::vector<uint32_t>> batches;
    // A single record gains nothing from batching. If the boxes cannot be had, batches stays
    // empty, so does the list, and the loop over single records below does the work.
    if (s.faceEdgeRecordCount > 1 && RecordBoxes(mesh, s, &boxes, &viewport))
        batches = BatchFaceEdgeRecords(boxes, int32_t(viewport.Width), int32_t(viewport.Height));
    // Per batch its edges as a line list, then its faces.
    struct Span {
        // start is the batch's first index in the shared list. Its lines take 2 * lines indices
        // from there and its faces follow at once, three indices each; lo and count give the
        // vertex range of both draws.
        UINT start, lines, faces, lo, count;
    };
    std::vector<uint16_t> list;
    std::vector<Span> spans;
    for (const std::vector<uint32_t>& batch : batches) {
        Span span{UINT(list.size()), 0, UINT(batch.size()), 0, 0};
        // The limits start the wrong way round so that the first record sets both.
        uint16_t lo = 0xFFFF, hi = 0;
        for (uint32_t i : batch) {
            const uint16_t* rec = s.faceEdgeRecords + 4 * size_t(i);
            // Without counts the three edges are taken. The cap keeps rec[e + 1] inside the
            // record's four indices.
            const uint32_t k = std::min<uint32_t>(s.faceEdgeCounts ? s.faceEdgeCounts[i] : 3, 3);
            // Strips of separate records cannot be joined in one draw, so they are split into
            // pairs: record 5, 7, 9, 5 with two edges gives 5-7 and 7-9.
            for (uint32_t e = 0; e < k; ++e) {
                list.push_back(rec[e]);
                list.push_back(rec[e + 1]);
            }
            span.lines += k;
            lo = std::min({lo, rec[0], rec[1], rec[2]});
            hi = std::max({hi, rec[0], rec[1], rec[2]});
        }
        // The faces wait until the batch's lines are complete, because each draw reads one
        // unbroken run. Two records with 2 and 1 edges give 6 line indices, then 6 face indices
        // from start + 6.
        for (uint32_t i : batch)
            for (int j = 0; j < 3; ++j)
                list.push_back(s.faceEdgeRecords[4 * size_t(i) + j]);
        span.lo = lo;
        // Both ends belong to the range: vertices 5 to 9 are 5 vertices.
        span.count = UINT(hi - lo) + 1;
        spans.push_back(span);
    }
    ComRef<IDirect3DIndexBuffer9> batched;
    // If this buffer cannot be created or filled, the records go one by one below, with more draws
    // but the same steps.
    if (!list.empty() &&
        SUCCEEDED(d->CreateIndexBuffer(UINT(list.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                       batched.Out(), nullptr)) &&
        FillIndices(batched.Get(), list.data(), uint32_t(list.size()))) {
        // The records' index buffer, bound by the caller, is kept here and bound again after the
        // batches. GetIndices adds a reference, which the ComRef releases.
        ComRef<IDirect3DIndexBuffer9> records;
        d->GetIndices(records.Out());
        d->SetIndices(batched.Get());
        for (const Span& b : spans)
            FaceEdgeSteps(
                d, [&] { d->DrawIndexedPrimitive(D3DPT_LINELIST, 0, b.lo, b.count, b.start, b.lines); },
                [&] {
                    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, b.lo, b.count, b.start + 2 * b.lines,
                                            b.faces);
                });
        d->SetIndices(records.Get());
    } else {
        // One record at a time from the records bound as indices.
        for (uint32_t i = 0; i < s.faceEdgeRecordCount; ++i) {
            // Record i begins at index 4 * i in the bound buffer. The strip reads k + 1 indices
            // from there and the face the first three, so one record serves both without copying.
            const uint16_t* rec = s.faceEdgeRecords + 4 * size_t(i);
            const uint32_t k = s.faceEdgeCounts ? s.faceEdgeCounts[i] : 3;
            const uint16_t lo = std::min({rec[0], rec[1], rec[2]}), hi = std::max({rec[0], rec[1], rec[2]});
            const UINT n = UINT(hi - lo) + 1;
            FaceEdgeSteps(
                d, [&] { d->DrawIndexedPrimitive(D3DPT_LINESTRIP, 0, lo, n, 4 * i, k); },
                [&] { d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, lo, n, 4 * i, 1); });
        }
    }
    // The last step leaves the stencil on, writing 0.
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// The untyped slot hands both pointers on unchecked, so they must really point to these two types
// or be null.
void DeviceSpecificModelData_::Apply(void* params, void* passRecord) {
    Draw(static_cast<RenderParamsStruct_TYP*>(params), static_cast<const RenderPassStruct_TYP*>(passRecord));
}

void DeviceSpecificModelData_::Draw(RenderParamsStruct_TYP* P, const RenderPassStruct_TYP* passRecord) {
    RenderGlobals_* context = CurrentRenderContext();
    Material_* defaultMaterial = context ? context->GetDefaultMaterial() : nullptr;
    Model_* md = model;
    IDirect3DDevice9* d = Device();
    if (!md || !d || !md->currentObject)
        return;
    Object_* O = md->currentObject;
    // Mask objects are drawn without a pass record: it reads as all zero.
    const RenderPassStruct_TYP noPass{};
    const RenderPassStruct_TYP& R = passRecord ? *passRecord : noPass;
    const uint32_t mode = md->drawMode;
    // Only the shadow mode heeds this flag; in the other modes the object is drawn as usual.
    if (mode == kModeShadowDepth && O->castsNoShadow)
        return;

    // World matrix, mirrored through the pass's mirror plane.
    bool mirrored = O->determinant < 0;
    D3DXMATRIX W = AsMatrix(O->world);
    D3DXMATRIX mirror;
    const D3DXMATRIX* mirrorMatrix = nullptr;
    if (R.mirrorPlane) {
        D3DXMatrixReflect(&mirror, reinterpret_cast<const D3DXPLANE*>(R.mirrorPlane));
        mirrorMatrix = &mirror;
        // A reflection reverses the winding of the faces, as a negative determinant does. Together
        // they cancel out, so an already mirrored object seen in a mirror is culled like an
        // ordinary one.
        mirrored = !mirrored;
        W = W * mirror;
    }
    // A bucket with a progressive mesh draws its current level, set once per draw from the detail fraction.
    for (ProgressiveMesh_* pm : progressiveMeshes)
        if (pm)
            pm->SetLevel(uint32_t(float(pm->GetFullVertexCount()) * md->detailFraction));
    // The list may be empty or shorter than the bucket numbers, hence the bound; null means that
    // the bucket draws its ordinary mesh.
    auto progressiveOf = [this](const SubsetStruct_TYP& s) -> ProgressiveMesh_* {
        return s.bucket < progressiveMeshes.size() ? progressiveMeshes[s.bucket] : nullptr;
    };
    const auto* meshes = &this->meshes;
    auto meshOf = [meshes, progressiveOf](const SubsetStruct_TYP& s) -> ZMXMesh_* {
        if (ProgressiveMesh_* pm = progressiveOf(s))
            return pm->CurrentMesh();
        return s.bucket < meshes->size() ? (*meshes)[s.bucket] : nullptr;
    };

    // One index buffer for the line and edge lists of this draw.
    uint32_t need = 0;
    for (uint32_t i = 0; i < md->subsetCount; ++i) {
        const SubsetStruct_TYP& s = md->subsets[i];
        const uint64_t lines = 2ull * s.lineEdgeCount, edges = 4ull * s.faceEdgeRecordCount;
        const uint64_t n = lines > edges ? lines : edges;
        // The buffer is filled anew for each subset, so the longest list sets its size: 100 line
        // edges need 200 indices, 60 records need 240, and 240 is taken. The sums are 64-bit, and
        // the limit keeps need * 2 bytes within 32 bits.
        if (n > need && n <= 0x7FFFFFFFull)
            need = uint32_t(n);
    }
    ComRef<IDirect3DIndexBuffer9> edgeIndices;
    // After a failure the reference is null, FillIndices refuses it, and the draw goes on without
    // the edge lists.
    if (need > 0 && FAILED(d->CreateIndexBuffer(need * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                edgeIndices.Out(), nullptr)))
        edgeIndices.Reset();

    MaterialObjectStateStruct_TYP objectState{};
    objectState.inverseWorld = &O->inverse->m[0][0];
    objectState.colorOverrideOn = O->colorOverrideOn;
    std::memcpy(objectState.colorFactors, O->colorFactors, sizeof objectState.colorFactors);
    objectState.alphaOverrideOn = O->alphaOverrideOn;
    objectState.alpha = O->alpha;
    const auto* instances = static_cast<const std::vector<Object_*>*>(O->instanceList);
    const float* eye = md->eye;

    // These two modes stop after the opaque pass, so transparent subsets leave no mark in them.
    const int passes = (mode == kModeMirrorMask || mode == kModeOpaqueObjectIds) ? 1 : 2;
    for (int T = 0; T < passes; ++T) {
        // Within each pass the front faces of the subsets come first, then the back faces with
        // their own vertex buffer and the opposite culling.
        for (int F = 0; F < 2; ++F) {
            Unbind(d);
            // What is bound and applied is tracked for one face pass only. The same mesh needs
            // other vertices for its back faces, so nothing may be carried over.
            ZMXMesh_* bound = nullptr;
            bool boundForLines = false;
            Material_* lastApplied = nullptr;
            Texture_* lastBake = nullptr;
            uint32_t materialPasses = 1;
            for (uint32_t i = 0; i < md->subsetCount; ++i) {
                SubsetStruct_TYP& S = md->subsets[i];
                if (S.faceCount == 0 && S.lineCount == 0)
                    continue;
                if (mode == kModeShadowDepth) {
                    // The low 12 bits do not matter here: 0xA123 is skipped like 0xA000.
                    const uint32_t c = S.materialClass & ~0xFFFu;
                    if (c == 0xA000 || c == 0xB000)
                        continue;
                    if (S.ownLight && O->ownerLight && O->ownerLight == md->drawShadowLight)
                        continue;
                }
                // The object's own override comes first, then the subset's material, then the
                // default; the variant is looked up on whichever was found.
                Material_* M = i < O->overrides.size() ? O->overrides[i] : nullptr;
                if (!M)
                    M = S.material;
                if (!M)
                    M = defaultMaterial;
                M = MaterialVariant(M, P);
                const bool transparent = (M && M->colors.Diffuse.a != 1.0f) || O->alphaOverrideOn;
                // A subset belongs to one of the two passes: diffuse alpha 0.5 puts it in the
                // second. The object id mode ignores the split and takes it in both.
                if (transparent != (T == 1) && mode != kModeObjectIds)
                    continue;
                const bool twoSided = M && (M->flags & kMatFlagTwoSided);
                if (F == 1 && !twoSided && !O->alphaOverrideOn)
                    continue;
                const bool isMirror =
                    P && M &&
                    IsMirrorAtLevel(M, S.materialClass, P->reflectionLevel, P->reflectivityThreshold);
                if (isMirror && R.composite) {
                    // The states are set before the tests that may skip the subset. A mirror in a
                    // composite pass blends and writes depth even if its material counts as
                    // opaque, and only its front faces are drawn.
                    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                    if (R.skipMirrors || F == 1)
                        continue;
                } else {
                    // Transparent subsets are tested against the opaque depth but write none, so
                    // that one of them does not hide another drawn after it.
                    d->SetRenderState(D3DRS_ZWRITEENABLE, T == 0 ? TRUE : FALSE);
                    d->SetRenderState(D3DRS_ALPHABLENDENABLE, T == 1 ? TRUE : FALSE);
                    if (R.mirrorsOnly || (isMirror && F == 1))
                        continue;
                }
                ZMXMesh_* mesh = meshOf(S);
                const bool hasLineList = S.lineEdges && S.lineEdgeCount;
                const bool hasFaceEdges = S.faceEdgeRecords && S.faceEdgeRecordCount;
                if (S.faceCount && mesh) {
                    // A subset drawn from an edge list leaves that list bound in place of the
                    // bucket's indices. The next plain subset must bind the bucket again even if
                    // the mesh is the same; one with a list of its own binds what it needs later.
                    if (mesh != bound || (boundForLines && !hasLineList && !hasFaceEdges)) {
                        Unbind(d);
                        mesh->BindBuffers(F == 1);
                        bound = mesh;
                    }
                    boundForLines = hasLineList || hasFaceEdges;
                }
                d->SetVertexShader(nullptr);
                d->SetFVF(md->vertexFormat ? md->vertexFormat : kModelFVF);

                // World matrix; single-sided planar subsets seen from behind are not drawn.
                D3DXMATRIX world = W;
                if (S.animationNode) {
                    if (md->animation) {
                        const smath::Mat4* node = nullptr;
                        md->animation->EvaluateNode(static_cast<AnimNodeStruct_TYP*>(S.animationNode),
                                                    static_cast<const AnimClipStruct_TYP*>(O->animationClip),
                                                    O->animationTime, &node);
                        // The node's matrix acts first, within the model, then the object's world
                        // matrix. Without a node matrix the subset stays where the object is.
                        if (node)
                            world = AsMatrix(node) * W;
                    }
                    if (P && P->animatedSubsetDrawn)
                        *P->animatedSubsetDrawn = 1;
                } else if (S.planar && !mirrored && O->deformations.empty() &&
                           (!M || (!twoSided && !O->alphaOverrideOn))) {
                    // The eye is in model space like the plane. With plane 0, 0, 1, -2 an eye at z
                    // = 1 gives -1 and the subset is skipped; at z = 5 it gives 3 and is drawn.
                    // Animated, mirrored, deformed and two-sided subsets do not come here, as the
                    // stored plane would not settle whether they show.
                    if (S.plane[0] * eye[0] + S.plane[1] * eye[1] + S.plane[2] * eye[2] + S.plane[3] < 0)
                        continue;
                }
                SetWorldMatrix(d, nullptr, &world);
                // Unmirrored front faces cull clockwise triangles and unmirrored back faces the
                // others. Mirroring swaps the two, so mirrored back faces cull clockwise again.
                d->SetRenderState(D3DRS_CULLMODE, (mirrored == (F == 1)) ? D3DCULL_CW : D3DCULL_CCW);

                MaterialSetupStruct_TYP setup{};
                setup.device = d;
                setup.validationTable = static_cast<uint8_t*>(md->drawPassContext);
                setup.object = &objectState;
                setup.displayMode = int32_t(mode);
                setup.params = P;
                const ShadowBakeStruct_TYP* record = i < O->shadowBakes.size() ? O->shadowBakes[i] : nullptr;
                Texture_* bake = record ? record->bakeTexture : nullptr;
                setup.shadowTexture = bake;
                setup.composite = R.composite;
                setup.features = 1;
                if (mode == kModeObjectIds || mode == kModeOpaqueObjectIds) {
                    // The visibility pass hands its id collector over as the parameters' user data.
                    uint32_t id = 0;
                    GetShadowId(O->frameIndex, i, P ? reinterpret_cast<IdCollector_*>(P->userData) : nullptr,
                                0, &id);
                    setup.idColor = id;
                    // The id is part of the material set-up and differs by subset, so a shared
                    // material has to be applied again.
                    lastApplied = nullptr;
                }
                // The shadow texture also goes in through the set-up: the same material with
                // another texture is not the same state.
                if (bake != lastBake)
                    lastApplied = nullptr;
                lastBake = bake;
                if (M && M != lastApplied) {
                    // A following subset with the same material reuses both the device state and
                    // this number of passes.
                    materialPasses = ApplyMaterial(M, &setup);
                    lastApplied = M;
                }
                // The edge fill below sets an ambient colour, which must not light the subsets
                // after it.
                d->SetRenderState(D3DRS_AMBIENT, 0);

                if (S.faceCount && mesh) {
                    if (!hasFaceEdges) {
                        if (hasLineList) {
                            if (FillIndices(edgeIndices.Get(), S.lineEdges, 2 * S.lineEdgeCount)) {
                                // The lines are drawn from the ordinary vertices even in the back
                                // face pass, with the list starting at index 0. The attribute
                                // range only supplies the span of vertices the list may use.
                                d->SetStreamSource(0, mesh->currentVertexBuffer, 0, md->vertexSize);
                                d->SetIndices(edgeIndices.Get());
                                if (const D3DXATTRIBUTERANGE* r = mesh->RangeForAttribute(i))
                                    for (uint32_t n = 0; n < materialPasses; ++n)
                                        d->DrawIndexedPrimitive(D3DPT_LINELIST, 0, r->VertexStart,
                                                                r->VertexCount, 0, S.lineEdgeCount);
                            }
                        } else {
                            const bool maskWrite = mode == kModeMirrorMask || mode == kModeObjectMask;
                            bool stencilTest = R.stencilTest != 0;
                            // Inside a mirror the pass gives the stencil level; otherwise the
                            // subset's group number serves.
                            int32_t reference = R.mirrorPlane ? R.stencilLevel : S.groupNumber;
                            if (HasMaskObjects(P)) {
                                if (mode == kModeObjectMask) {
                                    reference = 1;
                                } else if (IsMaskedClass(S.materialClass)) {
                                    // The mask mode writes 1, so a test for 0 keeps these classes
                                    // out of the pixels covered by the mask objects.
                                    stencilTest = true;
                                    reference = 0;
                                }
                            }
                            if (mode == kModeObjectMask)
                                reference = 1;
                            ProgressiveMesh_* pm = progressiveOf(S);
                            for (uint32_t n = 0; n < materialPasses; ++n)
                                if (pm)
                                    pm->DrawSubset(&setup, i, instances, mirrorMatrix, maskWrite, stencilTest,
                                                   reference);
                                else
                                    mesh->DrawSubset(&setup, i, instances, mirrorMatrix, maskWrite,
                                                     stencilTest, reference);
                        }
                    } else if ((P && P->edgesForTransparent) || !transparent) {
                        if (mode != kModeShadedEdges) {
                            // The fill has to write depth even in the transparent pass, since the
                            // edges drawn after it are hidden by that depth.
                            d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                            d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                            D3DMATERIAL9 fill{};
                            // White ambient times the ambient render state is exactly the fill
                            // colour, untouched by the lights. In the shaded mode this block is
                            // skipped and the subset's own material fills the faces.
                            fill.Ambient = {1, 1, 1, 1};
                            d->SetMaterial(&fill);
                            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
                            d->SetRenderState(D3DRS_AMBIENT, P ? P->fillColor : 0xFFFFFFFFu);
                        }
                        const bool stencil = HasMaskObjects(P) && IsMaskedClass(S.materialClass);
                        // The bucket's indices may have been replaced by the edge list of the
                        // subset before, and the rebinding above passes over subsets that have a
                        // list.
                        mesh->BindBuffers(false);
                        mesh->DrawSubset(&setup, i, instances, nullptr, false, stencil, 0);
                        SetEmissiveOnly(d, P ? P->edgeColor : 0xFF000000u);
                        // The records are bound as they are, four indices each, because
                        // DrawFaceEdges reads them straight from this buffer when it does not
                        // batch.
                        if (FillIndices(edgeIndices.Get(), S.faceEdgeRecords, 4 * S.faceEdgeRecordCount)) {
                            d->SetStreamSource(0, mesh->currentVertexBuffer, 0, md->vertexSize);
                            d->SetIndices(edgeIndices.Get());
                            DrawFaceEdges(mesh, S);
                        }
                        if (lastApplied)
                            d->SetMaterial(&lastApplied->working);
                        // The fill and edge set-up left stage 0 off: the next subset applies its material
                        // again even when it shares this one.
                        lastApplied = nullptr;
                    }
                }

                // Line segments of the subset.
                if (md->lineVertexCount && S.lineCount && !hasFaceEdges) {
                    // The line vertices are read from the first bucket's mesh, whichever bucket
                    // the subset's faces are in.
                    ZMXMesh_* first = meshes->empty() ? nullptr : (*meshes)[0];
                    if (!first)
                        continue;
                    if (first->currentLineVertexBuffer) {
                        d->SetStreamSource(0, first->currentLineVertexBuffer, 0, first->vertexSize);
                        bound = nullptr; // stream 0 no longer holds a bucket
                        for (uint32_t n = 0; n < materialPasses; ++n)
                            first->DrawSubsetLines(&setup, i, S.lineCount, instances, mirrorMatrix);
                    }
                }
            }
        }
    }
    // No buffer of this model stays bound when the draw ends.
    Unbind(d);
}

} // namespace ZTX
