#pragma once
// Read-only views of a bucket's vertex and index buffers, bounded by the buffers' own sizes.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "engine/core/scene_math.h"

namespace ZTX {

class ReadOnlyVertices {
  public:
    ReadOnlyVertices() = default;
    ~ReadOnlyVertices() { Reset(nullptr, 0); }
    ReadOnlyVertices(const ReadOnlyVertices&) = delete;
    ReadOnlyVertices& operator=(const ReadOnlyVertices&) = delete;

    // Unlocks what was locked, then locks buffer (null: nothing). False when the lock failed.
    bool Reset(IDirect3DVertexBuffer9* buffer, uint32_t stride);
    bool Locked() const { return data_ != nullptr; }
    const void* Data() const { return data_; }
    uint32_t Count() const { return count_; }
    uint32_t Stride() const { return stride_; }
    smath::Vec3 Position(uint32_t i) const;

  private:
    IDirect3DVertexBuffer9* buffer_ = nullptr;
    const uint8_t* data_ = nullptr;
    uint32_t count_ = 0;
    uint32_t stride_ = 0;
};

class ReadOnlyIndices {
  public:
    ReadOnlyIndices() = default;
    ~ReadOnlyIndices() { Reset(nullptr); }
    ReadOnlyIndices(const ReadOnlyIndices&) = delete;
    ReadOnlyIndices& operator=(const ReadOnlyIndices&) = delete;

    // 16-bit index buffers only.
    bool Reset(IDirect3DIndexBuffer9* buffer);
    const uint16_t* Data() const { return data_; }
    uint32_t Count() const { return count_; }

  private:
    IDirect3DIndexBuffer9* buffer_ = nullptr;
    const uint16_t* data_ = nullptr;
    uint32_t count_ = 0;
};

} // namespace ZTX
