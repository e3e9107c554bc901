// Critical sections with a spin count, where the system offers one.

#include "engine/core/engine_lock.h"

namespace ZTX {

namespace {
// Initializes critical sections through a Kernel32 function looked up by name on the first call,
// so the program does not need that export in order to load. The result is kept for later calls.
typedef BOOL(WINAPI* InitWithSpinCountFn)(LPCRITICAL_SECTION, DWORD);
InitWithSpinCountFn g_initWithSpinCount = nullptr;
bool g_lookedUp = false;
bool g_missing = false;
} // namespace

void InitCriticalSectionWithSpinCount(CRITICAL_SECTION* section) {
    if (!g_lookedUp) {
        g_lookedUp = true;
        HMODULE kernel = GetModuleHandleA("Kernel32.dll");
        if (kernel)
            g_initWithSpinCount = reinterpret_cast<InitWithSpinCountFn>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "InitializeCriticalSectionAndSpinCount")));
        // Null here covers both a missing module and a missing function.
        g_missing = g_initWithSpinCount == nullptr;
    }
    if (!g_missing)
        g_initWithSpinCount(section, 4000);
    else
        InitializeCriticalSection(section);
}

} // namespace ZTX
