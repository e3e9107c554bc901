/*
 * Maps keys, wheel turns, mouse buttons and light settings to plain values that say what to do.
 * The functions keep no state and change nothing in the scene; the caller supplies modifiers and
 * modes and carries out the result. Where several inputs apply at once, the order of the tests
 * decides which one wins.
 */
#include "viewer/input_tables.h"

namespace vi::viewer {

namespace {

NavAction Pan(float dx, float dy) {
    return {NavKind::kPan, dx, dy, false};
}

} // namespace

NavAction KeyAction(uint32_t key, Modifiers mods, bool walkMode, bool system) {
    // Keys of both modes.
    switch (key) {
    case vk::kHome:
        return {NavKind::kHomeView};
    case vk::k0:
    case vk::kNumpad0:
        return {NavKind::kShowAll};
    case vk::kNumpad0 + 1:
        return Pan(-0.05f, -0.05f);
    case vk::kNumpad0 + 2:
        return Pan(0, -0.05f);
    case vk::kNumpad0 + 3:
        return Pan(0.05f, -0.05f);
    case vk::kNumpad0 + 4:
        return Pan(-0.05f, 0);
    case vk::kNumpad0 + 6:
        return Pan(0.05f, 0);
    case vk::kNumpad0 + 7:
        return Pan(-0.05f, 0.05f);
    case vk::kNumpad0 + 8:
        return Pan(0, 0.05f);
    case vk::kNumpad0 + 9:
        return Pan(0.05f, 0.05f);
    case vk::kMultiply:
        return {NavKind::kZoomAtCursor, 0.95f};
    case vk::kDivide:
        return {NavKind::kZoomAtCursor, 1.05f};
    case vk::kAdd:
        return {NavKind::kZoomCentered, 0.95f};
    case vk::kSubtract:
        return {NavKind::kZoomCentered, 1.05f};
    case vk::kF1:
        return {NavKind::kKeyboardHelp};
    case vk::kF2:
        return {NavKind::kToggleWalkMode};
    case vk::kF3:
        return {NavKind::kNightView};
    case vk::kF4:
        // F4 closes only as a system key with Alt; otherwise it yields the default action.
        if (system && mods.alt)
            return {NavKind::kClose};
        return {};
    case vk::kOem102:
        if (mods.ctrl)
            return {NavKind::kScaleEyeDistance, mods.shift ? 1.1f : 0.9090909f};
        return {};
    default:
        break;
    }
    if (walkMode) {
        // Shift lengthens the step from 0.03 to 0.1. The final flag is false for Ctrl with the
        // arrows and true for Page Up and Page Down.
        const float step = mods.shift ? 0.1f : 0.03f;
        if (mods.ctrl && (key == vk::kUp || key == vk::kDown))
            return {NavKind::kRaiseEye, key == vk::kUp ? step : -step, 0, false};
        if (key == vk::kPrior || key == vk::kNext)
            return {NavKind::kRaiseEye, key == vk::kPrior ? step : -step, 0, true};
        return {}; // the walk step reads the arrows and W, A, S, D itself
    }
    // The arrows set a unit direction that is scaled below: Alt+Shift+Left pans by (-0.2, 0),
    // while Ctrl+Up rotates by (0, 1/144).
    float x = 0, y = 0;
    switch (key) {
    case vk::kLeft:
        x = -1;
        break;
    case vk::kRight:
        x = 1;
        break;
    case vk::kUp:
        y = 1;
        break;
    case vk::kDown:
        y = -1;
        break;
    default:
        return {};
    }
    if (mods.alt) {
        const float s = mods.shift ? 0.2f : 0.05f;
        return Pan(s * x, s * y);
    }
    const float s = mods.ctrl ? 1.0f / 144.0f : 1.0f / 72.0f;
    return {NavKind::kRotate, x * s, y * s, mods.ctrl};
}

NavAction WheelAction(int delta, Modifiers mods) {
    // One wheel notch is 120. Panning scales with the notches, so 240 with Ctrl moves 0.05, but
    // zooming uses just the sign and 240 still gives 0.9.
    const float n = float(delta) / 120.0f;
    if (mods.ctrl)
        return Pan(0, 0.025f * n);
    if (mods.shift)
        return {NavKind::kZoomAtCursor, n > 0 ? 0.5f : 2.0f};
    if (mods.alt)
        return Pan(0.025f * n, 0);
    return {NavKind::kZoomAtCursor, n > 0 ? 0.9f : 1.1f};
}

DragKind ChooseDrag(uint32_t keyFlags, bool alt) {
    // Must precede the orbit test, since Shift with the left button would match that too.
    if ((keyFlags & mk::kMButton) || ((keyFlags & mk::kLButton) && (keyFlags & mk::kShift)))
        return DragKind::kPan;
    if (keyFlags & mk::kLButton)
        return DragKind::kOrbit;
    if ((keyFlags & mk::kRButton) && alt)
        return DragKind::kLookAround;
    return DragKind::kNone;
}

// The first match in the order left, down, right, up wins, so holding W and A together returns 6.
// With none held the result is -1.
int WalkKeyZone(bool (*down)(uint32_t key, void* context), void* context) {
    if (down(vk::kA, context) || down(vk::kLeft, context))
        return 6;
    if (down(vk::kS, context) || down(vk::kDown, context))
        return 7;
    if (down(vk::kD, context) || down(vk::kRight, context))
        return 8;
    if (down(vk::kW, context) || down(vk::kUp, context))
        return 1;
    return -1;
}

// With more than five standard lights, indices 0 to 2 serve day and 3 to 5 night, each filtered by
// its mask bit. Lights from standardCount on are added regardless of the mask. For 8 lights, 6
// standard, mask 0x09 at night, the result is 3, 6, 7.
std::vector<uint32_t> CollectActiveLightIndices(uint32_t lightCount, uint32_t standardCount, uint32_t mask,
                                                bool night) {
    std::vector<uint32_t> out;
    if (standardCount > 5) {
        const uint32_t base = night ? 3 : 0;
        for (uint32_t i = base; i < base + 3; ++i)
            if ((mask >> i & 1u) && i < lightCount)
                out.push_back(i);
    }
    for (uint32_t i = standardCount; i < lightCount; ++i)
        out.push_back(i);
    return out;
}

} // namespace vi::viewer
