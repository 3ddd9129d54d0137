// The shell's state of the settings screen, the keybind editor, the HUD
// layout editor and the assets screen: kept for the whole run, never saved, so
// each screen reopens where the player left it.
#pragma once

#include "platform/rl/raylib.h"

namespace kestrove {

struct SettingsMenuState {
    int settingsCategory = 0;  // SettingsCategory; the highlighted tile at the list level
    int settingsRow = 0;       // position in the open category's row list (not a row id)
    bool settingsInCategory = false;
};

struct KeybindEditorState {
    int keybindRow = 0;  // InputAction value
    bool keybindCapturing = false;
};

struct HudEditorState {
    int selectedHudElement = 0;
    int draggedHudElement = -1;  // -1 while nothing is dragged
    bool draggingRow = false;    // the drag began on a side-panel row
    bool dragMoved = false;      // the pointer went more than 4 px from the press; sticky
    Vector2 pressPoint{};
    Vector2 grabOffset{};
};

struct SettingsScreensState {
    SettingsMenuState menu;
    KeybindEditorState keybinds;
    HudEditorState hudEditor;
    int assetsRow = 0;
};

}  // namespace kestrove
