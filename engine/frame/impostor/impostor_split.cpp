// The impostor split of scene gathering.
#include "engine/frame/frame_scene.h"
#include "engine/frame/impostor/impostor.h"
#include "engine/render/texture/texture.h"
#include "engine/scene/model/model.h"
#include "engine/scene/object/object.h"

namespace ZTX {

namespace {

using ObjectList = std::vector<Object_*>;

// The instance list leaves out the head, so 63 entries are the fewest that can reach 64 small
// copies.
constexpr size_t kFewestInstances = 63;
constexpr size_t kFewestSmall = 64;

} // namespace

// Works on the heads and instance lists that GatherScene attached, and must run before the heads
// are drawn. Objects moved to the impostor list leave the instancing lists, so no copy is drawn
// twice.
void SplitImpostors(FrameDrawList& list, RenderParamsStruct_TYP* params, uint32_t width, uint32_t height,
                    View_* view) {
    if (!params || params->lodFactor == 0.0f || !view)
        return;
    const int32_t modeWord = int32_t(params->displayMode);
    for (Model_* model : list.modelsWithHeads) {
        auto* heads = static_cast<ObjectList*>(model->headList);
        if (!heads)
            continue;
        for (size_t h = 0; h < heads->size();) {
            Object_* head = (*heads)[h];
            auto* instances = static_cast<ObjectList*>(head->instanceList);
            if (!instances || instances->size() < kFewestInstances) {
                ++h;
                continue;
            }
            ObjectList small, large;
            auto classify = [&](Object_* o) {
                if (o->IsBelowPixelSize(params->lodFactor, width, height, view))
                    small.push_back(o);
                else
                    large.push_back(o);
            };
            classify(head);
            for (Object_* o : *instances)
                classify(o);
            if (small.size() < kFewestSmall) {
                ++h;
                continue;
            }
            // One atlas for all of them: one that a copy holds for this mode, else a new one.
            Texture_* atlas = nullptr;
            for (Object_* o : small)
                if (o->impostorTexture && o->impostorMode == modeWord) {
                    atlas = o->impostorTexture;
                    break;
                }
            if (!atlas) {
                CreateImpostor(small[0], uint32_t(modeWord));
                // A failed attempt leaves no texture for this mode, and the group then stays
                // instanced.
                if (small[0]->impostorMode == modeWord)
                    atlas = small[0]->impostorTexture;
            }
            // Without a picture the copies stay drawn in full.
            if (!atlas) {
                ++h;
                continue;
            }
            // Held across the loop because SetImpostor may drop the reference of the very copy the
            // atlas was taken from.
            atlas->AddRef();
            for (Object_* o : small) {
                o->SetImpostor(atlas, modeWord);
                list.impostors.push_back(o);
            }
            atlas->Release();
            // Both groups have been copied into small and large by now, so the old list can go.
            delete instances;
            head->instanceList = nullptr;
            if (large.empty()) {
                // The next head slides into slot h, so h is not advanced.
                heads->erase(heads->begin() + ptrdiff_t(h));
                continue;
            }
            // With 66 small and 4 large copies, the first large one becomes the head and its new
            // list holds the other 3. A single large copy becomes a head without a list.
            Object_* newHead = large[0];
            (*heads)[h] = newHead;
            if (large.size() > 1)
                newHead->instanceList = new ObjectList(large.begin() + 1, large.end());
            ++h;
        }
    }
}

} // namespace ZTX
