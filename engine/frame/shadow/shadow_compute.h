#pragma once
// Shadow computation: the scene lit once, in advance, into a light texture (a bake) on every suitable
// subset of every object, which the frame then shows on that subset. Runs on the calling thread.

#include <windows.h>

#include <cstdint>

#include "engine/frame/shadow/shadow_settings.h"
#include "engine/render/render_params.h"

namespace ZTX {

class Object_;
class Light_;
class View_;

// Frees the bakes of every non-null object. 0 at once for count 0; E_INVALIDARG for a null array with a
// count. Takes no lock and needs no started engine: it must not run while another thread draws.
HRESULT ClearComputedShadows(uint32_t objectCount, Object_** objects);

} // namespace ZTX
