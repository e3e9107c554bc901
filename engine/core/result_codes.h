#pragma once
// HRESULT-style results of the engine's flat calls, usable without Windows headers.

#include <cstdint>

namespace ZTX {

constexpr int32_t kOk = 0;
constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);        // E_FAIL
constexpr int32_t kEInvalidArg = static_cast<int32_t>(0x80070057u);  // E_INVALIDARG
constexpr int32_t kEOutOfMemory = static_cast<int32_t>(0x8007000Eu); // E_OUTOFMEMORY

} // namespace ZTX
