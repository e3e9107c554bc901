/*
 * Gives tests a Direct3D 9 device on a window of its own, and helpers to paint and check pixels.
 * Device makes the window first, then obtains the Direct3D object, then creates the device; a
 * failing step leaves the device null and its reason as text, so a test can skip instead of crash.
 * FillRect and ReadPixel work on whatever render target 0 is bound at the call, and report failure
 * through their return values. ColorMatch then absorbs small rounding differences between the
 * colour drawn and the one read.
 */
#include "tests/support/wine_kit/wine_kit.h"

#include <cstdio>
#include <cstdlib>

namespace wine_kit {

namespace {

const char kWindowClass[] = "vi_wine_kit_window";

void RegisterWindowClass() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc); // a second registration fails harmlessly
}

std::string Failed(const char* step, HRESULT hr) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (0x%08lx)", step, static_cast<unsigned long>(hr));
    return text;
}

// Nulling the pointer makes a second call harmless, and null is accepted, so cleanup needs no
// record of how far setup came.
template <class T> void Release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

Window::Window(int width, int height, bool visible) {
    RegisterWindowClass();
    const DWORD style = WS_POPUP | (visible ? WS_VISIBLE : 0);
    RECT r = {0, 0, width, height};
    // Grows the rectangle from client size to window size for this style. Its left and top may
    // become negative, which is why the size below is taken as differences.
    AdjustWindowRect(&r, style, FALSE);
    window_ = CreateWindowExA(0, kWindowClass, "wine kit", style, 0, 0, r.right - r.left, r.bottom - r.top,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

Window::~Window() {
    if (window_)
        DestroyWindow(window_);
}

Device::Device(UINT width, UINT height, IDirect3D9* d3d)
    : width_(width), height_(height), window_(width, height) {
    if (!window_.get()) {
        reason_ = "CreateWindowEx failed";
        return;
    }
    if (d3d) {
        d3d_ = d3d;
        // The destructor releases d3d_ in both cases, so a borrowed object needs a reference of
        // its own; without it the caller's count would end one too low.
        d3d_->AddRef();
    } else {
        module_ = LoadLibraryA("d3d9.dll");
        using CreateFn = IDirect3D9*(WINAPI*)(UINT);
        auto create = module_ ? reinterpret_cast<CreateFn>(
                                    reinterpret_cast<void*>(GetProcAddress(module_, "Direct3DCreate9")))
                              : nullptr;
        d3d_ = create ? create(D3D_SDK_VERSION) : nullptr;
        if (!d3d_) {
            reason_ = module_ ? "Direct3DCreate9 failed" : "d3d9.dll did not load";
            return;
        }
    }
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.hDeviceWindow = window_.get();
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // FPU_PRESERVE keeps Direct3D from switching the calling thread's x87 unit to single
    // precision, which would change the results of double arithmetic in the test.
    const DWORD flags =
        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
    HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_.get(), flags, &pp, &device_);
    if (FAILED(hr)) {
        device_ = nullptr;
        reason_ = Failed("CreateDevice", hr);
    }
}

Device::~Device() {
    // The order matters: the device goes before the object that made it, and both before the
    // library holding their code. The window is a member, so it is destroyed after this body, when
    // no device uses it.
    Release(device_);
    Release(d3d_);
    if (module_)
        FreeLibrary(module_);
}

D3DCAPS9 Device::Caps() const {
    D3DCAPS9 caps{};
    if (device_)
        device_->GetDeviceCaps(&caps);
    return caps;
}

// The states set here are not restored, so a caller that draws afterwards must set its own. It
// must be called outside a scene, since a nested BeginScene fails and nothing is drawn.
HRESULT FillRect(IDirect3DDevice9* device, int x0, int y0, int x1, int y1, D3DCOLOR color) {
    if (!device)
        return E_INVALIDARG;
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR color;
    };
    // Pixel centres lie at integer coordinates: the half-pixel shift makes the quad cover exactly its pixels.
    const float l = float(x0) - 0.5f, t = float(y0) - 0.5f, r = float(x1) - 0.5f, b = float(y1) - 0.5f;
    // Corners run in strip order, so 4 vertices make 2 triangles. For x0 = 0 and x1 = 64 the edges
    // are -0.5 and 63.5, which cover the centres 0 to 63.
    const Vertex quad[4] = {{l, t, 0.5f, 1.0f, color},
                            {r, t, 0.5f, 1.0f, color},
                            {l, b, 0.5f, 1.0f, color},
                            {r, b, 0.5f, 1.0f, color}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetTexture(0, nullptr);
    // Stage 0 passes the vertex colour and alpha through unchanged, and stage 1 ends the cascade.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetPixelShader(nullptr);
    device->SetVertexShader(nullptr);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    HRESULT hr = device->BeginScene();
    if (FAILED(hr))
        return hr;
    hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    // The scene is closed even when the draw failed, or the next BeginScene would fail too; the
    // draw's error takes precedence.
    const HRESULT end = device->EndScene();
    return FAILED(hr) ? hr : end;
}

D3DCOLOR ReadPixel(IDirect3DDevice9* device, UINT x, UINT y) {
    if (!device)
        return kNoPixel;
    IDirect3DSurface9 *target = nullptr, *copy = nullptr;
    D3DCOLOR pixel = kNoPixel;
    D3DSURFACE_DESC desc{};
    // Each test relies on those before it: desc must be filled before format and bounds are
    // checked, and the copy needs the target's size and format for GetRenderTargetData to accept
    // it.
    if (SUCCEEDED(device->GetRenderTarget(0, &target)) && SUCCEEDED(target->GetDesc(&desc)) &&
        (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) && x < desc.Width &&
        y < desc.Height &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                      &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(target, copy))) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // Pitch is in bytes and can exceed width * 4, so rows are stepped by it. With a pitch
            // of 512, pixel (32, 64) is element 64 * 128 + 32 = 8224.
            pixel = static_cast<const D3DCOLOR*>(locked.pBits)[size_t(y) * (locked.Pitch / 4) + x];
            // The top byte of an X8 pixel is undefined; setting it lets the result compare equal
            // to an opaque colour.
            if (desc.Format == D3DFMT_X8R8G8B8)
                pixel |= 0xFF000000u;
            copy->UnlockRect();
        }
    }
    Release(copy);
    Release(target);
    return pixel;
}

bool ColorMatch(D3DCOLOR a, D3DCOLOR b, int maxDiff) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Subtracting as signed ints keeps 0x10 - 0x20 at -16; in unsigned arithmetic it would
        // wrap to a huge value.
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (std::abs(d) > maxDiff)
            return false;
    }
    return true;
}

} // namespace wine_kit
