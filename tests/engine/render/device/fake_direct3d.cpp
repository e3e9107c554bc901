/*
 * Answers Direct3D 9 queries from adapter descriptions that the test supplies, and logs device
 * creation for later checks. The queries look the adapter up by index and refuse one out of range
 * before reading its entry. CreateDevice instead lets createPolicy decide, then hands out a fake
 * device that this object keeps. Hooks ties the object to the device manager, so creations and
 * broadcasts land in the same records.
 */
#include "tests/engine/render/device/fake_direct3d.h"

#include <cstring>

namespace fake {

D3DCAPS9 Adapter::DefaultCaps() {
    D3DCAPS9 c;
    std::memset(&c, 0, sizeof c);
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.MaxActiveLights = 8;
    c.MaxTextureWidth = 4096;
    c.MaxTextureHeight = 4096;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    return c;
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT a, DWORD, D3DADAPTER_IDENTIFIER9* id) {
    if (a >= adapters.size())
        return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    id->VendorId = adapters[a].vendorId;
    return D3D_OK;
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) {
    if (a >= adapters.size())
        return D3DERR_INVALIDCALL;
    mode->Width = adapters[a].width;
    mode->Height = adapters[a].height;
    mode->RefreshRate = 60;
    mode->Format = adapters[a].format;
    return D3D_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT a, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                                      WINBOOL windowed) {
    // Accepts windowed mode only, with display and back buffer both equal to the adapter's format:
    // for a default adapter, X8R8G8B8 twice passes and an A8R8G8B8 back buffer does not.
    if (a >= adapters.size() || !adapters[a].types.count(type) || display != adapters[a].format ||
        back != display || !windowed)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT a, D3DDEVTYPE type, D3DFORMAT display, DWORD usage,
                                        D3DRESOURCETYPE rtype, D3DFORMAT format) {
    if (a >= adapters.size() || !adapters[a].types.count(type) || usage != D3DUSAGE_DEPTHSTENCIL ||
        rtype != D3DRTYPE_SURFACE)
        return D3DERR_NOTAVAILABLE;
    const Adapter& ad = adapters[a];
    // A format listed only in depthMismatch passes here and then fails CheckDepthStencilMatch, so
    // a caller needs both checks to reject it.
    return ad.depthFormats.count(format) || ad.depthMismatch.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT a, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT target,
                                             D3DFORMAT depth) {
    if (a >= adapters.size() || !adapters[a].types.count(type))
        return D3DERR_NOTAVAILABLE;
    return adapters[a].depthFormats.count(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE type, D3DFORMAT, WINBOOL,
                                                 D3DMULTISAMPLE_TYPE ms, DWORD*) {
    // Logged before the index check, so refused queries count too.
    multisampleChecks.push_back(ms);
    if (a >= adapters.size())
        return D3DERR_INVALIDCALL;
    return ms == D3DMULTISAMPLE_NONE || adapters[a].multisample.count(ms) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT a, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (a >= adapters.size() || !adapters[a].types.count(type))
        return D3DERR_NOTAVAILABLE;
    *caps = adapters[a].caps;
    caps->DeviceType = type;
    caps->AdapterOrdinal = a;
    return D3D_OK;
}

HRESULT FakeDirect3D::CreateDevice(UINT a, D3DDEVTYPE type, HWND focus, DWORD flags,
                                   D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out) {
    CreateCall call{a, type, focus, flags, *pp, GetCurrentThreadId()};
    // Logged before the policy runs, so failed attempts stay in creates: one refusal and then one
    // success leave two entries here but one device.
    creates.push_back(call);
    *out = nullptr;
    HRESULT hr = createPolicy ? createPolicy(call) : D3D_OK;
    if (FAILED(hr))
        return hr;
    // The vector holds pointers, so its growth does not move a device already handed out.
    devices.push_back(std::make_unique<FakeDevice>());
    *out = devices.back().get();
    return D3D_OK;
}

ZTX::DeviceManagerHooks FakeDirect3D::Hooks() {
    ZTX::DeviceManagerHooks h;
    h.user = this;
    h.createDirect3D = [](void* u) -> IDirect3D9* {
        auto* f = static_cast<FakeDirect3D*>(u);
        // Counts the caller's reference: refs goes from 1 to 2, and the matching Release brings it
        // back.
        f->AddRef();
        return f;
    };
    h.broadcastSuspend = [](void* u) {
        auto* f = static_cast<FakeDirect3D*>(u);
        ++f->broadcasts;
        // Stores how many creations came before this broadcast: 2 means after creates[1] and
        // before any creates[2].
        f->broadcastAt.push_back(f->creates.size());
    };
    return h;
}

} // namespace fake
