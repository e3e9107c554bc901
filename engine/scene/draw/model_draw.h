#pragma once
// Helpers of model drawing shared with the frame renderer.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9math.h>

namespace ZTX {

class ZMXMesh_;
struct SubsetStruct_TYP;

// SetTransform(D3DTS_WORLD); there is no replacement effect to feed.
void SetWorldMatrix(IDirect3DDevice9* device, void* effect, const D3DXMATRIX* matrix);

// The face-edge records of a subset: the caller has set the edge material, the bucket's vertex buffer and
// an index buffer holding the records.
void DrawFaceEdges(ZMXMesh_* mesh, const SubsetStruct_TYP& subset);

} // namespace ZTX
