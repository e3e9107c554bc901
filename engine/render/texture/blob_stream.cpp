/*
 * Serves reads from one memory block through the COM stream interface. Reading and seeking share a
 * position that stays between 0 and the block size, and reading relies on that bound for its
 * arithmetic. The stream lives by its reference count: the last Release deletes it, and the
 * destructor frees the block if the stream owns it.
 */
#include "engine/render/texture/blob_stream.h"

#include <cstdlib>
#include <cstring>

namespace ZTX {

// A null block gets size 0 whatever the caller passed, so reads return no bytes. An owned block
// must come from malloc, because it is released with free.
CSimpleBlobStream::CSimpleBlobStream(const void* data, uint32_t size, bool ownsData)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0), ownsData_(ownsData ? 1 : 0) {}

CSimpleBlobStream::~CSimpleBlobStream() {
    if (ownsData_)
        std::free(const_cast<uint8_t*>(data_));
}

HRESULT CSimpleBlobStream::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) ||
        IsEqualIID(riid, IID_IStream)) {
        *object = static_cast<IStream*>(this);
        // The returned pointer carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CSimpleBlobStream::AddRef() {
    return ++refCount_;
}

ULONG CSimpleBlobStream::Release() {
    if (refCount_ > 1)
        return --refCount_;
    delete this;
    return 0;
}

HRESULT CSimpleBlobStream::Read(void* buffer, ULONG count, ULONG* read) {
    if (!buffer)
        return E_INVALIDARG;
    // The subtraction cannot wrap because the position never exceeds the size. With size 10,
    // position 8 and count 4, two bytes are copied. At the end the call still succeeds with 0
    // bytes, so the caller must look at the count.
    const uint32_t n = count < size_ - position_ ? count : size_ - position_;
    if (n)
        std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    if (read)
        *read = n;
    return S_OK;
}

HRESULT CSimpleBlobStream::Write(const void*, ULONG, ULONG* written) {
    if (written)
        *written = 0;
    return S_OK;
}

HRESULT CSimpleBlobStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    int64_t target;
    switch (origin) {
    case STREAM_SEEK_SET:
        target = static_cast<uint32_t>(move.QuadPart); // the low 32 bits
        break;
    case STREAM_SEEK_CUR:
        target = int64_t(position_) + move.QuadPart;
        break;
    case STREAM_SEEK_END:
        target = int64_t(size_) + move.QuadPart;
        break;
    default:
        target = 0;
        break;
    }
    // Targets before the start are refused like those beyond the end.
    if (target < 0 || target > int64_t(size_))
        return E_FAIL;
    position_ = static_cast<uint32_t>(target);
    if (newPosition)
        newPosition->QuadPart = position_;
    return S_OK;
}

HRESULT CSimpleBlobStream::SetSize(ULARGE_INTEGER) {
    return S_OK;
}
HRESULT CSimpleBlobStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) {
    return S_OK;
}
HRESULT CSimpleBlobStream::Commit(DWORD) {
    return S_OK;
}
HRESULT CSimpleBlobStream::Revert() {
    return S_OK;
}
HRESULT CSimpleBlobStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return S_OK;
}
HRESULT CSimpleBlobStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return S_OK;
}

HRESULT CSimpleBlobStream::Stat(STATSTG* stat, DWORD) {
    if (!stat)
        return E_INVALIDARG;
    // Clearing the record also sets its name pointer to null, so the caller has no string to free.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = size_;
    return S_OK;
}

HRESULT CSimpleBlobStream::Clone(IStream** stream) {
    if (stream)
        *stream = nullptr;
    return S_OK;
}

} // namespace ZTX
