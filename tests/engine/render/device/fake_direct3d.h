/*
 * Stands in for the Direct3D 9 object and its devices, so tests can choose results and inspect the
 * calls afterwards. A test fills adapters and sets the policies first, runs the code under test,
 * then reads the recorded vectors. Reference counts are plain counters here: Release never
 * deletes, because FakeDirect3D owns the devices it makes and its own creator owns it. Only the
 * reference counts use interlocked operations; the records have no lock, so calls that write them
 * must not overlap.
 */
#pragma once
// A scriptable, recording, fault-injecting Direct3D 9 for the device manager's tests.

#include <windows.h>
#include <d3d9.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/render/device/all_devices.h"
#include "tests/engine/render/device/fake_device_base.h"

namespace fake {

struct ResetCall {
    D3DPRESENT_PARAMETERS pp;
    DWORD threadId;
};

// Lives as long as its owner keeps it, so refs can still be read after it has dropped to 0.
class FakeDevice : public FakeDeviceBase {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override {
        ++cooperativeCalls;
        return cooperative;
    }
    // Records a copy of the parameters first, then runs onReset, then asks resetPolicy. Thus
    // onReset already finds its call in resets and can block to hold the reset open, and a failed
    // reset is recorded too.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pp) override {
        resets.push_back({*pp, GetCurrentThreadId()});
        if (onReset)
            onReset();
        return resetPolicy ? resetPolicy(*pp) : D3D_OK;
    }

    LONG refs = 1;
    // Returned by TestCooperativeLevel until the test changes it; Reset leaves it alone.
    HRESULT cooperative = D3D_OK;
    int cooperativeCalls = 0;
    std::vector<ResetCall> resets;
    std::function<HRESULT(const D3DPRESENT_PARAMETERS&)> resetPolicy; // default: success
    std::function<void()> onReset;                                    // runs on the calling thread
};

struct Adapter {
    UINT width = 1600, height = 1200;
    D3DFORMAT format = D3DFMT_X8R8G8B8;
    // A type missing here fails CheckDeviceType, the depth checks and GetDeviceCaps; CreateDevice
    // and the multisample check ignore it.
    std::set<D3DDEVTYPE> types = {D3DDEVTYPE_HAL};
    std::set<D3DFORMAT> depthFormats = {D3DFMT_D24S8, D3DFMT_D16};
    std::set<D3DFORMAT> depthMismatch; // pass CheckDeviceFormat, fail CheckDepthStencilMatch
    std::set<UINT> multisample;        // accepted types besides none
    D3DCAPS9 caps = DefaultCaps();
    DWORD vendorId = 0x1002;
    HMONITOR monitor = NULL;

    static D3DCAPS9 DefaultCaps();
};

// CreateDevice fills this by position, so the field order must match the initializer there.
struct CreateCall {
    UINT adapter;
    D3DDEVTYPE type;
    HWND focus;
    DWORD flags;
    D3DPRESENT_PARAMETERS pp;
    DWORD threadId;
};

class FakeDirect3D : public IDirect3D9 {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return E_NOTIMPL; }
    UINT STDMETHODCALLTYPE GetAdapterCount() override {
        // A set adapterCount can promise more adapters than are described: with 3 and one entry,
        // the caller is told of indexes 1 and 2, but GetAdapterIdentifier fails on them.
        return adapterCount ? adapterCount : adapters.size();
    }
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT a, DWORD, D3DADAPTER_IDENTIFIER9* id) override;
    // With no modes reported, a loop over the count never reaches EnumAdapterModes.
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT, D3DFORMAT) override { return 0; }
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT a, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                                              WINBOOL windowed) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT a, D3DDEVTYPE type, D3DFORMAT display, DWORD usage,
                                                D3DRESOURCETYPE rtype, D3DFORMAT format) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE type, D3DFORMAT format,
                                                         WINBOOL windowed, D3DMULTISAMPLE_TYPE ms,
                                                         DWORD* quality) override;
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT a, D3DDEVTYPE type, D3DFORMAT display,
                                                     D3DFORMAT target, D3DFORMAT depth) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT a, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT a) override {
        return a < adapters.size() ? adapters[a].monitor : NULL;
    }
    // Checks neither the index nor the type; createPolicy alone can refuse. Both pp and out must
    // not be null.
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT a, D3DDEVTYPE type, HWND focus, DWORD flags,
                                           D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out) override;

    // Hooks for AllDevices_: the manager gets one more reference; broadcasts are counted.
    ZTX::DeviceManagerHooks Hooks();

    LONG refs = 1;
    UINT adapterCount = 0; // overrides adapters.size() when set
    std::vector<Adapter> adapters;
    // Decides each CreateDevice; default: success.
    std::function<HRESULT(const CreateCall&)> createPolicy;
    std::vector<CreateCall> creates;
    std::vector<std::unique_ptr<FakeDevice>> devices; // every device made, kept after its release
    std::vector<UINT> multisampleChecks;
    int broadcasts = 0;
    // Index in creates at each broadcast.
    std::vector<size_t> broadcastAt;
};

} // namespace fake
