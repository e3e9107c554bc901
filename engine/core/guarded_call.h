#pragma once
// No exception leaves a flat engine call. The call's body runs inside GuardedCall: running out of memory
// gives outOfMemory (E_OUTOFMEMORY unless the call documents another answer), any other exception E_FAIL.
// What the body had registered is undone where it was registered (the loading protocol gives up the item of
// a build that threw), so the engine is as before the call.

#include <cstdint>
#include <new>
#include <utility>

#include "engine/core/result_codes.h"

namespace ZTX {

template <class Body> int32_t GuardedCall(Body&& body, int32_t outOfMemory = kEOutOfMemory) noexcept {
    try {
        return static_cast<int32_t>(std::forward<Body>(body)());
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return kEFail;
    }
}

} // namespace ZTX
