#pragma once
// Device manager: loads Direct3D 9 at run time and creates one device per adapter on the device-reset thread.
// SEAM (owned by the device-manager work): the engine context relies only on the constructor, the destructor,
// ok() and code() below; everything else in this header belongs to the device manager.

#include <windows.h>

#include "engine/core/engine_settings.h"

namespace ZTX {

class AllDevices_ {
public:
    // Builds everything; never throws. The outcome is in ok() and code().
    explicit AllDevices_(const EngineSettingsStruct_TYP* settings);
    virtual ~AllDevices_();
    AllDevices_(const AllDevices_&) = delete;
    AllDevices_& operator=(const AllDevices_&) = delete;

    bool ok() const { return ok_ != 0; }
    // 0 when the devices were made, -1 no Direct3D runtime, -2 no usable device.
    int code() const { return code_; }

private:
    int code_ = -1;
    unsigned char ok_ = 0;
};

} // namespace ZTX
