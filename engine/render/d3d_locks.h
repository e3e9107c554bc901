/*
 * Wraps the lock and unlock calls of buffers, meshes, textures and surfaces in objects whose
 * destructor unlocks. Each constructor locks at once and stores the resource pointer only on
 * success, so that pointer doubles as the flag that Ok and Unlock test. Callers check Ok before
 * using the data pointer, which is null after a failure or an Unlock. The objects take no
 * reference on the resource, so it must outlive them.
 */
#pragma once
// Locks of Direct3D resources held by scope: a lock that succeeded is unlocked once, on every path out, or
// earlier by Unlock. A lock that failed holds nothing and its Result says why.

#include <d3d9.h>
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace ZTX {

// Vertex and index buffers: Lock(offset, size, data, flags) and Unlock().
template <class Buffer> class BufferLock {
  public:
    // Offset 0 with size 0 locks the whole buffer. A null buffer is reported as E_INVALIDARG.
    BufferLock(Buffer* buffer, DWORD flags, UINT offset = 0, UINT size = 0) {
        result_ = buffer ? buffer->Lock(offset, size, &data_, flags) : E_INVALIDARG;
        if (SUCCEEDED(result_))
            buffer_ = buffer;
        else
            data_ = nullptr;
    }
    ~BufferLock() { Unlock(); }
    // A copy would unlock the same buffer a second time.
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

    bool Ok() const { return buffer_ != nullptr; }
    // Keeps the outcome of the lock even after Unlock, so it can show success while Ok is already
    // false.
    HRESULT Result() const { return result_; }
    template <class T = void> T* Data() const { return static_cast<T*>(data_); }
    HRESULT Unlock() {
        data_ = nullptr;
        // Clearing the pointer first makes a second call, or the destructor after an explicit
        // Unlock, return S_OK without touching the buffer.
        Buffer* buffer = std::exchange(buffer_, nullptr);
        return buffer ? buffer->Unlock() : S_OK;
    }

  private:
    Buffer* buffer_ = nullptr;
    void* data_ = nullptr;
    HRESULT result_ = E_FAIL;
};

using VertexBufferLock = BufferLock<IDirect3DVertexBuffer9>;
using IndexBufferLock = BufferLock<IDirect3DIndexBuffer9>;

// The three buffers of a D3DX mesh.
enum class MeshBuffer { vertices, indices, attributes };

class MeshLock {
  public:
    MeshLock(ID3DXMesh* mesh, MeshBuffer which, DWORD flags) : which_(which) {
        if (!mesh)
            result_ = E_INVALIDARG;
        else if (which == MeshBuffer::vertices)
            result_ = mesh->LockVertexBuffer(flags, &data_);
        else if (which == MeshBuffer::indices)
            result_ = mesh->LockIndexBuffer(flags, &data_);
        else {
            // LockAttributeBuffer takes a DWORD**, which the address of the void* data_ is not, so
            // the pointer passes through a local.
            DWORD* attributes = nullptr;
            result_ = mesh->LockAttributeBuffer(flags, &attributes);
            data_ = attributes;
        }
        if (SUCCEEDED(result_))
            mesh_ = mesh;
        else
            data_ = nullptr;
    }
    ~MeshLock() { Unlock(); }
    MeshLock(const MeshLock&) = delete;
    MeshLock& operator=(const MeshLock&) = delete;

    bool Ok() const { return mesh_ != nullptr; }
    HRESULT Result() const { return result_; }
    template <class T = void> T* Data() const { return static_cast<T*>(data_); }
    HRESULT Unlock() {
        data_ = nullptr;
        ID3DXMesh* mesh = std::exchange(mesh_, nullptr);
        if (!mesh)
            return S_OK;
        if (which_ == MeshBuffer::vertices)
            return mesh->UnlockVertexBuffer();
        if (which_ == MeshBuffer::indices)
            return mesh->UnlockIndexBuffer();
        return mesh->UnlockAttributeBuffer();
    }

  private:
    ID3DXMesh* mesh_ = nullptr;
    // Kept for Unlock, because each of the three mesh buffers has its own unlock call.
    MeshBuffer which_;
    void* data_ = nullptr;
    HRESULT result_ = E_FAIL;
};

// One level of a texture, or a surface: LockRect and UnlockRect.
class RectLock {
  public:
    // The level is kept because UnlockRect must name the level that was locked. A null area locks
    // the whole level.
    RectLock(IDirect3DTexture9* texture, UINT level, DWORD flags, const RECT* area = nullptr)
        : level_(level) {
        result_ = texture ? texture->LockRect(level, &rect_, area, flags) : E_INVALIDARG;
        if (SUCCEEDED(result_))
            texture_ = texture;
        else
            rect_ = {};
    }
    RectLock(IDirect3DSurface9* surface, DWORD flags, const RECT* area = nullptr) {
        result_ = surface ? surface->LockRect(&rect_, area, flags) : E_INVALIDARG;
        if (SUCCEEDED(result_))
            surface_ = surface;
        else
            rect_ = {};
    }
    ~RectLock() { Unlock(); }
    RectLock(const RectLock&) = delete;
    RectLock& operator=(const RectLock&) = delete;

    bool Ok() const { return texture_ || surface_; }
    HRESULT Result() const { return result_; }
    uint8_t* Bits() const { return static_cast<uint8_t*>(rect_.pBits); }
    // Bytes from the start of one row to the next, which can be more than the pixels of a row take
    // up. With a pitch of 512, row 3 starts at Bits() + 1536.
    size_t Pitch() const { return size_t(rect_.Pitch); }
    HRESULT Unlock() {
        rect_ = {};
        if (IDirect3DTexture9* texture = std::exchange(texture_, nullptr))
            return texture->UnlockRect(level_);
        if (IDirect3DSurface9* surface = std::exchange(surface_, nullptr))
            return surface->UnlockRect();
        return S_OK;
    }

  private:
    // At most one of these two is set, depending on the constructor used; both null means that no
    // lock is held.
    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DSurface9* surface_ = nullptr;
    UINT level_ = 0;
    D3DLOCKED_RECT rect_{};
    HRESULT result_ = E_FAIL;
};

} // namespace ZTX
