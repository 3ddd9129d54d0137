/*
 * Picks the drawing function for the current screen and hands it the settings, that screen's
 * cursor state and the status line. AppState comes in const, so drawing moves no cursor and starts
 * nothing; the input steps do that.
 */
#include "app/settings_screens_flows.h"
#include "ui/assets_screen.h"
#include "ui/hud_layout_editor.h"
#include "ui/keybind_editor.h"
#include "ui/settings_menu.h"
#include "ui/tutorial_screen.h"

namespace kestrove {

void drawSettingsScreen(const AppState& app) {
    const SettingsScreensState& s = app.settingsScreens;
    switch (app.screen) {
        case Screen::SettingsMenu:
            drawSettingsMenuScreen(app.settings, s.menu.settingsCategory, s.menu.settingsRow,
                                   s.menu.settingsInCategory, app.statusLine);
            break;
        case Screen::KeybindEditor:
            drawKeybindEditorScreen(app.settings, s.keybinds.keybindRow, s.keybinds.keybindCapturing, app.statusLine);
            break;
        case Screen::HudLayoutEditor:
            drawHudLayoutEditorScreen(app.settings, s.hudEditor.selectedHudElement, s.hudEditor.draggedHudElement,
                                      s.hudEditor.draggingRow, app.statusLine);
            break;
        case Screen::Tutorial: drawTutorialScreen(app.settings, app.statusLine); break;
        case Screen::Assets: drawAssetsScreen(app.settings, app.assets, s.assetsRow, app.statusLine); break;
        // Other screens draw nothing here. The default also keeps the compiler's switch warning
        // quiet, so a new screen needs its case added by hand.
        default: break;
    }
}

}  // namespace kestrove
