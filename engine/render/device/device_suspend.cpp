#include "engine/render/device/device_suspend.h"

namespace ZTX {

namespace {

volatile LONG g_suspendMessage = 0;

struct BroadcastState {
    DWORD skippedProcess;
    UINT message;
};

enum class Answer { None, Answered, Other };

Answer Ask(HWND window, UINT message) {
    DWORD_PTR answer = 0;
    // Bounded: a hung or slow program must not freeze the caller, who may hold the engine lock.
    if (SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSuspendSendTimeoutMs,
                            &answer) == 0)
        return Answer::None;
    return static_cast<LRESULT>(answer) == kSuspendAnswered ? Answer::Answered : Answer::Other;
}

BOOL CALLBACK SuspendChildEnumProc(HWND child, LPARAM param) {
    const BroadcastState* state = reinterpret_cast<const BroadcastState*>(param);
    return Ask(child, state->message) == Answer::Answered ? FALSE : TRUE;
}

BOOL CALLBACK SuspendTopEnumProc(HWND window, LPARAM param) {
    const BroadcastState* state = reinterpret_cast<const BroadcastState*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == state->skippedProcess)
        return TRUE;
    // A window that did not answer at all is not asked through its children either (they are usually
    // served by the same thread).
    if (Ask(window, state->message) == Answer::Other)
        EnumChildWindows(window, SuspendChildEnumProc, param);
    return TRUE;
}

} // namespace

UINT RegisterSuspendMessage() {
    LONG m = g_suspendMessage;
    if (m == 0) {
        m = static_cast<LONG>(RegisterWindowMessageA("wmZentrixSuspendGraphicsDev"));
        InterlockedExchange(&g_suspendMessage, m);
    }
    return static_cast<UINT>(m);
}

UINT SuspendGraphicsMessage() {
    return static_cast<UINT>(g_suspendMessage);
}

void BroadcastSuspendGraphics() {
    BroadcastSuspendGraphicsSkipping(GetCurrentProcessId());
}

void BroadcastSuspendGraphicsSkipping(DWORD skippedProcessId) {
    BroadcastState state{skippedProcessId, RegisterSuspendMessage()};
    if (state.message == 0)
        return;
    EnumWindows(SuspendTopEnumProc, reinterpret_cast<LPARAM>(&state));
}

} // namespace ZTX
