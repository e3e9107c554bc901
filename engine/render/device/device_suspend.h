#pragma once
// The suspend broadcast: asks the desktop's other programs to let go of their graphics devices.

#include <windows.h>

namespace ZTX {

// Registers "wmZentrixSuspendGraphicsDev" once and keeps it process-wide; returns the message.
UINT RegisterSuspendMessage();
// The registered message, or 0 before RegisterSuspendMessage.
UINT SuspendGraphicsMessage();

// Sends the suspend message (wParam, lParam 0) to every top-level window of other processes; a window that
// does not answer 42 has its children asked until one does. Each send is bounded by a short timeout.
void BroadcastSuspendGraphics();
// The same, skipping the windows of the given process instead of the calling one.
void BroadcastSuspendGraphicsSkipping(DWORD skippedProcessId);

// The answer that means "done, ask no further".
constexpr LRESULT kSuspendAnswered = 42;
// Time limit of one send, in milliseconds.
constexpr UINT kSuspendSendTimeoutMs = 200;

} // namespace ZTX
