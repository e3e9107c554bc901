#pragma once
// Where a light's lens flare and glow sprites go, how large and in which colours: the flare element tables,
// the light's colour from its description, the fading of spot and directional lights, and the mirror pass's
// reflection. Windows-free; the drawing is Light_::DrawLensFlare and Light_::DrawGlow.

#include <cstdint>
#include <vector>

#include "engine/core/scene_math.h"
#include "engine/scene/light/light_desc.h"

namespace ZTX {

struct ViewDescStruct_TYP;

struct FlareElementStruct_TYP {
    float axisFactor; // the element sits at the target plus this times the flare axis
    float sizeFactor; // times the light's flare size
    uint32_t texture; // index in the built-in flare textures
    uint32_t color;   // 0xAARRGGBB
};

// The elements of flare type 2, 3 or 4 in drawing order; none (count 0) for any other type.
const FlareElementStruct_TYP* FlareElements(uint32_t flareType, uint32_t* count);

// A colour channel in [0, 1] as a byte: 255 from 1 up, 0 from 0 down, else x * 255 + 0.5 rounded toward zero.
uint8_t ChannelByte(float x);

// One camera-facing sprite: centre, edge length, texture index, 0xAARRGGBB colour.
struct FacingSprite {
    float centre[3];
    float size;
    uint32_t texture;
    uint32_t color;
};

// The light as a flare or glow sees it: its colour scaled so that the largest channel is 1, and its position
// and direction, reflected through the mirror plane (or null) of a reflection pass. False when the light
// shows nothing: none of its flare colours, black, or behind the mirror.
struct FlareLight {
    float color[3];
    smath::Vec3 position, direction;
    uint32_t type; // 1 point, 2 spot, 3 directional
};
bool FlareLightFor(const LightDescStruct_TYP& desc, const float position[3], const float direction[3],
                   const float* mirrorPlane, FlareLight* out);

// The flare's sprites along the line from the light's image through the view's target (none when the type
// draws no flare, a spot or directional light faces away or the view is outside a spot light's cone).
std::vector<FacingSprite> LensFlareSprites(const LightDescStruct_TYP& desc, const FlareLight& light,
                                           const ViewDescStruct_TYP& view);

// The glow's sprite: at a point or spot light, or for a directional light on the far plane where its
// direction meets it (through the view-projection matrix and its inverse). False when the glow type draws
// none or a directional light lies behind the viewer.
bool GlowSprite(const LightDescStruct_TYP& desc, const FlareLight& light, const ViewDescStruct_TYP& view,
                const smath::Mat4& viewProjection, const smath::Mat4& inverseViewProjection,
                FacingSprite* out);

} // namespace ZTX
