/*
 * Funnels device creation, reset, resize and release onto one worker thread. A caller fills a
 * request and hands it over: its address goes into a single slot under a critical section, one
 * event wakes the worker, and the caller blocks until a second event or the end of the thread. The
 * worker leaves the outcome in the request itself. Between requests the same thread pumps messages
 * for a window it owns. Construction waits for the worker's first signal, and destruction sends an
 * end request and joins the thread.
 */
#include "engine/render/device/device_list.h"

#include "engine/core/engine_lock.h"
#include "engine/render/device/device.h"

namespace ZTX {

namespace {

const char kDeviceWindowClass[] = "ZXDeviceWindow";

UINT __cdecl ResetThreadProc(LPVOID param) {
    // The thread object itself is the parameter.
    return static_cast<UINT>(static_cast<CD3DResetThread*>(param)->Run());
}

} // namespace

// ---- worker thread

CD3DResetThread::CD3DResetThread(DeviceList_* owner) : CWinThread(&ResetThreadProc, nullptr), owner_(owner) {
    m_pThreadParams = this;
    // The list waits on the thread handle and deletes this object after the join.
    m_bAutoDelete = FALSE;
}

CD3DResetThread::~CD3DResetThread() = default;

// Returns 0 after an end request and 1 when the wait itself fails. Each request taken is answered
// by exactly one signal of the done event, which the caller in HandOver is waiting for.
int CD3DResetThread::Run() {
    DeviceList_& list = *owner_;
    list.CreateDeviceWindow();
    SetEvent(list.doneEvent_); // ready
    for (;;) {
        // Waits for a request and keeps the device window answering its messages meanwhile.
        DWORD w = MsgWaitForMultipleObjects(1, &list.requestEvent_, FALSE, INFINITE, QS_ALLINPUT);
        // With one handle in the wait, WAIT_OBJECT_0 + 1 means that messages arrived. The queue is
        // emptied before the next wait, because messages already seen by a peek but left in the
        // queue would not wake it again.
        if (w == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        if (w != WAIT_OBJECT_0) {
            // A caller waiting now sees the thread end through its handle.
            list.DestroyDeviceWindow();
            return 1;
        }
        // Read without the lock: the caller holds the section and stays blocked until the done
        // event, so the slot cannot change meanwhile.
        DeviceRequest_TYP* request = list.current_;
        if (request != nullptr && request->type == kRequestEndThread) {
            // A window can be destroyed only by the thread that created it, so this happens here
            // and not in the list's destructor.
            list.DestroyDeviceWindow();
            SetEvent(list.doneEvent_);
            return 0;
        }
        if (request != nullptr)
            list.Execute(request);
        SetEvent(list.doneEvent_);
    }
}

// ---- list

DeviceList_::DeviceList_() {
    InitCriticalSectionWithSpinCount(&section_);
    // Both events reset themselves when a wait takes them and start unsignalled, so one signal
    // releases one wait.
    requestEvent_ = CreateEventA(NULL, FALSE, FALSE, NULL);
    doneEvent_ = CreateEventA(NULL, FALSE, FALSE, NULL);
    if (requestEvent_ == NULL || doneEvent_ == NULL)
        return;
    thread_ = new CD3DResetThread(this);
    if (!thread_->CreateThread(0, 0, NULL)) {
        delete thread_;
        thread_ = nullptr;
        return;
    }
    threadHandle_ = thread_->m_hThread;
    threadId_ = thread_->m_nThreadID;
    // Returns only when the thread waits for requests (or has ended).
    HANDLE handles[2] = {doneEvent_, threadHandle_};
    // This wait also takes the ready signal. Left standing, it would make the first HandOver
    // return before its request was carried out.
    WaitForMultipleObjects(2, handles, FALSE, INFINITE);
}

DeviceList_::~DeviceList_() {
    if (thread_ != nullptr) {
        DeviceRequest_TYP end{};
        end.type = kRequestEndThread;
        // If the worker has already ended, this returns E_FAIL at once and the join below does not
        // block.
        HandOver(&end);
        WaitForSingleObject(threadHandle_, INFINITE);
        delete thread_; // closes the thread handle
        thread_ = nullptr;
        threadHandle_ = NULL;
    }
    if (requestEvent_ != NULL)
        CloseHandle(requestEvent_);
    if (doneEvent_ != NULL)
        CloseHandle(doneEvent_);
    DeleteCriticalSection(&section_);
    devices_.clear();
    devices_.shrink_to_fit();
}

bool DeviceList_::WorkerAlive() const {
    // A thread handle becomes signalled when the thread ends, so a zero-length wait that times out
    // means it is still running.
    return threadHandle_ != NULL && WaitForSingleObject(threadHandle_, 0) == WAIT_TIMEOUT;
}

// Callers are served one at a time and block until their request is done, which is why the request
// may live on their stack. It must not be called on the worker thread, which would then wait for a
// signal that only it can give.
HRESULT DeviceList_::HandOver(DeviceRequest_TYP* request) {
    if (request == nullptr)
        return E_INVALIDARG;
    EnterCriticalSection(&section_);
    if (!WorkerAlive()) {
        LeaveCriticalSection(&section_);
        return E_FAIL;
    }
    // The slot is filled before the event is set, so the woken worker finds the request.
    current_ = request;
    SetEvent(requestEvent_);
    HANDLE handles[2] = {doneEvent_, threadHandle_};
    DWORD w = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    current_ = nullptr;
    // The done event comes first in the array, so it wins if the thread has also ended by then; a
    // finished request keeps its own result.
    if (w != WAIT_OBJECT_0) {
        // The worker ended without carrying the request out: drop the wake-up it did not take.
        ResetEvent(requestEvent_);
        request->result = E_FAIL;
    }
    LeaveCriticalSection(&section_);
    return request->result;
}

HRESULT DeviceList_::RequestReset(Device_* device) {
    DeviceRequest_TYP r{};
    r.device = device;
    r.type = kRequestReset;
    return HandOver(&r);
}

HRESULT DeviceList_::RequestResize(Device_* device, HWND window) {
    DeviceRequest_TYP r{};
    r.device = device;
    r.window = window;
    r.type = kRequestResize;
    return HandOver(&r);
}

HRESULT DeviceList_::RequestCreate(DeviceCreateArgsStruct_TYP* args) {
    DeviceRequest_TYP r{};
    r.createArgs = args;
    r.type = kRequestCreate;
    return HandOver(&r);
}

HRESULT DeviceList_::RequestReleaseAll() {
    DeviceRequest_TYP r{};
    r.type = kRequestReleaseAll;
    return HandOver(&r);
}

// ---- work on the worker thread

void DeviceList_::Execute(DeviceRequest_TYP* r) {
    // Direct3D 9 expects a device to be reset on the thread that created it, so creation and both
    // kinds of reset run here.
    switch (r->type) {
    case kRequestCreate: {
        DeviceCreateArgsStruct_TYP* a = r->createArgs;
        if (a == nullptr || a->direct3D == nullptr || a->device == nullptr) {
            r->result = E_INVALIDARG;
            break;
        }
        r->result = a->direct3D->CreateDevice(a->adapter, static_cast<D3DDEVTYPE>(a->deviceType),
                                              a->focusWindow, a->behaviorFlags, a->presentParams, a->device);
        break;
    }
    case kRequestActOnAll:
        r->result = ActOnAllDevices(r->window, r->flag);
        break;
    case kRequestReset:
        // Reset gets the stored parameters themselves, so any values it writes back are kept for
        // the next reset.
        if (r->device == nullptr || r->device->D3DDevice() == nullptr)
            r->result = E_FAIL;
        else
            r->result = r->device->D3DDevice()->Reset(&r->device->PresentParams());
        break;
    case kRequestResize:
        r->result = (r->device != nullptr && r->device->ResizeWithFallback(r->window)) ? S_OK : E_FAIL;
        break;
    case kRequestReleaseAll:
        r->result = ReleaseAllDeviceInterfaces();
        break;
    default:
        break; // unknown types leave the result as handed over
    }
}

HRESULT DeviceList_::ActOnAllDevices(HWND window, uint8_t flag) {
    if (flag == 0) {
        // Stops at the first device that fails; those before it keep their new size and those
        // after it are not touched.
        for (Device_* d : devices_)
            if (!d->ResizeWithFallback(window))
                return E_FAIL;
        return S_OK;
    }
    if (flag == 1) {
        for (Device_* d : devices_) {
            d->SetNeedsResize(true);
            IDirect3DDevice9* dev = d->D3DDevice();
            if (dev == nullptr)
                continue;
            dev->TestCooperativeLevel();
            // The zero size goes into a copy, so the stored parameters keep their last size. The
            // flag set above marks the device for sizing before it draws.
            D3DPRESENT_PARAMETERS pp = d->PresentParams();
            pp.BackBufferWidth = 0;
            pp.BackBufferHeight = 0;
            dev->Reset(&pp);
        }
    }
    return S_OK;
}

HRESULT DeviceList_::ReleaseAllDeviceInterfaces() {
    // The records stay in the list with a null interface, so a later reset or resize request for
    // one of them gives E_FAIL.
    for (Device_* d : devices_)
        d->ReleaseInterface();
    return S_OK;
}

bool DeviceList_::CreateDeviceWindow() {
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kDeviceWindowClass;
    RegisterClassA(&wc); // fails harmlessly when already registered
    // Sized like the primary display, so that a reset to 0 x 0 means the display size.
    deviceWindow_ = CreateWindowExA(WS_EX_TOOLWINDOW, kDeviceWindowClass, "", WS_POPUP, 0, 0,
                                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL,
                                    instance, NULL);
    return deviceWindow_ != NULL;
}

void DeviceList_::DestroyDeviceWindow() {
    if (deviceWindow_ != NULL)
        DestroyWindow(deviceWindow_);
    deviceWindow_ = NULL;
}

} // namespace ZTX
