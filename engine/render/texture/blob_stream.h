/*
 * Declares a COM stream that presents a fixed block of memory as a seekable source. It starts with
 * one reference held by its creator and ends through Release, and it either borrows the block or
 * takes it over, as chosen at construction.
 */
#pragma once
// Read-only IStream over a memory block, through which GDI+ decodes images held in memory.

#include <windows.h>
#include <objidl.h>

#include <cstdint>

namespace ZTX {

class CSimpleBlobStream : public IStream {
  public:
    // With ownsData the block is freed (free()) with the stream. The reference count starts at 1.
    CSimpleBlobStream(const void* data, uint32_t size, bool ownsData);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** stream) override;

    uint32_t Position() const { return position_; }

  private:
    // Private, so the stream cannot be a local variable or be deleted from outside; it has to be
    // created with new and ended with Release.
    virtual ~CSimpleBlobStream();

    // A borrowed block must stay alive and unchanged in size for as long as anyone holds a
    // reference to the stream.
    const uint8_t* data_;
    uint32_t size_;
    // Offset of the next byte to read, never greater than size_.
    uint32_t position_ = 0;
    LONG refCount_ = 1;
    uint8_t ownsData_;
};

} // namespace ZTX
