#pragma once
// What the view window's keys, wheel and mouse drags do: pure tables from the input and the modifier
// state to one navigation action. Windows-free (the virtual-key codes are the system's numbers).

#include <cstdint>
#include <vector>

namespace vi::viewer {

namespace vk {
constexpr uint32_t kLButton = 0x01, kRButton = 0x02, kMButton = 0x04;
constexpr uint32_t kPrior = 0x21, kNext = 0x22, kHome = 0x24;
constexpr uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr uint32_t kShift = 0x10, kControl = 0x11, kMenu = 0x12;
constexpr uint32_t k0 = 0x30, kA = 0x41, kD = 0x44, kS = 0x53, kW = 0x57;
constexpr uint32_t kNumpad0 = 0x60, kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D, kDivide = 0x6F;
constexpr uint32_t kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF4 = 0x73;
constexpr uint32_t kOem102 = 0xE2;
} // namespace vk

// Mouse key-state flags of the button and move messages.
namespace mk {
constexpr uint32_t kLButton = 0x01, kRButton = 0x02, kShift = 0x04, kControl = 0x08, kMButton = 0x10;
} // namespace mk

struct Modifiers {
    bool ctrl = false, shift = false, alt = false;
};

enum class NavKind {
    kNone,
    kHomeView,
    kShowAll,
    kPan,              // a, b: dx, dy
    kRotate,           // a, b: yaw, pitch; flag: around the eye
    kZoomAtCursor,     // a: factor
    kZoomCentered,     // a: factor
    kScaleEyeDistance, // a: factor
    kRaiseEye,         // a: fraction; flag: with target
    kKeyboardHelp,
    kToggleWalkMode,
    kNightView,
    kClose // Alt + F4
};

struct NavAction {
    NavKind kind = NavKind::kNone;
    float a = 0, b = 0;
    bool flag = false;
    bool operator==(const NavAction&) const = default;
};

// A key press (WM_KEYDOWN, or WM_SYSKEYDOWN with system set: only there does Alt + F4 close).
NavAction KeyAction(uint32_t key, Modifiers mods, bool walkMode, bool system);
// A wheel turn of delta (120 a notch); modifiers are tested Ctrl, Shift, Alt.
NavAction WheelAction(int delta, Modifiers mods);

enum class DragKind { kNone, kPan, kOrbit, kLookAround };
// The navigation of a mouse move with buttons down (key-state flags), Alt from the keyboard.
DragKind ChooseDrag(uint32_t keyFlags, bool alt);

// The walk zone a held key selects (first match: A or Left, S or Down, D or Right, W or Up), or -1.
int WalkKeyZone(bool (*down)(uint32_t key, void* context), void* context);

// Which lights a frame uses: with standard lights (count above 5) those of the time of day whose bit of
// the mask is set and that exist, then every light from index standardCount on.
std::vector<uint32_t> CollectActiveLightIndices(uint32_t lightCount, uint32_t standardCount, uint32_t mask,
                                                bool night);

} // namespace vi::viewer
