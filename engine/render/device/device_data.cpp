#include "engine/render/device/device_data.h"

namespace ZTX {

void DeviceSpecificDataHandler_::SetPrimaryData(DeviceSpecificDataContainer_* primary) {
    if (primary_ != primary) {
        // The last-used copy must not outlive the primary copy it may point to.
        if (lastUsed_ == primary_)
            lastUsed_ = nullptr;
        delete primary_;
    }
    primary_ = primary;
}

void DeviceSpecificDataHandler_::DeleteSecondaryCopies() {
    for (DeviceSpecificDataContainer_* copy : others_)
        delete copy;
    others_.clear();
    lastUsed_ = nullptr;
}

void DeviceSpecificDataHandler_::ReleaseAllDeviceData() {
    DeleteSecondaryCopies();
    delete primary_;
    primary_ = nullptr;
}

void DeviceSpecificDataHandler_::ReleaseSecondaryDeviceData() {
    DeleteSecondaryCopies();
}

DeviceSpecificDataHandler_::~DeviceSpecificDataHandler_() {
    DeleteSecondaryCopies();
    delete primary_;
}

DeviceSpecificDataContainer_* DeviceSpecificDataHandler_::GetDeviceSpecificData(IDirect3DDevice9* device,
                                                                                void* passContext,
                                                                                void* extra) {
    // The primary device never costs a search. After ReleaseAllDeviceData there is no primary copy and
    // the lookup goes on like for any other device.
    if (primary_ && device == primary_->Device()) {
        lastUsed_ = primary_;
        primary_->Apply(passContext, extra);
        return primary_;
    }
    if (lastUsed_ && lastUsed_->Device() == device) {
        lastUsed_->Apply(passContext, extra);
        return lastUsed_;
    }
    for (DeviceSpecificDataContainer_* copy : others_) {
        if (copy->Device() == device) {
            lastUsed_ = copy;
            copy->Apply(passContext, extra);
            return copy;
        }
    }
    DeviceSpecificDataContainer_* copy = CreateDeviceSpecificData(device);
    if (!copy)
        return nullptr; // never listed: every listed copy has a device
    lastUsed_ = copy;
    others_.push_back(copy);
    PrepareNewDeviceData(copy);
    copy->Apply(passContext, extra);
    return copy;
}

} // namespace ZTX
