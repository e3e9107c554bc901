#pragma once
// The device list and the device-reset thread: every device creation, reset, resize and release runs on one
// worker thread, to which callers hand one request at a time.
//
// Lock order: a caller may hold the engine lock when it hands over a request (which takes the list's lock);
// nothing takes the engine lock while holding the list's, and the worker takes neither.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "platform/thread/win_thread.h"

namespace ZTX {

class Device_;
class DeviceList_;

enum DeviceRequestType : uint32_t {
    kRequestCreate = 0,     // IDirect3D9::CreateDevice with the create arguments
    kRequestActOnAll = 1,   // DeviceList_::ActOnAllDevices(window, flag)
    kRequestReset = 2,      // IDirect3DDevice9::Reset with the device's present parameters
    kRequestResize = 3,     // Device_::ResizeWithFallback(window): 0 or E_FAIL
    kRequestReleaseAll = 4, // release every device's interface
    kRequestEndThread = 5,  // end the worker thread
};

#pragma pack(push, 1)
// The arguments of IDirect3D9::CreateDevice, in its order after the interface.
struct DeviceCreateArgsStruct_TYP {
    IDirect3D9* direct3D;
    uint32_t adapter;
    uint32_t deviceType;
    HWND focusWindow;
    uint32_t behaviorFlags;
    D3DPRESENT_PARAMETERS* presentParams;
    IDirect3DDevice9** device;
};

// One request, on the caller's stack for one hand-over.
struct DeviceRequest_TYP {
    Device_* device;
    HWND window;
    DeviceCreateArgsStruct_TYP* createArgs;
    uint32_t type;
    uint8_t flag;
    int32_t result; // 0 when handed over
};
#pragma pack(pop)

// The worker thread; its thread procedure calls Run through the virtual table.
class CD3DResetThread : public CWinThread {
  public:
    explicit CD3DResetThread(DeviceList_* owner);
    ~CD3DResetThread() override;
    int Run() override;

  private:
    DeviceList_* owner_;
};

class DeviceList_ {
  public:
    // Starts the worker thread and returns once it waits for requests.
    DeviceList_();
    // Ends the worker thread (request 5) and waits for it. Devices are not deleted here.
    ~DeviceList_();
    DeviceList_(const DeviceList_&) = delete;
    DeviceList_& operator=(const DeviceList_&) = delete;

    // Hands a request to the worker and waits until it is carried out; returns its result. E_FAIL when the
    // worker thread is gone.
    HRESULT HandOver(DeviceRequest_TYP* request);
    HRESULT RequestReset(Device_* device);
    HRESULT RequestResize(Device_* device, HWND window);
    HRESULT RequestCreate(DeviceCreateArgsStruct_TYP* args);
    HRESULT RequestReleaseAll();

    // Devices are appended only while the engine starts; readers take no lock.
    void Append(Device_* device) { devices_.push_back(device); }
    void Clear() { devices_.clear(); }
    size_t Count() const { return devices_.size(); }
    Device_* At(size_t i) const { return i < devices_.size() ? devices_[i] : nullptr; }
    std::vector<Device_*>::const_iterator begin() const { return devices_.begin(); }
    std::vector<Device_*>::const_iterator end() const { return devices_.end(); }

    // The hidden window that the worker owns, used as focus and device window of every device (null when it
    // could not be made).
    HWND DeviceWindow() const { return deviceWindow_; }
    HANDLE ThreadHandle() const { return threadHandle_; }
    DWORD ThreadId() const { return threadId_; }
    // True while the worker thread runs.
    bool WorkerAlive() const;

    // Work of requests 1 and 4, run on the worker.
    HRESULT ActOnAllDevices(HWND window, uint8_t flag);
    HRESULT ReleaseAllDeviceInterfaces();

  private:
    friend class CD3DResetThread;
    void Execute(DeviceRequest_TYP* request);
    bool CreateDeviceWindow();
    void DestroyDeviceWindow();

    std::vector<Device_*> devices_;
    CRITICAL_SECTION section_;
    HANDLE requestEvent_ = NULL;
    HANDLE doneEvent_ = NULL;
    HANDLE threadHandle_ = NULL;
    DeviceRequest_TYP* current_ = nullptr;
    CD3DResetThread* thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND deviceWindow_ = NULL;
};

} // namespace ZTX
