#pragma once
// The primary device on which models are built.

#include <windows.h>
#include <d3d9.h>

namespace ZTX {

// The main device of the started engine, or null.
IDirect3DDevice9* PrimaryModelDevice();

} // namespace ZTX
