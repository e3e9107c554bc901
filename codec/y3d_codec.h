#pragma once
// The object-file reader and its companion classes. The executable exports them (with the C++ ABI of the
// compiler that builds it); a program that imports them defines VI_CODEC_IMPORT before including this.
// Only the reader carries behaviour: after Read it hands out engine objects and lights, the models' extra
// data chunks and the special-flags array.

#include <windows.h>

#include <string>
#include <vector>

#include "engine/scene/scene_records.h"
#include "formats/y3d/blob_storage.h"
#include "formats/y3d/y3d_decoded.h"
#include "formats/y3d/y3d_records.h"

#if defined(VI_CODEC_IMPORT)
#define VI_CODEC_API __declspec(dllimport)
#else
#define VI_CODEC_API __declspec(dllexport)
#endif

namespace ZTX {
class Model_;
class Object_;
class Light_;
class Texture_;
class Material_;
struct PreparedGeometryStruct_TYP;
} // namespace ZTX
namespace vi::codec {
struct Y3DPreparedFile;
}

namespace Gdiplus {
class Bitmap;
}
struct q3dCompressionInfo;

// One model part: its model (one reference, null until a mesh decoded), its placements and the extra data
// chunks that wait for the hand-out (bytes from malloc, owned until handed on).
struct Y3DPartData {
    ZTX::Model_* model = nullptr;
    std::vector<vi::y3d::Y3DInstanceData> instances;
    std::vector<ZTX::ModelChunkStruct_TYP> pendingChunks;
};

// A material library: its bytes, its slot count (0 until loaded) and string table, one material per slot
// once loaded, and private copies while a hand-out asks for them.
struct Y3DMaterialLibData {
    std::vector<uint8_t> blob;
    uint32_t slotCount = 0;
    std::vector<std::string> strings;
    ZTX::Material_** materials = nullptr;
    ZTX::Material_** privateCopies = nullptr;
};

// A light of a light set (one reference; null when its chunk did not decode) and the light point it is
// attached to.
struct Y3DLightLink {
    ZTX::Light_* light = nullptr;
    uint32_t lightSlot = 0;
};

// A holder that keeps one temporary texture loader alive across readers.
class IY3DBlobContainer {
  public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;

  protected:
    ~IY3DBlobContainer() = default;
};

class VI_CODEC_API CY3DCodec {
  public:
    CY3DCodec();
    CY3DCodec(const CY3DCodec& other);
    CY3DCodec& operator=(const CY3DCodec& other);
    ~CY3DCodec();

  protected:
    std::vector<Y3DPartData> m_parts;
};

class VI_CODEC_API CY3DReadCodec : public CY3DCodec {
  public:
    // slot: the host's holder of a temporary texture loader, or null.
    explicit CY3DReadCodec(IY3DBlobContainer** slot);
    CY3DReadCodec(const CY3DReadCodec& other);
    CY3DReadCodec& operator=(const CY3DReadCodec& other);
    virtual ~CY3DReadCodec();

    // Header probes and the read. Out pointers may be null; they are written only when the header is
    // accepted (IsReadable sets the option word to 0 first). accepted: identifier pointers ended by null.
    bool IsReadable(const unsigned char* data, unsigned long size, unsigned long* wordA, unsigned long* wordB,
                    GUID* secondIdentifier, unsigned long* optionWord, const GUID** accepted);
    bool MayBeReadable(const unsigned char* data, unsigned long size, unsigned long* wordA,
                       unsigned long* wordB);
    // Adds the file's parts, libraries, light sets, textures and flags to what the reader holds.
    bool Read(const unsigned char* data, unsigned long size, unsigned long* wordA, unsigned long* wordB,
              const GUID** accepted);
    // What Read gives for the bytes that `decoded` was decoded from, taking its records and containers.
    // Only a reader that has read nothing yet takes it: false otherwise (nothing taken) and when the header
    // was refused.
    bool ReadDecoded(vi::y3d::Y3DDecodedFile& decoded, unsigned long* wordA, unsigned long* wordB);
    // The same with the models' device-free build steps done ahead, which it takes.
    bool ReadPrepared(vi::codec::Y3DPreparedFile& file, unsigned long* wordA, unsigned long* wordB);

    // One object per instance record at its object index (the caller owns one reference of each).
    bool GetObjects(std::vector<ZTX::Object_*>& objects, bool privateMaterials);
    // The scene's lights: the first light set no instance names (one reference each for the caller).
    bool GetLights(std::vector<ZTX::Light_*>& lights);
    // The next extra chunk not yet handed out; the caller owns the bytes (free them with free()).
    bool GetChunk(ZTX::Model_*& model, unsigned long& id, unsigned long& size, void*& data);
    bool HasChunks() const;
    // The special flags, or null when there are none; count (optional) gets their number.
    const unsigned long* GetKORVASpecialFlags();
    const unsigned long* GetKORVASpecialFlags(unsigned long* count);

    virtual bool MaterialsMayHaveChanged() const;
    virtual void ClearMatChanges();
    virtual void SetMatChanges();

  protected:
    // Chunk kinds 4 (noFlagsWord) and 6, the stream at the payload's start: the embedded texture, found by
    // name, decoded from its image or from a JPEG-2000 code stream.
    bool DecodeTextureChunk(bool noFlagsWord, vi::y3d::BlobStorageData& chunk, unsigned long size,
                            ZTX::Texture_*& texture);

  private:
    bool DecodeTexture(const vi::y3d::Y3DTextureData& texture, ZTX::Texture_*& out);
    // ReadDecoded, with the models' build steps done ahead (one per part) or null.
    bool TakeDecoded(vi::y3d::Y3DDecodedFile& decoded, std::vector<ZTX::PreparedGeometryStruct_TYP>* models,
                     unsigned long* wordA, unsigned long* wordB);
    // decoded: the parts' containers decoded beforehand (one per part), or null to decode them here;
    // models: with decoded, their models' build steps done ahead (one per part), or null.
    void TakeRead(vi::y3d::Y3DContainerState& state, size_t oldPartCount,
                  std::vector<vi::y3d::DecodedGeometry>* decoded = nullptr,
                  std::vector<ZTX::PreparedGeometryStruct_TYP>* models = nullptr);
    void ApplyPendingChunks();
    void AttachMaterials(ZTX::Object_* object, ZTX::Model_* model, uint32_t libraryNumber,
                         bool privateMaterials);

    std::vector<Y3DMaterialLibData> m_materialLibs;
    std::vector<std::vector<Y3DLightLink>> m_lightSets;
    std::vector<ZTX::Texture_*> m_textures;
    uint32_t m_partCounter = 0;
    IY3DBlobContainer** m_blobSlot = nullptr;
    std::vector<unsigned long> m_specialFlags;
};

class VI_CODEC_API CY3DWriteCodec : public CY3DCodec {
  public:
    explicit CY3DWriteCodec(bool (*progress)(float));
    CY3DWriteCodec(const CY3DWriteCodec& other);
    CY3DWriteCodec& operator=(const CY3DWriteCodec& other);

  private:
    std::vector<void*> m_lists[3];
    bool (*m_progress)(float) = nullptr;
    std::vector<std::pair<std::string, unsigned long>> m_map;
};

class VI_CODEC_API CY3DStatisticsCodec : public CY3DCodec {
  public:
    explicit CY3DStatisticsCodec(q3dCompressionInfo* info);
    CY3DStatisticsCodec(const CY3DStatisticsCodec& other);
    CY3DStatisticsCodec& operator=(const CY3DStatisticsCodec& other);
    ~CY3DStatisticsCodec();

  private:
    q3dCompressionInfo* m_info = nullptr;
};

class VI_CODEC_API CY3DPreviewCodec : public CY3DCodec {
  public:
    CY3DPreviewCodec();
    CY3DPreviewCodec(const CY3DPreviewCodec& other);
    CY3DPreviewCodec& operator=(const CY3DPreviewCodec& other);
    ~CY3DPreviewCodec();
    Gdiplus::Bitmap* GetPreview();

  private:
    Gdiplus::Bitmap* m_preview = nullptr;
};
