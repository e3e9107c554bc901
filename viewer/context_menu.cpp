#include "viewer/context_menu.h"

#include <cmath>

#include "engine/render/render_params.h"
#include "viewer/resource_ids.h"

namespace vi::viewer {

namespace {

struct ModeCommand {
    uint32_t id, mode;
};
constexpr ModeCommand kModeCommands[] = {{ID_MODE_TEXTURED, ZTX::kModeTextured},
                                         {ID_MODE_COLOURED, ZTX::kModeColoured},
                                         {ID_MODE_WIREFRAME, ZTX::kModeWireFrame},
                                         {ID_MODE_HIDDEN_EDGES, ZTX::kModeHiddenEdges},
                                         {ID_MODE_SHADED_EDGES, ZTX::kModeShadedEdges}};

void Mark(ContextMenuModel& m, uint32_t id, bool on) {
    (on ? m.checked : m.unchecked).push_back(id);
}

} // namespace

std::string MenuText(const std::string& name) {
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

ContextMenuModel BuildContextMenuModel(const MenuInputs& in) {
    ContextMenuModel m;
    if (in.shadowComputationRunning) {
        m.menuResource = IDR_SHADOW_MENU;
        return m;
    }
    m.menuResource = IDR_CONTEXT_MENU;

    if (in.optionWord != 0) {
        const size_t n = in.viewpointCount < kMaxViewpointItems ? in.viewpointCount : kMaxViewpointItems;
        for (size_t i = 0; i < n; ++i) {
            // A viewpoint of a model whose chunks name none of its own has an empty name.
            const bool named =
                in.viewpointNames && i < in.viewpointNames->size() && !(*in.viewpointNames)[i].empty();
            m.viewpoints.push_back(
                {uint32_t(ID_VIEWPOINT_FIRST + i), named ? MenuText((*in.viewpointNames)[i]) : "Sichtpunkt"});
        }
    }

    const uint32_t mode = in.displayMode & ~ZTX::kModeFlagReflections;
    for (const ModeCommand& c : kModeCommands)
        Mark(m, c.id, mode == c.mode);
    Mark(m, ID_NIGHT_VIEW, in.nightView);
    Mark(m, ID_WALK_MODE, in.walkMode);
    Mark(m, ID_REFLECTIONS, (in.displayMode & ZTX::kModeFlagReflections) != 0);
    Mark(m, ID_SHADOWS, in.shadowsOn);

    const bool standardLights = in.standardLightCount >= 6;
    if (in.lightCount == 0 || !standardLights)
        m.grayed.push_back(ID_NIGHT_VIEW);
    if (!standardLights) {
        for (uint32_t id : {ID_LIGHT_SUN, ID_LIGHT_COUNTER_SUN, ID_LIGHT_CAMERA})
            m.grayed.push_back(id);
    } else {
        for (uint32_t id : {ID_LIGHT_SUN, ID_LIGHT_COUNTER_SUN, ID_LIGHT_CAMERA})
            Mark(m, id, (in.lightMask >> LightMaskBitOfCommand(id, in.nightView)) & 1);
    }

    const bool stopped = std::fabs(in.autoRotationSpeed) < kRotationStopped;
    Mark(m, ID_ROTATION_OFF, stopped);
    Mark(m, ID_ROTATION_LEFT, !stopped && in.autoRotationSpeed < 0);
    Mark(m, ID_ROTATION_RIGHT, !stopped && !(in.autoRotationSpeed < 0));
    return m;
}

uint32_t DisplayModeAfterCommand(uint32_t word, uint32_t id) {
    if (id == ID_REFLECTIONS)
        return word ^ ZTX::kModeFlagReflections;
    for (const ModeCommand& c : kModeCommands)
        if (c.id == id)
            return (word & ZTX::kModeFlagReflections) | c.mode;
    return word;
}

int LightMaskBitOfCommand(uint32_t id, bool night) {
    const int base = night ? 3 : 0;
    switch (id) {
    case ID_LIGHT_CAMERA:
        return base;
    case ID_LIGHT_SUN:
        return base + 1;
    case ID_LIGHT_COUNTER_SUN:
        return base + 2;
    default:
        return -1;
    }
}

bool IsRotationCommand(uint32_t id) {
    return id == ID_ROTATION_OFF || id == ID_ROTATION_LEFT || id == ID_ROTATION_RIGHT;
}

float AutoRotationSpeedOfCommand(uint32_t id) {
    if (id == ID_ROTATION_LEFT)
        return -kAutoRotationSpeed;
    if (id == ID_ROTATION_RIGHT)
        return kAutoRotationSpeed;
    return 0;
}

} // namespace vi::viewer
