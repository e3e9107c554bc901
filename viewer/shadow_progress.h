#pragma once
// The progress of a shadow computation in the view window: the window is redrawn at least every 500 ms,
// its messages are handled meanwhile, and Escape or the cancel item of the computation's menu stop it.

#include <windows.h>

#include <cstdint>

class CDexaloControl3D;

struct ShadowProgressContext {
    CDexaloControl3D* view = nullptr;
    DWORD lastRedraw = 0; // tick of the last forced redraw
    bool cancelled = false;
};

// The engine's progress callback; context is a ShadowProgressContext. False stops the computation: on a
// cancel (the context says so), when the window is gone or asked to close.
bool ShadowProgressCallback(float fraction, uintptr_t context);
