#pragma once
// Engine start and stop, and the engine-wide lock.

#include <windows.h>

#include <cstdint>

#include "engine/core/all_globals.h"
#include "engine/core/engine_settings.h"

namespace ZTX {

// ZXStartEx(settings, no shared context). The viewer calls it with null.
int32_t ZXStart(const EngineSettingsStruct_TYP* settings);
// Starts the engine or counts one more start. 0 when the current context is started, else the device
// manager's code (-1 no Direct3D runtime, -2 no usable device); E_FAIL for a shared context without the
// magic word. After a failed start the caller still calls ZXStop.
int32_t ZXStartEx(const EngineSettingsStruct_TYP* settings, AllGlobals_* shared);
// Counts one stop; the last destroys the context. E_FAIL without a current context.
int32_t ZXStop();
bool IsEngineContext(const AllGlobals_* context);
// InitializeCriticalSectionAndSpinCount with 4000 when Kernel32 has it, else InitializeCriticalSection.
void InitCriticalSectionWithSpinCount(CRITICAL_SECTION* section);

// The current context's engine lock, or null without a context. It may be entered again by its holder.
// Lock order: the engine lock may be held when the device list's lock is taken, never the reverse.
CRITICAL_SECTION* EngineLock();

// Holds the current context's engine lock for a scope (nothing without a context).
class EngineLockGuard {
  public:
    EngineLockGuard() : section_(EngineLock()) {
        if (section_)
            EnterCriticalSection(section_);
    }
    ~EngineLockGuard() {
        if (section_)
            LeaveCriticalSection(section_);
    }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

  private:
    CRITICAL_SECTION* section_;
};

} // namespace ZTX
