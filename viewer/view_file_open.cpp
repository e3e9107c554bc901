// The view window's opening of files: an object file through the object-file reader, any other file
// through the engine's model loader, the model chunks (viewpoints, their names, the background), and the
// open-file command.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "codec/y3d_codec.h"
#include "engine/core/resource_manager.h"
#include "engine/frame/background/background.h"
#include "engine/frame/background/background_desc.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/import/model_loader.h"
#include "engine/scene/import/prepared_model_load.h"
#include "engine/scene/light/light.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_calls.h"
#include "engine/scene/object/object.h"
#include "formats/common/model_chunk_ids.h"
#include "platform/file/mapped_file.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/wait_cursor.h"
#include "viewer/dexalo_control_3d.h"
#include "viewer/object_formats.h"
#include "viewer/startup_decode.h"
#include "viewer/startup_model_load.h"
#include "viewer/resource_ids.h"

using namespace vi::viewer;

namespace {} // namespace

void CDexaloControl3D::LoadedScene::Release() {
    for (ZTX::Object_*& o : objects)
        if (o)
            ZTX::ReleaseObject(&o);
    for (ZTX::Light_*& l : lights)
        if (l)
            ZTX::ReleaseLight(&l);
    objects.clear();
    lights.clear();
}

// ---- Opening files ----

bool CDexaloControl3D::OpenFile(const char* path) {
    // The objects of a running shadow computation stay until it ends.
    if (m_shadowComputationRunning)
        return false;
    CWaitCursorScope wait;
    Invalidate(TRUE);
    UpdateWindow();

    LoadedScene next;
    bool accepted = false;
    {
        CMappedFile file(path, true);
        // The start-up file may have been decoded while the engine started.
        std::unique_ptr<vi::codec::Y3DPreparedFile> decoded;
        if (m_pStartupDecode)
            decoded = m_pStartupDecode->Take(path, file.GetData(), file.GetSize());
        accepted = LoadObjectFile(file.GetData(), file.GetSize(), next, decoded.get());
    }
    // Not an object file: the engine's model loader may read it (.x, 3D Studio and the engine's models).
    if (!accepted)
        LoadSingleModel(path, next);
    // What was prepared for the start-up file serves its first open only.
    if (m_pStartupModelLoad)
        m_pStartupModelLoad->Abandon();
    // Nothing to show: the scene on screen stays as it is.
    if (next.objects.empty()) {
        next.Release();
        return false;
    }

    ReleaseObjects();
    ReleaseLights();
    ResetViewState();
    m_objects = std::move(next.objects);
    m_lights = std::move(next.lights);
    m_viewpoints = std::move(next.viewpoints);
    m_viewpointNames = std::move(next.viewpointNames);
    m_pendingViewpoint = m_viewpoints.empty() ? -1 : 0;
    m_optionWord = next.optionWord;
    m_lightMask = next.standardLights.mask;
    m_standardLightCount = next.standardLights.count;
    if (next.hasBackground)
        ApplyBackground(next.background);
    HomeView();
    return true;
}

bool CDexaloControl3D::LoadObjectFile(const uint8_t* bytes, uint64_t size, LoadedScene& scene,
                                      vi::codec::Y3DPreparedFile* decoded) {
    if (!bytes || size == 0 || size > ULONG_MAX)
        return false;
    const GUID* accepted[] = {&kFormatMain, &kFormatSecond, nullptr};
    CY3DReadCodec reader(nullptr);
    const auto n = static_cast<unsigned long>(size);
    if (!reader.IsReadable(bytes, n, nullptr, nullptr, nullptr, &scene.optionWord, accepted))
        return false;
    const bool read = (decoded && reader.ReadPrepared(*decoded, nullptr, nullptr)) ||
                      reader.Read(bytes, n, nullptr, nullptr, accepted);
    if (!read)
        return true; // accepted, but nothing to show
    reader.GetObjects(scene.objects, false);
    reader.GetLights(scene.lights);
    scene.objects.erase(std::remove(scene.objects.begin(), scene.objects.end(), nullptr),
                        scene.objects.end());
    unsigned long flagCount = 0;
    const unsigned long* flags = reader.GetKORVASpecialFlags(&flagCount);
    scene.standardLights = StandardLightsFromFlags(flags, flagCount);
    ReadModelChunks(scene);
    return true;
}

void CDexaloControl3D::LoadSingleModel(const char* path, LoadedScene& scene) {
    ZTX::Model_* model = nullptr;
    // The loader takes the start-up file's prepared load when the file still holds the bytes prepared.
    ZTX::PreparedModelLoad* prepared = m_pStartupModelLoad ? m_pStartupModelLoad->Take(path) : nullptr;
    if (FAILED(ZTX::LoadModelPrepared(path, 1, 1, prepared, &model)) || !model)
        return;
    ZTX::Object_* object = nullptr;
    if (SUCCEEDED(ZTX::CreateObject(model, &object, nullptr)) && object)
        scene.objects.push_back(object);
    ZTX::LoadedPart_* part = model;
    ZTX::ReleaseLoadedPart(&part);
}

void CDexaloControl3D::ReadModelChunks(LoadedScene& scene) {
    // A model placed several times carries its chunks once.
    std::vector<ZTX::Model_*> walked;
    for (ZTX::Object_* object : scene.objects) {
        ZTX::Model_* model = nullptr;
        if (FAILED(ZTX::GetObjectModel(object, &model)) || !model)
            continue;
        ZTX::ModelChunkStruct_TYP* chunks = nullptr;
        uint32_t count = 0;
        if (std::find(walked.begin(), walked.end(), model) == walked.end() &&
            SUCCEEDED(ZTX::GetModelChunks(model, &chunks, &count)) && chunks) {
            walked.push_back(model);
            std::vector<ModelChunkBytes> own;
            for (uint32_t i = 0; i < count; ++i) {
                const ZTX::ModelChunkStruct_TYP& c = chunks[i];
                if (!c.data && c.size)
                    continue;
                const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(c.data), c.size);
                own.push_back({c.id, bytes});
                BackgroundRecord record;
                if (c.id == vi::fmt::kChunkBackground && !scene.hasBackground &&
                    ReadBackgroundChunk(bytes, &record)) {
                    scene.background = std::move(record);
                    scene.hasBackground = true;
                }
            }
            AppendModelViewpoints(own, scene.viewpoints, scene.viewpointNames);
        }
        ZTX::LoadedPart_* part = model;
        ZTX::ReleaseLoadedPart(&part);
    }
}

bool CDexaloControl3D::ApplyBackground(const BackgroundRecord& record) {
    ReleaseBackgroundTextures();
    m_background = record;
    // Every slot stays (the count shapes the background); only the textures it draws are searched for, so
    // a file listing many names costs no search per name.
    const size_t shown = ZTX::ShownBackgroundTextureCount(
        record.Mode(), uint32_t(std::min<size_t>(record.textureNames.size(), UINT32_MAX)));
    for (size_t i = 0; i < record.textureNames.size(); ++i) {
        const std::string& name = record.textureNames[i];
        ZTX::Texture_* texture = nullptr;
        if (i < shown && !name.empty() && FAILED(ZTX::LoadTexture(name.c_str(), nullptr, &texture)))
            texture = nullptr;
        m_backgroundTextures.push_back(texture);
    }
    // The next frame makes the background again from the description.
    ZTX::ReleaseBackground(&m_params.background);
    return true;
}

void CDexaloControl3D::OnOpenFile() {
    CString ext, filter;
    ext.LoadString(IDS_OPEN_DEFAULT_EXT);
    filter.LoadString(IDS_OPEN_FILTER);
    filter.Replace('|', '\0');
    CFileDialog dialog(TRUE, ext, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr, 0, TRUE);
    dialog.m_ofn.lpstrFilter = filter.GetString();
    if (dialog.DoModal() != IDOK)
        return;
    if (!OpenFile(dialog.GetPathName())) {
        CString text;
        text.LoadString(IDS_OPEN_FAILED);
        MessageBox(text, nullptr, MB_OK | MB_ICONWARNING);
    }
}
