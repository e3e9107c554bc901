#pragma once
// Device lights of a frame: the light record made from a light description, the headlight and the point
// light of a light point, each optionally reflected through a mirror. Windows-free; the records have the
// layout of D3DLIGHT9. Matrices are 16 floats, row vectors.

#include <cstdint>

#include "engine/scene/light/light_desc.h"

namespace ZTX {

// The description's record with the light factor applied to the colour terms it switches on, falloff 1
// (unless a spot light keeps it), attenuation 0 of 1 when all three are 0, theta below phi.
LightRecordStruct_TYP BuildDeviceLight(const LightDescStruct_TYP& desc, const float* mirror, float factor);

// White directional light along dir (target - eye), reflected by the mirror when given. False when the
// direction is zero: such a light cannot be set.
bool BuildHeadlight(const float dir[3], const float* mirror, LightRecordStruct_TYP* out);

// The white-ish point light of a light point at a world position.
LightRecordStruct_TYP BuildLightPointLight(const float color[4], const float position[3], float factor);

// The clip planes in use: user plane 0, mirror plane 1, extra planes from 2 (bits of the enable mask).
uint32_t ClipPlaneMask(bool userPlane, bool mirrorPlane, uint32_t extraPlanes);

// Row-vector transforms.
void TransformPoint(const float m[16], const float in[3], float out[3]);

} // namespace ZTX
