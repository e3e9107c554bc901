#pragma once
// The context menu's contents for the view window's state (the viewpoint submenu, check marks, greying)
// and what the commands that only change state do to it. Windows-free: the Win32 side shows the result.

#include <cstdint>
#include <string>
#include <vector>

namespace vi::viewer {

// What the menu depends on.
struct MenuInputs {
    bool shadowComputationRunning = false;
    unsigned long optionWord = 0;
    size_t viewpointCount = 0;
    const std::vector<std::string>* viewpointNames = nullptr;
    uint32_t displayMode = 0;
    bool nightView = false, walkMode = false, shadowsOn = false;
    size_t lightCount = 0;
    uint32_t standardLightCount = 0;
    uint32_t lightMask = 0;
    float autoRotationSpeed = 0;
};

struct MenuItem {
    uint32_t id = 0;
    std::string text;
};

struct ContextMenuModel {
    uint32_t menuResource = 0; // 2001, or 541 during a shadow computation
    // The "Sichtpunkte" submenu (empty: none), inserted above "Darstellung".
    std::vector<MenuItem> viewpoints;
    std::vector<uint32_t> checked, unchecked, grayed;
};

// At most this many viewpoints get an item: only ids 600 to 799 reach the command handler.
constexpr size_t kMaxViewpointItems = 200;

ContextMenuModel BuildContextMenuModel(const MenuInputs& in);

// A name as a menu text: '&' would mark a mnemonic, so it is doubled.
std::string MenuText(const std::string& name);

// The display-mode word after command 500 to 504 (the mode, keeping the reflections flag) or 512 (the
// reflections flag toggled); the word unchanged for any other id.
uint32_t DisplayModeAfterCommand(uint32_t word, uint32_t id);
// The light-mask bit that command 527, 528 or 529 flips (the night lights' bits at night), or -1.
int LightMaskBitOfCommand(uint32_t id, bool night);
// Auto-rotation in radians per second about z: 0, or 2.5 degrees per second left (negative) or right.
constexpr float kAutoRotationSpeed = 0.04363323f;
bool IsRotationCommand(uint32_t id);
float AutoRotationSpeedOfCommand(uint32_t id);
// Below this the model counts as standing still.
constexpr float kRotationStopped = 0.0001f;

} // namespace vi::viewer
