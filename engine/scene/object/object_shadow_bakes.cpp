// Freeing an object's shadow bakes.
#include "engine/render/texture/texture.h"
#include "engine/render/view/view.h"
#include "engine/scene/object/object.h"

namespace ZTX {

// The bake array has one entry for each of the model's subsets.
void Object_::FreeShadowBakes() {
    for (uint32_t i = 0; i < shadowBakes.size(); ++i)
        FreeShadowBake(i);
}

void Object_::FreeShadowBake(uint32_t subset) {
    if (subset >= shadowBakes.size() || !shadowBakes[subset])
        return;
    ShadowBakeStruct_TYP* bake = shadowBakes[subset];
    if (Texture_* texture = bake->bakeTexture) {
        bake->bakeTexture = nullptr;
        texture->Release();
    }
    if (View_* view = bake->bakeView) {
        bake->bakeView = nullptr;
        view->Release();
    }
    delete bake;
    shadowBakes[subset] = nullptr;
}

} // namespace ZTX
