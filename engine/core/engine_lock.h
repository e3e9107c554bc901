#pragma once
// The engine-wide lock of the current context, and critical sections with a spin count.

#include <windows.h>

namespace ZTX {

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
