// The reader's lifetime, the header probes and the read, which turns the container's plain records into
// engine models, lights and textures. Also the behaviourless companion classes.
#include "codec/y3d_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/animations.h"
#include "codec/y3d_prepared.h"
#include "engine/core/resource_manager.h"
#include "engine/render/material/material.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/anim/animation.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/model/prepared_smoothing.h"
#include "formats/common/ordered_work.h"
#include "formats/geometry/geometry_container.h"
#include "formats/geometry/geometry_records.h"
#include "formats/material/material_library.h"
#include "formats/y3d/y3d_container.h"

static_assert(sizeof(unsigned long) == 4, "the exported words are 32-bit");
// AcceptedList reinterprets GUID pointers as Guid pointers and IsReadable copies sizeof(GUID)
// bytes out of a Guid, so both need equal sizes.
static_assert(sizeof(GUID) == sizeof(vi::y3d::Guid), "identifiers are 16 bytes");

namespace {

// Stands for a part's model while a further read walks the file, so that an animation chunk of that read
// finds the part; never a container (it is shorter than any container header).
// (No global object with a constructor here: a program that imports the reader from the executable runs
// none of the executable's static initialisation.)
constexpr uint8_t kModelPlaceholder[4] = {0, 0, 0, 0};

// Threads for decoding: the hardware's count inside the executable's own process; none beside the caller's
// in a program that imports the reader, where the executable's run-time start-up, which threads need, never
// ran.
unsigned DecodeThreads() {
    HMODULE self = nullptr;
    if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCSTR>(&DecodeThreads), &self))
        return 1;
    return self == ::GetModuleHandleA(nullptr) ? 0 : 1;
}

// Threads for each of `models` models whose build steps run side by side on `threads` threads.
unsigned ModelThreads(unsigned threads, size_t models) {
    if (threads == 1)
        return 1;
    const size_t total = threads ? threads : vi::fmt::HardwareThreads();
    return unsigned(std::max<size_t>(1, total / std::max<size_t>(1, models)));
}

// TakeRead uses this to tell a slot that still carries Read's marker from one that received new
// geometry.
bool IsPlaceholder(const std::vector<uint8_t>& geometry) {
    return geometry.size() == sizeof kModelPlaceholder &&
           std::equal(geometry.begin(), geometry.end(), kModelPlaceholder);
}

// ReleaseLoadedPart takes the address of a LoadedPart_ pointer, so a local of that type is passed
// and the caller's own pointer has to be nulled separately.
void ReleaseModel(ZTX::Model_*& model) {
    ZTX::LoadedPart_* part = model;
    ZTX::ReleaseLoadedPart(&part);
    model = nullptr;
}

// The accepted list as the container reader takes it (the GUID layout is the file's byte order).
std::vector<const vi::y3d::Guid*> AcceptedList(const GUID** accepted) {
    // The list holds the caller's pointers, not copies of the identifiers, so they must stay valid
    // while it is used. The caller's array must end with a null entry; a null array gives a list
    // of just the terminator.
    std::vector<const vi::y3d::Guid*> list;
    for (size_t i = 0; accepted && accepted[i]; ++i)
        list.push_back(reinterpret_cast<const vi::y3d::Guid*>(accepted[i]));
    list.push_back(nullptr);
    return list;
}

// The data blocks come from malloc in TakeRead, so they are returned with free; clearing the list
// then removes the dangling pointers.
void FreePendingChunks(std::vector<ZTX::ModelChunkStruct_TYP>& chunks) {
    for (ZTX::ModelChunkStruct_TYP& c : chunks)
        std::free(c.data);
    chunks.clear();
}

} // namespace

CY3DCodec::CY3DCodec() = default;
CY3DCodec::CY3DCodec(const CY3DCodec& other) = default;
CY3DCodec& CY3DCodec::operator=(const CY3DCodec& other) = default;
CY3DCodec::~CY3DCodec() = default;

// The slot's address is kept, not the pointer it holds now, so the caller's variable must outlive
// the reader's use of it.
CY3DReadCodec::CY3DReadCodec(IY3DBlobContainer** slot) : m_blobSlot(slot) {}
CY3DReadCodec::CY3DReadCodec(const CY3DReadCodec& other) = default;
CY3DReadCodec& CY3DReadCodec::operator=(const CY3DReadCodec& other) = default;

// Gives back what the reads gathered, including chunk copies still waiting on a part. Material
// arrays and lights are checked first, since a library or a light link can exist without its
// engine object.
CY3DReadCodec::~CY3DReadCodec() {
    for (Y3DPartData& part : m_parts) {
        ReleaseModel(part.model);
        FreePendingChunks(part.pendingChunks);
    }
    for (Y3DMaterialLibData& lib : m_materialLibs)
        if (lib.materials)
            ZTX::ReleaseMaterialArray(&lib.materials, lib.slotCount);
    for (std::vector<Y3DLightLink>& set : m_lightSets)
        for (Y3DLightLink& link : set)
            if (link.light)
                ZTX::ReleaseLight(&link.light);
    for (ZTX::Texture_*& texture : m_textures)
        ZTX::ReleaseTexture(&texture);
}

// SetMatChanges and ClearMatChanges have empty bodies, so calling them does not alter this answer.
bool CY3DReadCodec::MaterialsMayHaveChanged() const {
    return false;
}
void CY3DReadCodec::ClearMatChanges() {}
void CY3DReadCodec::SetMatChanges() {}

// Each output is optional. The option word is zeroed before any check, so it reads 0 on failure,
// while the other outputs are written only once the probe has accepted the header.
bool CY3DReadCodec::IsReadable(const unsigned char* data, unsigned long size, unsigned long* wordA,
                               unsigned long* wordB, GUID* secondIdentifier, unsigned long* optionWord,
                               const GUID** accepted) {
    if (optionWord)
        *optionWord = 0;
    if (!data)
        return false;
    const std::vector<const vi::y3d::Guid*> list = AcceptedList(accepted);
    vi::y3d::Y3DHeader header;
    if (vi::y3d::ProbeReadable({data, size}, list.data(), &header) != vi::y3d::HeaderFault::none)
        return false;
    if (wordB)
        *wordB = header.word_b;
    if (wordA)
        *wordA = header.word_a;
    if (secondIdentifier)
        std::memcpy(secondIdentifier, header.second_identifier.bytes, sizeof(GUID));
    if (optionWord)
        *optionWord = header.option_word;
    return true;
}

// Unlike IsReadable this takes no accepted list, so a true result says nothing about whether Read
// will accept the file with a given list. On failure both words keep their old values.
bool CY3DReadCodec::MayBeReadable(const unsigned char* data, unsigned long size, unsigned long* wordA,
                                  unsigned long* wordB) {
    if (!data)
        return false;
    vi::y3d::Y3DHeader header;
    if (vi::y3d::ProbeMayBeReadable({data, size}, &header) != vi::y3d::HeaderFault::none)
        return false;
    if (wordB)
        *wordB = header.word_b;
    if (wordA)
        *wordA = header.word_a;
    return true;
}

bool CY3DReadCodec::Read(const unsigned char* data, unsigned long size, unsigned long* wordA,
                         unsigned long* wordB, const GUID** accepted) {
    if (!data)
        return false;
    // The walk continues what the reader holds: its parts (by position), the part counter and the flags.
    vi::y3d::Y3DContainerState state;
    const size_t oldPartCount = m_parts.size();
    state.parts.resize(oldPartCount);
    for (size_t i = 0; i < oldPartCount; ++i)
        if (m_parts[i].model)
            state.parts[i].geometry.assign(std::begin(kModelPlaceholder), std::end(kModelPlaceholder));
    state.part_counter = m_partCounter;
    state.special_flags.assign(m_specialFlags.begin(), m_specialFlags.end());

    const std::vector<const vi::y3d::Guid*> list = AcceptedList(accepted);
    vi::y3d::Y3DReadReport report;
    if (vi::y3d::ReadContainer({data, size}, list.data(), state, &report, {DecodeThreads()}) !=
        vi::y3d::HeaderFault::none)
        return false;
    if (wordB)
        *wordB = report.header.word_b;
    if (wordA)
        *wordA = report.header.word_a;
    TakeRead(state, oldPartCount);
    return true;
}

bool CY3DReadCodec::ReadDecoded(vi::y3d::Y3DDecodedFile& decoded, unsigned long* wordA,
                                unsigned long* wordB) {
    return TakeDecoded(decoded, nullptr, wordA, wordB);
}

bool CY3DReadCodec::ReadPrepared(vi::codec::Y3DPreparedFile& file, unsigned long* wordA,
                                 unsigned long* wordB) {
    return TakeDecoded(file.decoded,
                       file.models.size() == file.decoded.state.parts.size() ? &file.models : nullptr, wordA,
                       wordB);
}

bool CY3DReadCodec::TakeDecoded(vi::y3d::Y3DDecodedFile& decoded,
                                std::vector<ZTX::PreparedGeometryStruct_TYP>* models, unsigned long* wordA,
                                unsigned long* wordB) {
    if (!m_parts.empty() || m_partCounter != 0 || !m_specialFlags.empty() || !m_materialLibs.empty() ||
        !m_lightSets.empty() || !m_textures.empty())
        return false;
    if (decoded.fault != vi::y3d::HeaderFault::none || decoded.geometry.size() != decoded.state.parts.size())
        return false;
    if (wordB)
        *wordB = decoded.report.header.word_b;
    if (wordA)
        *wordA = decoded.report.header.word_a;
    TakeRead(decoded.state, 0, &decoded.geometry, models);
    return true;
}

void CY3DReadCodec::TakeRead(vi::y3d::Y3DContainerState& state, size_t oldPartCount,
                             std::vector<vi::y3d::DecodedGeometry>* decoded,
                             std::vector<ZTX::PreparedGeometryStruct_TYP>* models) {
    m_partCounter = state.part_counter;
    m_specialFlags.assign(state.special_flags.begin(), state.special_flags.end());

    // Textures first, in file order, so that materials loaded later find them by name.
    for (const vi::y3d::Y3DTextureData& tex : state.textures) {
        ZTX::Texture_* texture = nullptr;
        if (DecodeTexture(tex, texture))
            m_textures.push_back(texture);
    }

    if (m_parts.size() < state.parts.size())
        m_parts.resize(state.parts.size());
    // The parts that get a new model: their containers are decoded on a few threads and the models built
    // here in part order, each container freed once its model is built.
    std::vector<size_t> rebuilt;
    std::vector<std::span<const uint8_t>> containers;
    for (size_t i = 0; i < state.parts.size(); ++i) {
        const vi::y3d::Y3DPartData& src = state.parts[i];
        const bool kept = i < oldPartCount && m_parts[i].model && IsPlaceholder(src.geometry);
        if (!src.geometry.empty() && !kept) {
            rebuilt.push_back(i);
            containers.emplace_back(src.geometry);
        }
    }
    // The rest of each part (animation, placements, extra chunks) follows its model, part by part.
    size_t finished = 0;
    auto finishPartsBefore = [&](size_t end) {
        for (; finished < end; ++finished) {
            vi::y3d::Y3DPartData& src = state.parts[finished];
            Y3DPartData& part = m_parts[finished];
            if (!src.animation.empty() && part.model) {
                ZTX::Animation_* animation = vi::codec::AnimationFromChunk(src.animation);
                ZTX::SetModelAnimation(part.model, animation);
                if (animation)
                    animation->Release();
            }
            part.instances.insert(part.instances.end(), src.instances.begin(), src.instances.end());
            for (vi::y3d::Y3DExtraChunk& extra : src.pending_chunks) {
                void* bytes = std::malloc(extra.data.empty() ? 1 : extra.data.size());
                if (!bytes)
                    continue;
                if (!extra.data.empty())
                    std::memcpy(bytes, extra.data.data(), extra.data.size());
                part.pendingChunks.push_back({extra.id, bytes, uint32_t(extra.data.size())});
            }
        }
    };
    auto build = [&](size_t i, int32_t read, vi::geometry::GeometryContainer& c,
                     ZTX::PreparedGeometryStruct_TYP* prepared) {
        finishPartsBefore(rebuilt[i]);
        Y3DPartData& part = m_parts[rebuilt[i]];
        ReleaseModel(part.model);
        ZTX::Model_* model = nullptr;
        // A container that did not decode gives no model, not an empty one.
        if (read == vi::geometry::kGeomOk &&
            (prepared ? ZTX::CreateModelFromPreparedGeometry(c, *prepared, 0, nullptr, &model)
                      : ZTX::CreateModelFromDecodedGeometry(c, 0, nullptr, &model)) != S_OK)
            ReleaseModel(model);
        part.model = model;
    };
    if (decoded && models) {
        for (size_t i = 0; i < rebuilt.size(); ++i) {
            vi::y3d::DecodedGeometry& d = (*decoded)[rebuilt[i]];
            build(i, d.result, d.container, &(*models)[rebuilt[i]]);
            d.container.clear();
            (*models)[rebuilt[i]] = ZTX::PreparedGeometryStruct_TYP{};
        }
    } else if (decoded) {
        // The models' device-free build steps run on a few threads ahead of their device work, in order;
        // the threads are shared out among the models.
        const unsigned threads = DecodeThreads();
        const unsigned perModel = ModelThreads(threads, rebuilt.size());
        vi::fmt::OrderedWork<ZTX::PreparedGeometryStruct_TYP> prepared(
            rebuilt.size(), threads,
            [&](size_t i) { return vi::codec::PrepareDecodedPart((*decoded)[rebuilt[i]], perModel); });
        for (size_t i = 0; i < rebuilt.size(); ++i) {
            vi::y3d::DecodedGeometry& d = (*decoded)[rebuilt[i]];
            ZTX::PreparedGeometryStruct_TYP p = prepared.Take();
            build(i, d.result, d.container, &p);
            d.container.clear();
        }
    } else {
        // Each container decoded and its model's device-free build steps done on a few threads, ahead of
        // the device work, in order.
        struct Ahead {
            vi::y3d::DecodedGeometry decoded;
            ZTX::PreparedGeometryStruct_TYP prepared;
        };
        const unsigned threads = DecodeThreads();
        const unsigned perModel = ModelThreads(threads, containers.size());
        vi::fmt::OrderedWork<Ahead> work(containers.size(), threads, [&](size_t i) {
            Ahead a;
            a.decoded.result =
                vi::geometry::ReadGeometryContainer(vi::geometry::kMaxMeshStreamVersion, containers[i].data(),
                                                    containers[i].size(), a.decoded.container);
            a.prepared = vi::codec::PrepareDecodedPart(a.decoded, perModel);
            return a;
        });
        for (size_t i = 0; i < containers.size(); ++i) {
            Ahead a = work.Take();
            build(i, a.decoded.result, a.decoded.container, &a.prepared);
        }
    }
    finishPartsBefore(state.parts.size());

    for (vi::y3d::Y3DMaterialLibData& src : state.material_libraries) {
        Y3DMaterialLibData lib;
        ZTX::LibraryStringWalk walk(src.blob, src.strings);
        for (std::string_view str; walk.next(str);)
            lib.strings.emplace_back(str);
        lib.blob = std::move(src.blob);
        m_materialLibs.push_back(std::move(lib));
    }

    for (const vi::y3d::Y3DLightSet& src : state.light_sets) {
        std::vector<Y3DLightLink> set;
        set.reserve(src.size());
        for (const vi::y3d::Y3DLightLink& record : src) {
            Y3DLightLink link;
            link.lightSlot = record.light_slot;
            if (!record.chunk.empty())
                ZTX::CreateLightFromChunk(record.chunk.data(), uint32_t(record.chunk.size()), &link.light,
                                          nullptr);
            set.push_back(link);
        }
        m_lightSets.push_back(std::move(set));
    }
}

CY3DWriteCodec::CY3DWriteCodec(bool (*progress)(float)) : m_progress(progress) {}
CY3DWriteCodec::CY3DWriteCodec(const CY3DWriteCodec& other) = default;
CY3DWriteCodec& CY3DWriteCodec::operator=(const CY3DWriteCodec& other) = default;

CY3DStatisticsCodec::CY3DStatisticsCodec(q3dCompressionInfo* info) : m_info(info) {}
CY3DStatisticsCodec::CY3DStatisticsCodec(const CY3DStatisticsCodec& other) = default;
CY3DStatisticsCodec& CY3DStatisticsCodec::operator=(const CY3DStatisticsCodec& other) = default;
CY3DStatisticsCodec::~CY3DStatisticsCodec() = default;

CY3DPreviewCodec::CY3DPreviewCodec() = default;
CY3DPreviewCodec::CY3DPreviewCodec(const CY3DPreviewCodec& other) = default;
CY3DPreviewCodec& CY3DPreviewCodec::operator=(const CY3DPreviewCodec& other) = default;
CY3DPreviewCodec::~CY3DPreviewCodec() = default;

// Returns the stored pointer as it is; no preview is made on request.
Gdiplus::Bitmap* CY3DPreviewCodec::GetPreview() {
    return m_preview;
}
