#pragma once
// A texture loader registered at the front of the engine's texture loaders while it lives: it answers any
// request with the one in-memory image it holds, so that an image decoded here reaches the engine's
// textures under its name.

#include <cstdint>
#include <string>

#include "codec/y3d_codec.h"
#include "engine/core/resource_manager.h"

class CTempBlobLoader final : public IY3DBlobContainer {
  public:
    // Count 1, no blob; registers the loader (no handle when the engine is not started).
    CTempBlobLoader();
    unsigned long AddRef() override;
    // Unregisters and deletes the loader at zero.
    unsigned long Release() override;

    // Holds the image under the name (the bytes stay the caller's) until ClearBlob.
    void SetBlob(const char* name, const void* bytes, uint32_t size);
    void ClearBlob();
    bool HasBlob() const { return hasBlob_ != 0; }
    bool Registered() const { return loader_ != nullptr; }

  private:
    ~CTempBlobLoader();
    static int32_t Load(const ZTX::LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size,
                        char** resolvedName, void** cookie);
    static void ReleaseCopy(void* user, void* bytes, char* loaderName, void* cookie, ZTX::LoadedPart_* part);

    unsigned long refCount_ = 1;
    const void* blob_ = nullptr;
    uint32_t blobSize_ = 0;
    std::string blobName_;
    ZTX::Loader_* loader_ = nullptr;
    uint8_t hasBlob_ = 0;
};

// The slot's loader with one more reference when the slot holds one; otherwise a new loader (count 1),
// stored in a given slot with a second reference (the slot's). Null when no loader could be made.
CTempBlobLoader* AcquireTempBlobLoader(IY3DBlobContainer** slot);
