#pragma once
// Device manager: loads Direct3D 9 at run time and creates one device per adapter on the device-reset thread.
// The engine context relies on the constructor, the destructor, ok() and code(); textures, meshes, back
// buffers and the renderer use the accessors.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/core/engine_settings.h"
#include "engine/render/device/device.h"
#include "engine/render/device/device_list.h"
#include "engine/render/device/device_suspend.h"

namespace ZTX {

#pragma pack(push, 1)
// One monitor, in the order of the monitor enumeration.
struct MonitorStruct_TYP {
    int32_t left, top, right, bottom; // desktop coordinates
    HMONITOR monitor;
};

// Working record of one adapter during construction.
struct AdapterStruct_TYP {
    uint32_t adapterIndex;
    uint32_t width, height;           // current display mode (the fallbacks lower them)
    int32_t left, top, right, bottom; // monitor rectangle
    uint32_t displayFormat;           // D3DFORMAT of the display mode, used as back-buffer format
    uint32_t depthFormat;             // chosen by ChooseDepthFormat
    uint32_t deviceType;              // D3DDEVTYPE
    D3DCAPS9 caps;
};
#pragma pack(pop)

// Replaces the platform for tests: the Direct3D object and the suspend broadcast.
struct DeviceManagerHooks {
    // Used instead of loading d3d9.dll; the manager takes over the returned reference. Null: no runtime.
    IDirect3D9* (*createDirect3D)(void* user) = nullptr;
    // Used instead of BroadcastSuspendGraphics.
    void (*broadcastSuspend)(void* user) = nullptr;
    void* user = nullptr;
};

class AllDevices_ {
  public:
    // Builds everything; never throws. The outcome is in ok() and code(). Null settings: the defaults.
    explicit AllDevices_(const EngineSettingsStruct_TYP* settings, const DeviceManagerHooks* hooks = nullptr);
    // Releases every device and Direct3D, then ends the device-reset thread.
    virtual ~AllDevices_();
    AllDevices_(const AllDevices_&) = delete;
    AllDevices_& operator=(const AllDevices_&) = delete;

    bool ok() const { return ok_ != 0; }
    // 0 when the devices were made, -1 no Direct3D runtime, -2 no usable device.
    int code() const { return code_; }

    // Back-buffer size with which the main device was made.
    int32_t MainWidth() const { return mainWidth_; }
    int32_t MainHeight() const { return mainHeight_; }
    // Largest limits over all adapters with a usable device type.
    uint32_t MaxTextureWidth() const { return maxTextureWidth_; }
    uint32_t MaxTextureHeight() const { return maxTextureHeight_; }
    uint32_t MaxTextureBlendStages() const { return maxTextureBlendStages_; }
    // The main adapter's device, or null.
    Device_* MainDevice() const { return mainDevice_; }
    DeviceList_& Devices() { return deviceList_; }
    const DeviceList_& Devices() const { return deviceList_; }
    // Set when an adapter with a device reported vendor id 0x10DE.
    bool VendorFlag() const { return vendorFlag_ != 0; }
    IDirect3D9* Direct3D() const { return direct3D_; }
    // Union of all monitor rectangles.
    HRGN DesktopRegion() const { return desktopRegion_; }
    const std::vector<MonitorStruct_TYP>& Monitors() const { return monitors_; }
    uint32_t MaxSimultaneousTextures() const { return maxSimultaneousTextures_; }
    // The main adapter's MaxActiveLights, or -1 with software vertex processing.
    int32_t LightLimit() const { return lightLimit_; }
    uint32_t SecondDeviceCount() const { return secondDeviceCount_; }

    // Stores the first depth-stencil format that the adapter's device type supports with its display format.
    bool ChooseDepthFormat(AdapterStruct_TYP* adapter);

  private:
    void Build(const EngineSettingsStruct_TYP& settings);
    bool LoadDirect3D();
    void SurveyMonitors();
    bool MakeDevice(AdapterStruct_TYP& rec, const EngineSettingsStruct_TYP& settings, uint32_t& multisample,
                    bool secondDevice, bool isMain);
    HRESULT Create(const AdapterStruct_TYP& rec, uint32_t flags, D3DPRESENT_PARAMETERS* pp,
                   IDirect3DDevice9** device);
    void Broadcast();

    int32_t mainWidth_ = 0;
    int32_t mainHeight_ = 0;
    uint32_t maxTextureWidth_ = 0;
    uint32_t maxTextureHeight_ = 0;
    uint32_t maxTextureBlendStages_ = 0;
    Device_* mainDevice_ = nullptr;
    DeviceList_ deviceList_;
    uint8_t vendorFlag_ = 0;
    IDirect3D9* direct3D_ = nullptr;
    int code_ = -1;
    unsigned char ok_ = 0;
    HMODULE module_ = NULL;
    HRGN desktopRegion_ = NULL;
    std::vector<MonitorStruct_TYP> monitors_;
    uint32_t maxSimultaneousTextures_ = 0;
    int32_t lightLimit_ = 0;
    uint32_t secondDeviceCount_ = 0;
    DeviceManagerHooks hooks_;
};

} // namespace ZTX
