/*
 * Locks a Direct3D 9 vertex or index buffer for reading and keeps the pointer with an element
 * count taken from the buffer's own size. Reset releases the previous lock and clears the state
 * before it tries the new buffer, so a failure leaves nothing held.
 */
#include "engine/scene/object/object_buffers.h"

#include <cstring>

namespace ZTX {

bool ReadOnlyVertices::Reset(IDirect3DVertexBuffer9* buffer, uint32_t stride) {
    if (buffer_ && data_)
        buffer_->Unlock();
    buffer_ = nullptr;
    data_ = nullptr;
    count_ = 0;
    stride_ = stride;
    if (!buffer || stride < 12)
        return false;
    D3DVERTEXBUFFER_DESC desc;
    void* p = nullptr;
    if (FAILED(buffer->GetDesc(&desc)) || FAILED(buffer->Lock(0, 0, &p, D3DLOCK_READONLY)) || !p)
        return false;
    buffer_ = buffer;
    data_ = static_cast<const uint8_t*>(p);
    // Rounds down, so a trailing partial vertex is not counted: 100 bytes at stride 32 give 3.
    count_ = desc.Size / stride;
    return true;
}

smath::Vec3 ReadOnlyVertices::Position(uint32_t i) const {
    float p[3];
    std::memcpy(p, data_ + size_t(i) * stride_, sizeof(p));
    return {p[0], p[1], p[2]};
}

bool ReadOnlyIndices::Reset(IDirect3DIndexBuffer9* buffer) {
    if (buffer_ && data_)
        buffer_->Unlock();
    buffer_ = nullptr;
    data_ = nullptr;
    count_ = 0;
    if (!buffer)
        return false;
    D3DINDEXBUFFER_DESC desc;
    void* p = nullptr;
    if (FAILED(buffer->GetDesc(&desc)) || desc.Format != D3DFMT_INDEX16 ||
        FAILED(buffer->Lock(0, 0, &p, D3DLOCK_READONLY)) || !p)
        return false;
    buffer_ = buffer;
    data_ = static_cast<const uint16_t*>(p);
    count_ = desc.Size / 2;
    return true;
}

} // namespace ZTX
