#pragma once
// Engine start and stop; the engine-wide lock comes with it.

#include <windows.h>

#include <cstdint>

#include "engine/context/all_globals.h"
#include "engine/core/engine_lock.h"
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

} // namespace ZTX
