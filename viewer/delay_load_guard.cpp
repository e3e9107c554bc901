#include "viewer/delay_load_guard.h"

#include <windows.h>

#include <d3dx9.h>
#include <delayimp.h>

namespace vi::viewer {

namespace {

// The guard of the current thread's guarded call.
thread_local bool t_guardActive = false;
thread_local bool t_guardTripped = false;

// Stands in for a function that could not be bound. The x64 convention has the caller clean up its
// arguments, so one stub serves every signature.
INT_PTR WINAPI UnboundFunction() {
    return static_cast<HRESULT>(E_FAIL);
}

// The delay-load helper raises its exception with a pointer to its DelayLoadInfo as the first argument;
// a handler that sets pfnCur and continues makes the helper return that function instead.
LONG CALLBACK DelayLoadVectoredHandler(EXCEPTION_POINTERS* info) {
    EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (!t_guardActive || DelayLoadExceptionFilter(record->ExceptionCode) != EXCEPTION_EXECUTE_HANDLER ||
        record->NumberParameters < 1 || !record->ExceptionInformation[0])
        return EXCEPTION_CONTINUE_SEARCH;
    auto* load = reinterpret_cast<DelayLoadInfo*>(record->ExceptionInformation[0]);
    load->pfnCur = reinterpret_cast<FARPROC>(&UnboundFunction);
    t_guardTripped = true;
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

long DelayLoadExceptionFilter(uint32_t exceptionCode) {
    return IsDelayLoadFailure(exceptionCode) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

int32_t ProbeD3DX() {
    PVOID handler = ::AddVectoredExceptionHandler(1, &DelayLoadVectoredHandler);
    if (!handler)
        return E_FAIL;
    t_guardActive = true;
    t_guardTripped = false;
    HRESULT hr = D3DXCreateMeshFVF(0, 0, 0, 0, nullptr, nullptr);
    (void)hr; // an invalid call by design: only the binding counts
    t_guardActive = false;
    ::RemoveVectoredExceptionHandler(handler);
    return t_guardTripped ? E_FAIL : 0;
}

} // namespace vi::viewer
