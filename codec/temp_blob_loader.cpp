/*
 * Serves one in-memory image to the engine's texture loading through a pair of registered
 * callbacks. SetBlob lends the bytes and sets the name, Load answers a request with heap copies of
 * both, and ReleaseCopy frees those copies. The lent bytes must stay valid until ClearBlob or the
 * next SetBlob, because only the name is copied when they are set.
 */
#include "codec/temp_blob_loader.h"

#include <cstdlib>
#include <cstring>
#include <new>

CTempBlobLoader::CTempBlobLoader() {
    ZTX::LoaderCallbacksStruct_TYP callbacks{};
    callbacks.load = &CTempBlobLoader::Load;
    callbacks.release = &CTempBlobLoader::ReleaseCopy;
    callbacks.user = this;
    if (ZTX::RegisterLoader(ZTX::kKindTexture, &callbacks, true, &loader_) != 0)
        loader_ = nullptr;
}

CTempBlobLoader::~CTempBlobLoader() {
    if (loader_)
        ZTX::UnregisterLoader(&loader_);
}

unsigned long CTempBlobLoader::AddRef() {
    return ++refCount_;
}

unsigned long CTempBlobLoader::Release() {
    const unsigned long left = --refCount_;
    if (left == 0)
        delete this;
    return left;
}

void CTempBlobLoader::SetBlob(const char* name, const void* bytes, uint32_t size) {
    blobName_ = name ? name : "";
    blob_ = bytes;
    blobSize_ = size;
    hasBlob_ = 1;
}

void CTempBlobLoader::ClearBlob() {
    blobName_.clear();
    blob_ = nullptr;
    blobSize_ = 0;
    hasBlob_ = 0;
}

int32_t CTempBlobLoader::Load(const ZTX::LoaderRequestStruct_TYP* request, void** bytes, uint32_t* size,
                              char** resolvedName, void** cookie) {
    if (cookie)
        *cookie = nullptr;
    const auto* self = static_cast<const CTempBlobLoader*>(request->user);
    // An empty name counts as no image, so after SetBlob with a null name every request is
    // declined.
    if (!self->hasBlob_ || self->blobName_.empty() || !bytes || !size || !resolvedName)
        return ZTX::kLoaderNotMine;
    // malloc(0) may return null, so an empty blob asks for one byte and is not mistaken for a
    // failed allocation.
    void* copy = std::malloc(self->blobSize_ ? self->blobSize_ : 1);
    char* name = static_cast<char*>(std::malloc(self->blobName_.size() + 1));
    if (!copy || !name) {
        std::free(copy);
        std::free(name);
        return ZTX::kLoaderNotMine;
    }
    if (self->blobSize_)
        std::memcpy(copy, self->blob_, self->blobSize_);
    std::memcpy(name, self->blobName_.c_str(), self->blobName_.size() + 1);
    *bytes = copy;
    *size = self->blobSize_;
    *resolvedName = name;
    return ZTX::kLoaderDelivered;
}

void CTempBlobLoader::ReleaseCopy(void*, void* bytes, char* loaderName, void*, ZTX::LoadedPart_*) {
    std::free(bytes);
    std::free(loaderName);
}

CTempBlobLoader* AcquireTempBlobLoader(IY3DBlobContainer** slot) {
    if (slot && *slot) {
        // The slot is filled only by this function, so it holds a temporary loader.
        auto* held = static_cast<CTempBlobLoader*>(*slot);
        held->AddRef();
        return held;
    }
    auto* loader = new (std::nothrow) CTempBlobLoader();
    if (loader && slot) {
        *slot = loader;
        // The new loader's first count belongs to the caller and this one to the slot, so it is
        // deleted only after both are released.
        loader->AddRef();
    }
    return loader;
}
