/*
 * Builds the engine's Direct3D 9 devices at construction and releases them at destruction. Build
 * loads the runtime, surveys monitors and adapters into records, picks the main adapter and a
 * multisample count, then has MakeDevice create one windowed device per record and, if the
 * settings ask for it, a full-screen one on the first record. Creation runs on the device list's
 * worker, which Create waits for. The multisample count and the records are passed by reference,
 * so a fallback on one device can carry over to later ones. ok_ becomes 1 only when all devices
 * are made.
 */
#include "engine/render/device/all_devices.h"

#include <cstring>
#include <new>

#include "engine/render/device/device_suspend.h"

namespace ZTX {

namespace {

typedef IDirect3D9*(WINAPI* Direct3DCreate9Fn)(UINT);

constexpr UINT kMaxAdapters = 64;        // more than any machine has; bounds a bogus count
constexpr uint32_t kMaxMultisample = 16; // D3DMULTISAMPLE_16_SAMPLES
constexpr uint32_t kNvidiaVendorId = 0x10DE;

// Tried in order, and the first usable one wins. Formats with stencil bits come first, so D15S1
// with its one stencil bit is taken ahead of D32, which has none.
const D3DFORMAT kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1, D3DFMT_D32, D3DFMT_D16};
const D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};

// The rectangle is in virtual-screen coordinates, as the enumeration gets no device context, so a
// monitor left of the primary one has a negative left edge. On failure the monitors already
// appended stay in the list.
BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC, LPRECT rect, LPARAM param) {
    auto* list = reinterpret_cast<std::vector<MonitorStruct_TYP>*>(param);
    MonitorStruct_TYP m{};
    m.left = rect->left;
    m.top = rect->top;
    m.right = rect->right;
    m.bottom = rect->bottom;
    m.monitor = monitor;
    // No exception may cross the system's callback: stop the enumeration instead.
    try {
        list->push_back(m);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

// Whether a candidate adapter replaces the current main adapter. A hardware adapter is never replaced by a
// software or reference one; among equals the display format and the texture units decide.
bool ReplacesMain(const AdapterStruct_TYP& cand, const AdapterStruct_TYP& main) {
    const bool candHal = cand.deviceType == D3DDEVTYPE_HAL;
    const bool mainHal = main.deviceType == D3DDEVTYPE_HAL;
    if (candHal != mainHal)
        return candHal;
    if (cand.displayFormat == D3DFMT_A8R8G8B8 && main.displayFormat != D3DFMT_A8R8G8B8)
        return true;
    if (cand.displayFormat == D3DFMT_X8R8G8B8 && main.displayFormat != D3DFMT_X8R8G8B8)
        return true;
    return cand.caps.MaxSimultaneousTextures > main.caps.MaxSimultaneousTextures;
}

// Hardware that transforms but handles fewer than 8 lights counts as software too: a card
// reporting 4 lights gets software vertex processing, and MakeDevice sets lightLimit_ to -1 if it
// is the main one.
bool SoftwareVertexProcessing(const D3DCAPS9& caps) {
    return (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0 || caps.MaxActiveLights < 8;
}

} // namespace

// deviceList_ is a member, so its worker already exists when Build hands over requests. Running
// out of memory does not leave the constructor; callers learn the outcome from ok_ and code_.
AllDevices_::AllDevices_(const EngineSettingsStruct_TYP* settings, const DeviceManagerHooks* hooks) {
    if (hooks != nullptr)
        hooks_ = *hooks;
    RegisterSuspendMessage();
    const EngineSettingsStruct_TYP s = settings != nullptr ? *settings : DefaultEngineSettings();
    try {
        Build(s);
    } catch (const std::bad_alloc&) {
        ok_ = 0; // the code stays at the stage reached
    }
}

// Order matters: device interfaces go before the Direct3D object, and the library is unloaded
// after both, since Release runs code inside it. Null members are skipped, so a build that stopped
// early is torn down the same way.
AllDevices_::~AllDevices_() {
    deviceList_.RequestReleaseAll();
    for (Device_* d : deviceList_) {
        d->ReleaseInterface(); // only when the worker could not do it
        delete d;
    }
    deviceList_.Clear();
    mainDevice_ = nullptr;
    if (direct3D_ != nullptr)
        direct3D_->Release();
    direct3D_ = nullptr;
    if (module_ != NULL)
        FreeLibrary(module_);
    module_ = NULL;
    if (desktopRegion_ != NULL)
        DeleteObject(desktopRegion_);
    desktopRegion_ = NULL;
    monitors_.clear();
    // The device list ends the device-reset thread as a member.
}

bool AllDevices_::LoadDirect3D() {
    // With a hook, module_ stays NULL and no library is freed later, but the destructor still
    // releases the returned object, so the hook must hand over a reference.
    if (hooks_.createDirect3D != nullptr) {
        direct3D_ = hooks_.createDirect3D(hooks_.user);
        return direct3D_ != nullptr;
    }
    module_ = LoadLibraryA("d3d9.dll");
    if (module_ == NULL)
        return false;
    auto create = reinterpret_cast<Direct3DCreate9Fn>(
        reinterpret_cast<void*>(GetProcAddress(module_, "Direct3DCreate9")));
    if (create == nullptr) {
        FreeLibrary(module_);
        module_ = NULL;
        return false;
    }
    direct3D_ = create(D3D_SDK_VERSION);
    return direct3D_ != nullptr;
}

void AllDevices_::SurveyMonitors() {
    EnumDisplayMonitors(NULL, NULL, MonitorEnumProc, reinterpret_cast<LPARAM>(&monitors_));
    // Starts empty and grows by union: two 1920 x 1080 monitors side by side give a region 3840
    // wide. CombineRgn copies the shape, so each temporary region can be deleted at once.
    desktopRegion_ = CreateRectRgn(0, 0, 0, 0);
    for (const MonitorStruct_TYP& m : monitors_) {
        HRGN r = CreateRectRgn(m.left, m.top, m.right, m.bottom);
        if (r == NULL)
            continue;
        if (desktopRegion_ != NULL)
            CombineRgn(desktopRegion_, desktopRegion_, r, RGN_OR);
        DeleteObject(r);
    }
}

// adapterIndex, deviceType and displayFormat must be set first. A format has to exist as a depth
// surface and also match the display format; when none does, depthFormat is left as it was.
bool AllDevices_::ChooseDepthFormat(AdapterStruct_TYP* a) {
    if (a == nullptr || direct3D_ == nullptr)
        return false;
    const D3DDEVTYPE type = static_cast<D3DDEVTYPE>(a->deviceType);
    const D3DFORMAT display = static_cast<D3DFORMAT>(a->displayFormat);
    for (D3DFORMAT f : kDepthFormats) {
        if (SUCCEEDED(direct3D_->CheckDeviceFormat(a->adapterIndex, type, display, D3DUSAGE_DEPTHSTENCIL,
                                                   D3DRTYPE_SURFACE, f)) &&
            SUCCEEDED(direct3D_->CheckDepthStencilMatch(a->adapterIndex, type, display, display, f))) {
            a->depthFormat = f;
            return true;
        }
    }
    return false;
}

void AllDevices_::Broadcast() {
    if (hooks_.broadcastSuspend != nullptr)
        hooks_.broadcastSuspend(hooks_.user);
    else
        BroadcastSuspendGraphics();
}

HRESULT AllDevices_::Create(const AdapterStruct_TYP& rec, uint32_t flags, D3DPRESENT_PARAMETERS* pp,
                            IDirect3DDevice9** device) {
    *device = nullptr;
    // The arguments can live on this stack because RequestCreate returns only after the worker is
    // done with them.
    DeviceCreateArgsStruct_TYP args{};
    args.direct3D = direct3D_;
    args.adapter = rec.adapterIndex;
    args.deviceType = rec.deviceType;
    args.focusWindow = pp->hDeviceWindow;
    args.behaviorFlags = flags;
    args.presentParams = pp;
    args.device = device;
    HRESULT hr = deviceList_.RequestCreate(&args);
    // Makes the result and the pointer agree: success comes with an interface, failure with null,
    // so createAt can reuse the same pointer on the next attempt.
    if (SUCCEEDED(hr) && *device == nullptr)
        hr = E_FAIL;
    if (FAILED(hr) && *device != nullptr) {
        (*device)->Release();
        *device = nullptr;
    }
    return hr;
}

bool AllDevices_::MakeDevice(AdapterStruct_TYP& rec, const EngineSettingsStruct_TYP& settings,
                             uint32_t& multisample, bool secondDevice, bool isMain) {
    const bool softwareVp = SoftwareVertexProcessing(rec.caps);
    uint32_t flags = softwareVp ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_MIXED_VERTEXPROCESSING;
    if (settings.keepFpuPrecision)
        flags |= D3DCREATE_FPU_PRESERVE;
    flags |= D3DCREATE_MULTITHREADED;

    D3DADAPTER_IDENTIFIER9 id;
    std::memset(&id, 0, sizeof id);
    if (SUCCEEDED(direct3D_->GetAdapterIdentifier(rec.adapterIndex, 0, &id)) &&
        id.VendorId == kNvidiaVendorId)
        vendorFlag_ = 1;

    // The device window is the worker's hidden window: a reset on the desktop window fails on some systems.
    HWND window = deviceList_.DeviceWindow() != NULL ? deviceList_.DeviceWindow() : GetDesktopWindow();
    D3DPRESENT_PARAMETERS pp;
    std::memset(&pp, 0, sizeof pp);
    pp.BackBufferFormat = static_cast<D3DFORMAT>(rec.displayFormat);
    pp.BackBufferCount = 1;
    auto setMultisample = [&](uint32_t n) {
        pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(n);
        pp.MultiSampleQuality = 0;
        // Read-back locks the back buffer, which is possible only without multisampling.
        pp.Flags = n == 0 ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    };
    setMultisample(multisample);
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = static_cast<D3DFORMAT>(rec.depthFormat);
    pp.FullScreen_RefreshRateInHz = 0;
    pp.Windowed = secondDevice ? FALSE : TRUE;
    pp.PresentationInterval = secondDevice ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_DEFAULT;

    const uint32_t displayWidth = rec.width;
    const uint32_t displayHeight = rec.height;
    IDirect3DDevice9* device = nullptr;
    auto createAt = [&](uint32_t w, uint32_t h) {
        pp.BackBufferWidth = w;
        pp.BackBufferHeight = h;
        return SUCCEEDED(Create(rec, flags, &pp, &device));
    };

    // The device is made with a 1 x 1 back buffer, and the present parameters passed to Device_
    // then carry size 0. rec keeps the display size, so the area and mainWidth_ do not shrink to
    // 1.
    if (settings.onePixelBackBuffers) {
        if (!createAt(1, 1))
            return false;
        pp.BackBufferWidth = 0;
        pp.BackBufferHeight = 0;
    } else if (!createAt(rec.width, rec.height)) {
        Broadcast();
        bool made = createAt(rec.width, rec.height);
        // Runs once at most, since it sets the count to 0. The count is the caller's variable, so
        // later devices start without multisampling too.
        while (!made && multisample != 0) {
            multisample = 0;
            // Goes through the lambda because the back buffer flag must change with the type;
            // setting the type alone would leave the buffer unlockable.
            setMultisample(0);
            Broadcast();
            made = createAt(rec.width, rec.height);
        }
        // rec is rewritten with each size tried while its top left corner stays: left 1920 with
        // width 800 would give right 2720.
        for (size_t i = 0; !made && i < sizeof kFallbackSizes / sizeof kFallbackSizes[0]; ++i) {
            rec.width = kFallbackSizes[i].width;
            rec.height = kFallbackSizes[i].height;
            rec.right = rec.left + static_cast<int32_t>(rec.width);
            rec.bottom = rec.top + static_cast<int32_t>(rec.height);
            made = createAt(rec.width, rec.height);
        }
        if (!made) {
            if (!createAt(1, 1))
                return false;
            pp.BackBufferWidth = 0;
            pp.BackBufferHeight = 0;
        }
    }

    // The area is in the back buffer's own coordinates, whichever monitor the adapter drives.
    RECT area = {0, 0, static_cast<LONG>(rec.width), static_cast<LONG>(rec.height)};
    Device_* d = new (std::nothrow)
        Device_(device, rec.deviceType, pp, displayWidth, displayHeight, rec.adapterIndex, multisample, area);
    if (d == nullptr) {
        device->Release();
        return false;
    }
    deviceList_.Append(d);
    d->PlaceFirstBuffer();
    if (isMain) {
        mainDevice_ = d;
        mainWidth_ = static_cast<int32_t>(rec.width);
        mainHeight_ = static_cast<int32_t>(rec.height);
        maxSimultaneousTextures_ = rec.caps.MaxSimultaneousTextures;
        lightLimit_ = softwareVp ? -1 : static_cast<int32_t>(rec.caps.MaxActiveLights);
    }
    return true;
}

void AllDevices_::Build(const EngineSettingsStruct_TYP& settings) {
    // code_ is set ahead of each stage, so an early return leaves the failing stage behind: -1 for
    // loading Direct3D, -2 for everything after it.
    code_ = -1;
    if (!LoadDirect3D())
        return;
    code_ = -2;

    UINT count = direct3D_->GetAdapterCount();
    if (count == 0)
        return;
    if (count > kMaxAdapters)
        count = kMaxAdapters;

    SurveyMonitors();

    std::vector<AdapterStruct_TYP> records;
    records.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        AdapterStruct_TYP rec;
        std::memset(&rec, 0, sizeof rec);
        rec.adapterIndex = i;
        D3DDISPLAYMODE mode{};
        // An adapter that fails is left out, so positions in records can differ from adapter
        // numbers: if adapter 1 of three fails, records[1] has adapterIndex 2.
        if (FAILED(direct3D_->GetAdapterDisplayMode(i, &mode)))
            continue;
        rec.width = mode.Width;
        rec.height = mode.Height;
        rec.displayFormat = mode.Format;
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        HMONITOR monitor = direct3D_->GetAdapterMonitor(i);
        if (monitor != NULL && GetMonitorInfoA(monitor, &mi)) {
            rec.left = mi.rcMonitor.left;
            rec.top = mi.rcMonitor.top;
            rec.right = mi.rcMonitor.right;
            rec.bottom = mi.rcMonitor.bottom;
        } else {
            rec.right = static_cast<int32_t>(mode.Width);
            rec.bottom = static_cast<int32_t>(mode.Height);
        }
        bool taken = false;
        for (D3DDEVTYPE type : kDeviceTypes) {
            if (FAILED(direct3D_->CheckDeviceType(i, type, mode.Format, mode.Format, TRUE)))
                continue;
            rec.deviceType = type;
            if (FAILED(direct3D_->GetDeviceCaps(i, type, &rec.caps)))
                continue;
            if (ChooseDepthFormat(&rec)) {
                taken = true;
                break;
            }
        }
        if (!taken)
            continue;
        if (rec.caps.MaxTextureWidth > maxTextureWidth_)
            maxTextureWidth_ = rec.caps.MaxTextureWidth;
        if (rec.caps.MaxTextureHeight > maxTextureHeight_)
            maxTextureHeight_ = rec.caps.MaxTextureHeight;
        if (rec.caps.MaxTextureBlendStages > maxTextureBlendStages_)
            maxTextureBlendStages_ = rec.caps.MaxTextureBlendStages;
        records.push_back(rec);
    }
    if (records.empty())
        return;

    size_t main = 0;
    for (size_t k = 1; k < records.size(); ++k)
        if (ReplacesMain(records[k], records[main]))
            main = k;

    uint32_t n = settings.multisampleType > kMaxMultisample ? kMaxMultisample : settings.multisampleType;
    // n carries over from one adapter to the next and only falls. The step from 2 goes to 0
    // because 1 is D3DMULTISAMPLE_NONMASKABLE, not a sample count: a request for 4 that keeps
    // failing tries 4, 3 and 2, then settles for none.
    for (const AdapterStruct_TYP& rec : records) {
        while (n != 0) {
            if (SUCCEEDED(direct3D_->CheckDeviceMultiSampleType(
                    rec.adapterIndex, D3DDEVTYPE_HAL, static_cast<D3DFORMAT>(rec.displayFormat), TRUE,
                    static_cast<D3DMULTISAMPLE_TYPE>(n), NULL)))
                break;
            n = n == 2 ? 0 : n - 1;
        }
    }

    // One failed device ends the build with code_ at -2; the devices made before it stay in the
    // list until the destructor.
    for (size_t k = 0; k < records.size(); ++k)
        if (!MakeDevice(records[k], settings, n, false, k == main))
            return;
    if (settings.secondDevicePerAdapter) {
        if (!MakeDevice(records[0], settings, n, true, false))
            return;
        secondDeviceCount_ = 1;
    }
    code_ = 0;
    ok_ = 1;
}

} // namespace ZTX
