#pragma once
// Loader work for an executable that another program links as its dependency: Wine maps such an image but
// neither relocates it nor resolves its imports (it does both for DLLs only).

#include <windows.h>

namespace vi::platform {

// Applies the module's base relocations when the loader left them (its header still names another base),
// then points every entry of its import address table at the function it names, loading the DLLs it names.
// False when a DLL or a function cannot be found or a page cannot be written (what was done stays done).
bool PrepareLoadedExecutable(HMODULE module);

} // namespace vi::platform
