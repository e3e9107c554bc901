#pragma once
// D3DX is bound on first use (delay-loaded). A missing library or function raises a structured exception
// at the first call; the guard turns that into a failed call instead of the end of the process.

#include <cstdint>

namespace vi::viewer {

inline constexpr uint32_t kDelayLoadModuleNotFound = 0xC06D007E;
inline constexpr uint32_t kDelayLoadProcNotFound = 0xC06D007F;

inline bool IsDelayLoadFailure(uint32_t exceptionCode) {
    return exceptionCode == kDelayLoadModuleNotFound || exceptionCode == kDelayLoadProcNotFound;
}

// EXCEPTION_EXECUTE_HANDLER (1) for a delay-load failure, else EXCEPTION_CONTINUE_SEARCH (0).
long DelayLoadExceptionFilter(uint32_t exceptionCode);

// Calls D3DXCreateMeshFVF with all arguments zero and ignores its result. E_FAIL (as an HRESULT bit
// pattern) when D3DX or the function could not be bound, else 0.
int32_t ProbeD3DX();

} // namespace vi::viewer
