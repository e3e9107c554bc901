// Fuzz target for the light chunks of object files: the chunk parsed into a light description, then its
// lens flare and glow placed as a frame places them, once plain and once reflected through a mirror plane
// taken from the input's last 16 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/render/view/view.h"
#include "engine/scene/light/lens_flare.h"
#include "engine/scene/light/light_desc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZTX::LightDescStruct_TYP desc;
    uint32_t used = 0;
    if (!ZTX::ParseLightChunk(data, size, desc, &used))
        return 0;
    ZTX::ApplyAttenuationMode(desc);
    float matrix[16], position[3], direction[3];
    ZTX::BuildLightMatrix(desc.light.Position, desc.light.Direction, matrix);
    ZTX::LightPositionDirection(matrix, position, direction);

    float plane[4] = {0, 0, 1, 0};
    if (size >= sizeof plane)
        std::memcpy(plane, data + size - sizeof plane, sizeof plane);
    ZTX::ViewDescStruct_TYP view{};
    view.eye[2] = 10.0f;
    view.up[1] = 1.0f;
    view.left = -1.0f;
    view.right = 1.0f;
    view.top = 1.0f;
    view.bottom = -1.0f;
    view.nearPlane = 0.1f;
    view.farPlane = 100.0f;
    const ZTX::smath::Mat4 identity = ZTX::smath::Identity();
    for (const float* mirror : {static_cast<const float*>(nullptr), static_cast<const float*>(plane)}) {
        ZTX::FlareLight light{};
        if (!ZTX::FlareLightFor(desc, position, direction, mirror, &light))
            continue;
        uint32_t elements = 0;
        ZTX::FlareElements(desc.flareType, &elements);
        if (ZTX::LensFlareSprites(desc, light, view).size() > elements)
            __builtin_trap(); // at most one sprite an element of the flare type
        ZTX::FacingSprite glow{};
        if (ZTX::GlowSprite(desc, light, view, identity, identity, &glow) && glow.texture > 3)
            __builtin_trap(); // one of the four glow textures
    }
    return 0;
}
