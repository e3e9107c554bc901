#pragma once
// Per-device copies of a resource. A resource is created on the primary device; the first use on any
// other device makes a copy there, which lives until the resource drops its secondary copies (when it
// enters the release cache) or is destroyed. Windows-free: devices are only compared by identity.

#include <cstddef>
#include <cstdint>
#include <vector>

struct IDirect3DDevice9;

namespace ZTX {

// One resource's data on one device. The copy holds no reference on the device.
class DeviceSpecificDataContainer_ {
  public:
    explicit DeviceSpecificDataContainer_(IDirect3DDevice9* device) : device_(device) {}
    DeviceSpecificDataContainer_(const DeviceSpecificDataContainer_&) = delete;
    DeviceSpecificDataContainer_& operator=(const DeviceSpecificDataContainer_&) = delete;

    // The per-use operation of the copy (model data draws here; texture data does nothing).
    virtual void Apply(void* passContext, void* extra) = 0;
    virtual ~DeviceSpecificDataContainer_() = default;

    IDirect3DDevice9* Device() const { return device_; }

  private:
    IDirect3DDevice9* device_;
};

// Owns a resource's copies: the primary one and one per further device, in order of creation.
class DeviceSpecificDataHandler_ {
  public:
    DeviceSpecificDataHandler_() = default;
    DeviceSpecificDataHandler_(const DeviceSpecificDataHandler_&) = delete;
    DeviceSpecificDataHandler_& operator=(const DeviceSpecificDataHandler_&) = delete;

    // Deletes every copy, the primary one included.
    virtual void ReleaseAllDeviceData();
    // Deletes the copies for other devices; the primary copy stays.
    virtual void ReleaseSecondaryDeviceData();
    virtual ~DeviceSpecificDataHandler_();
    // A new copy of the resource for another device; never null for a resource that can make copies.
    virtual DeviceSpecificDataContainer_* CreateDeviceSpecificData(IDirect3DDevice9* device) = 0;

    // The copy for the device, made on first use, after its Apply(passContext, extra) ran. Null only when
    // no copy can be made for that device.
    DeviceSpecificDataContainer_* GetDeviceSpecificData(IDirect3DDevice9* device, void* passContext,
                                                        void* extra);

    DeviceSpecificDataContainer_* PrimaryData() const { return primary_; }
    size_t SecondaryCount() const { return others_.size(); }

  protected:
    // The resource's constructor sets the primary copy (the handler owns it from then on).
    void SetPrimaryData(DeviceSpecificDataContainer_* primary);
    // Called for a freshly made copy before its first Apply (models re-select the variant of their
    // current object here).
    virtual void PrepareNewDeviceData(DeviceSpecificDataContainer_* copy) {}

  private:
    void DeleteSecondaryCopies();

    DeviceSpecificDataContainer_* primary_ = nullptr;
    std::vector<DeviceSpecificDataContainer_*> others_;
    DeviceSpecificDataContainer_* lastUsed_ = nullptr;
};

} // namespace ZTX
