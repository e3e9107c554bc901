// The request hand-over to the device-reset thread and the work of every request type, on fake devices.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/context/engine.h"
#include "engine/render/device/device.h"
#include "engine/render/device/device_list.h"
#include "tests/engine/render/device/fake_direct3d.h"

using namespace ZTX;

namespace {

D3DPRESENT_PARAMETERS Params(UINT w, UINT h) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

// A list with fake devices of a 1600 x 1200 display; the devices are deleted before the list.
struct Fixture {
    explicit Fixture(int count) {
        for (int i = 0; i < count; ++i) {
            fakes.push_back(std::make_unique<fake::FakeDevice>());
            RECT area = {0, 0, 1600, 1200};
            list.Append(
                new Device_(fakes.back().get(), D3DDEVTYPE_HAL, Params(1600, 1200), 1600, 1200, i, 0, area));
        }
    }
    ~Fixture() {
        for (Device_* d : list)
            delete d;
        list.Clear();
    }
    std::vector<std::unique_ptr<fake::FakeDevice>> fakes;
    DeviceList_ list;
};

HWND MakeWindow(int clientW, int clientH) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "DeviceListTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 40, 30, clientW, clientH, NULL, NULL,
                           wc.hInstance, NULL);
}

// Runs fn on another thread; false when it does not finish in time (a deadlock).
bool FinishesWithin(DWORD ms, std::function<void()> fn) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    for (DWORD waited = 0; !done && waited < ms; waited += 10)
        Sleep(10);
    if (!done) {
        t.detach();
        return false;
    }
    t.join();
    return true;
}

TEST(DeviceList, WorkerStartsReadyWithItsOwnHiddenDeviceWindowAndEndsWithTheList) {
    HANDLE thread = NULL;
    HWND window = NULL;
    {
        DeviceList_ list;
        ASSERT_TRUE(list.WorkerAlive());
        EXPECT_NE(list.ThreadId(), GetCurrentThreadId());
        window = list.DeviceWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), list.ThreadId());
        EXPECT_FALSE(IsWindowVisible(window));
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), list.ThreadHandle(), GetCurrentProcess(), &thread, 0,
                                    FALSE, DUPLICATE_SAME_ACCESS));
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    }
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(IsWindow(window));
    CloseHandle(thread);
}

TEST(DeviceList, ResetRunsOnTheWorkerWithTheDevicesParametersAndReturnsItsResult) {
    for (HRESULT injected : {D3D_OK, D3DERR_DEVICELOST, D3DERR_INVALIDCALL}) {
        Fixture f(1);
        f.fakes[0]->resetPolicy = [&](const D3DPRESENT_PARAMETERS&) { return injected; };
        EXPECT_EQ(f.list.RequestReset(f.list.At(0)), injected);
        ASSERT_EQ(f.fakes[0]->resets.size(), 1u);
        EXPECT_EQ(f.fakes[0]->resets[0].threadId, f.list.ThreadId());
        EXPECT_EQ(f.fakes[0]->resets[0].pp.BackBufferWidth, 1600u);
        EXPECT_EQ(f.fakes[0]->resets[0].pp.AutoDepthStencilFormat, D3DFMT_D24S8);
    }
}

TEST(DeviceList, ResizeFollowsTheWindowAndFallsBackToSmallerSizes) {
    HWND window = MakeWindow(300, 200);
    ASSERT_NE(window, nullptr);
    HWND empty = MakeWindow(0, 0);
    struct Case {
        const char* name;
        HWND window;
        UINT acceptWidth; // Reset succeeds only at this width (0: always fails)
        std::vector<UINT> triedWidths;
        HRESULT result;
        LONG areaRight, areaBottom;
    } cases[] = {
        {"window size", window, 300, {300}, S_OK, 300, 200},
        {"no window: display size", NULL, 1600, {1600}, S_OK, 1600, 1200},
        {"empty client area: display size", empty, 1600, {1600}, S_OK, 1600, 1200},
        {"fallback to 800 x 600", window, 800, {300, 1280, 1024, 800}, S_OK, 800, 600},
        {"every size fails", window, 0, {300, 1280, 1024, 800, 640}, E_FAIL, 1600, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(1);
        f.fakes[0]->resetPolicy = [&](const D3DPRESENT_PARAMETERS& pp) {
            return pp.BackBufferWidth == c.acceptWidth ? D3D_OK : D3DERR_INVALIDCALL;
        };
        EXPECT_EQ(f.list.RequestResize(f.list.At(0), c.window), c.result);
        std::vector<UINT> tried;
        for (const fake::ResetCall& r : f.fakes[0]->resets)
            tried.push_back(r.pp.BackBufferWidth);
        EXPECT_EQ(tried, c.triedWidths);
        const Device_* d = f.list.At(0);
        EXPECT_EQ(d->BackBufferArea().left, 0);
        EXPECT_EQ(d->BackBufferArea().right, c.areaRight);
        EXPECT_EQ(d->BackBufferArea().bottom, c.areaBottom);
        // A failed resize keeps the last parameters.
        EXPECT_EQ(d->PresentParams().BackBufferWidth, static_cast<UINT>(c.areaRight));
        EXPECT_EQ(d->PresentParams().BackBufferHeight, static_cast<UINT>(c.areaBottom));
    }
    DestroyWindow(window);
    DestroyWindow(empty);
}

TEST(DeviceList, ActOnAllDevicesResizesEachOrResetsToZeroSize) {
    {
        Fixture f(2);
        f.fakes[0]->resetPolicy = [](const D3DPRESENT_PARAMETERS&) { return D3DERR_INVALIDCALL; };
        DeviceRequest_TYP r{};
        r.type = kRequestActOnAll;
        r.flag = 0;
        EXPECT_EQ(f.list.HandOver(&r), E_FAIL);
        EXPECT_TRUE(f.fakes[1]->resets.empty()); // stops at the first failure
    }
    {
        Fixture f(2);
        DeviceRequest_TYP r{};
        r.type = kRequestActOnAll;
        r.flag = 1;
        EXPECT_EQ(f.list.HandOver(&r), S_OK);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(f.list.At(i)->NeedsResize());
            EXPECT_EQ(f.fakes[i]->cooperativeCalls, 1);
            ASSERT_EQ(f.fakes[i]->resets.size(), 1u);
            EXPECT_EQ(f.fakes[i]->resets[0].pp.BackBufferWidth, 0u);
            EXPECT_EQ(f.list.At(i)->PresentParams().BackBufferWidth, 1600u); // a copy was reset
        }
    }
}

TEST(DeviceList, ReleaseAllReleasesEveryInterfaceAndLaterResetsFail) {
    Fixture f(2);
    EXPECT_EQ(f.list.RequestReleaseAll(), S_OK);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.fakes[i]->refs, 0);
        EXPECT_EQ(f.list.At(i)->D3DDevice(), nullptr);
    }
    EXPECT_EQ(f.list.RequestReset(f.list.At(0)), E_FAIL);
    EXPECT_EQ(f.list.RequestResize(f.list.At(0), NULL), E_FAIL);
    EXPECT_EQ(f.list.RequestReset(nullptr), E_FAIL);
}

TEST(DeviceList, UnknownRequestTypeReturnsWhatItWasHandedAndDoesNothing) {
    Fixture f(1);
    for (int32_t handed : {0, 123}) {
        DeviceRequest_TYP r{};
        r.device = f.list.At(0);
        r.type = 7;
        r.result = handed;
        EXPECT_EQ(f.list.HandOver(&r), handed);
    }
    EXPECT_TRUE(f.fakes[0]->resets.empty());
    EXPECT_EQ(f.fakes[0]->refs, 1);
    EXPECT_TRUE(f.list.WorkerAlive());
}

TEST(DeviceList, OneRequestAtATimeFromManyThreadsHoldingARecursiveLockOrNot) {
    Fixture f(1);
    std::atomic<int> inFlight{0}, maxInFlight{0}, wrongThread{0};
    f.fakes[0]->onReset = [&] {
        int now = ++inFlight;
        if (now > maxInFlight)
            maxInFlight = now;
        if (GetCurrentThreadId() != f.list.ThreadId())
            ++wrongThread;
        --inFlight;
    };
    CRITICAL_SECTION engineLock;
    InitializeCriticalSection(&engineLock);
    ASSERT_TRUE(FinishesWithin(20000, [&] {
        std::thread holder([&] {
            EnterCriticalSection(&engineLock);
            EnterCriticalSection(&engineLock); // held twice, as during an impostor in a frame
            for (int i = 0; i < 200; ++i)
                f.list.RequestReset(f.list.At(0));
            LeaveCriticalSection(&engineLock);
            LeaveCriticalSection(&engineLock);
        });
        std::thread plain([&] {
            for (int i = 0; i < 200; ++i)
                f.list.RequestResize(f.list.At(0), NULL);
        });
        holder.join();
        plain.join();
    }));
    EXPECT_EQ(f.fakes[0]->resets.size(), 400u);
    EXPECT_EQ(maxInFlight, 1);
    EXPECT_EQ(wrongThread, 0);
    DeleteCriticalSection(&engineLock);
}

TEST(DeviceList, TheEngineLockHeldByACallerNeverBlocksOtherHandOvers) {
    // B holds the engine lock while A hands a request over, then hands one over itself. Were the engine lock
    // taken inside a hand-over (under the list's lock) or on the worker, this would never finish.
    ZXStart(nullptr); // started or not, the context carries the engine lock
    ASSERT_NE(EngineLock(), nullptr);
    Fixture f(1);
    HANDLE bLocked = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE inReset = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE gate = CreateEventA(NULL, TRUE, FALSE, NULL);
    f.fakes[0]->onReset = [&] {
        SetEvent(inReset);
        WaitForSingleObject(gate, 5000);
    };
    HRESULT resultA = E_PENDING, resultB = E_PENDING;
    ASSERT_TRUE(FinishesWithin(20000, [&] {
        std::thread b([&] {
            EngineLockGuard outer;
            EngineLockGuard inner; // entered twice, as during a frame that makes an impostor
            SetEvent(bLocked);
            WaitForSingleObject(inReset, 2000); // A's request is on the worker (unless A is stuck)
            resultB = f.list.RequestReset(f.list.At(0));
        });
        std::thread a([&] {
            WaitForSingleObject(bLocked, INFINITE);
            resultA = f.list.RequestReset(f.list.At(0));
        });
        WaitForSingleObject(inReset, 2000);
        Sleep(100); // let B block on the list
        SetEvent(gate);
        a.join();
        b.join();
    }));
    EXPECT_EQ(resultA, S_OK);
    EXPECT_EQ(resultB, S_OK);
    CloseHandle(bLocked);
    CloseHandle(inReset);
    CloseHandle(gate);
    EXPECT_EQ(ZXStop(), 0);
}

// Set in the process that runs a case of its own (RunInOwnProcess).
const char kOwnProcessVariable[] = "VI_DEVICE_LIST_OWN_PROCESS";

bool InOwnProcess() {
    return GetEnvironmentVariableA(kOwnProcessVariable, nullptr, 0) > 0;
}

// Runs one test of this executable in a process of its own and returns its exit code (STILL_ACTIVE when it
// did not end in time). A case that kills a thread runs there: whatever the killed thread held (a lock of the
// window system, its display connection) then never reaches this process's later tests or its exit.
DWORD RunInOwnProcess(const char* testName, DWORD timeoutMs = 60000) {
    char exe[MAX_PATH] = {};
    if (GetModuleFileNameA(NULL, exe, MAX_PATH) == 0)
        return STILL_ACTIVE;
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=" + testName;
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    SetEnvironmentVariableA(kOwnProcessVariable, "1");
    BOOL started = CreateProcessA(exe, cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
    SetEnvironmentVariableA(kOwnProcessVariable, NULL);
    if (!started)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The worker is killed while it carries a request out, waiting inside the device call where it holds nothing
// of the process's; the request waiting for it and every later one fail at once.
TEST(DeviceList, ALostWorkerFailsRequestsInsteadOfHanging) {
    if (!InOwnProcess()) {
        EXPECT_EQ(RunInOwnProcess("DeviceList.ALostWorkerFailsRequestsInsteadOfHanging"), 0u);
        return;
    }
    Fixture f(1);
    HANDLE thread = NULL;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), f.list.ThreadHandle(), GetCurrentProcess(), &thread,
                                THREAD_ALL_ACCESS, FALSE, 0));
    HANDLE inReset = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE never = CreateEventA(NULL, TRUE, FALSE, NULL);
    f.fakes[0]->onReset = [&] {
        SetEvent(inReset);
        WaitForSingleObject(never, INFINITE);
    };
    std::thread killer([&] {
        if (WaitForSingleObject(inReset, 10000) == WAIT_OBJECT_0)
            TerminateThread(thread, 9);
    });
    HRESULT inFlight = S_OK;
    EXPECT_TRUE(FinishesWithin(20000, [&] { inFlight = f.list.RequestReset(f.list.At(0)); }));
    killer.join();
    EXPECT_EQ(inFlight, E_FAIL);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 9u);
    CloseHandle(thread);
    EXPECT_FALSE(f.list.WorkerAlive());

    HRESULT later = S_OK;
    EXPECT_TRUE(FinishesWithin(5000, [&] { later = f.list.RequestReset(f.list.At(0)); }));
    EXPECT_EQ(later, E_FAIL);
    EXPECT_EQ(f.fakes[0]->resets.size(), 1u); // only the request that was on the worker reached the device
    CloseHandle(inReset);
    CloseHandle(never);
}

} // namespace
