#pragma once
// Base of every resource a loader can supply (textures, materials, models).

#include <cstdint>

namespace ZTX {

struct LoadedItemStruct_TYP;
class LoadedPart_;
void DestroyItemAndPart(LoadedItemStruct_TYP* item, LoadedPart_* part);

class LoadedPart_ {
  public:
    // A part made directly from data, with no item.
    LoadedPart_() = default;
    // A part built from a loader item. The derived constructor attaches itself to the item
    // (AttachPartToItem) and then calls the load hook (CallLoadHook).
    explicit LoadedPart_(LoadedItemStruct_TYP* item) : item_(item) {}
    LoadedPart_(const LoadedPart_&) = delete;
    LoadedPart_& operator=(const LoadedPart_&) = delete;

    // Frees copies held on every device but the primary one. Empty here.
    virtual void ReleaseSecondaryDeviceData() {}
    virtual ~LoadedPart_() = default;

    // Adds one reference; returns the new count.
    int32_t AddRef() { return ++refCount_; }
    // Drops one reference. At zero a shared part goes to the release cache, any other part is destroyed
    // with its item.
    void Release();

    int32_t RefCount() const { return refCount_; }
    LoadedItemStruct_TYP* Item() const { return item_; }

  private:
    friend void DestroyItemAndPart(LoadedItemStruct_TYP* item, LoadedPart_* part);
    int32_t refCount_ = 1;
    LoadedItemStruct_TYP* item_ = nullptr;
};

} // namespace ZTX
