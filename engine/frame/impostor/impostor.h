#pragma once
// Impostors: when a frame shows many small copies of one model, most of them are drawn as billboards that
// show a picture of the model taken from the direction nearest to the viewer, from an atlas of 8 azimuths by
// 5 elevations rendered once and kept on the objects. Switched on by a non-zero LOD factor.

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "engine/render/render_params.h"

namespace ZTX {

class BackBuffer_;
class Object_;
class View_;
struct FrameDrawList;

// Over the part's instancing heads: a head with at least 63 instances whose small copies (below the LOD
// factor in pixels) number 64 or more hands them to the impostor list, making the atlas when none of them
// holds one for the mode word; the large ones stay, the first of them as the head.
void SplitImpostors(FrameDrawList& list, RenderParamsStruct_TYP* params, uint32_t width, uint32_t height,
                    View_* view);

// Renders the object's model into a new atlas on the primary device and gives it to the object as its
// impostor for the mode word (none when the render targets cannot be made). Inside a frame, on its thread.
void CreateImpostor(Object_* object, uint32_t modeWord);

// Draws one object into every free part of an off-screen back buffer, lit by a headlight, on the clear
// colour. E_FAIL for modes above 5 (the fill and reflection flags aside), before engine start or when a
// device needs a reset; E_INVALIDARG without a back buffer.
HRESULT RenderSingleObject(BackBuffer_* buffer, View_* view, uint32_t mode, D3DCOLOR clearColor,
                           Object_* object);

// The impostor pass: states and the billboard fan on stream 0, then one billboard per object, facing the eye.
HRESULT BeginImpostors(IDirect3DDevice9* device, IDirect3DVertexBuffer9** vertexBuffer);
// False when the object has no impostor.
bool DrawImpostor(Object_* object, IDirect3DDevice9* device, const float eye[3]);
// The same facing the view's eye (moved far back along its line for an orthographic view, as frames do).
bool DrawImpostor(Object_* object, IDirect3DDevice9* device, View_* view);
void EndImpostors(IDirect3DDevice9* device, IDirect3DVertexBuffer9* vertexBuffer);

// The whole pass over the part's impostor list (nothing for an empty one).
void DrawImpostorPass(IDirect3DDevice9* device, const std::vector<Object_*>& impostors, const float eye[3]);

} // namespace ZTX
