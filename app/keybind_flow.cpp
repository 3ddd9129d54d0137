/*
 * Runs the keybind editor one frame at a time as two states, browsing and capturing, kept in the
 * app's settings screen state. While browsing, a click, the menu keys or the wheel pick a row, and
 * confirming turns capturing on. Later calls then wait for a key, store or clear the binding, save
 * the settings and return to browsing.
 */
#include "app/keybind_flow.h"

#include "app/menu_input.h"
#include "platform/rl/raylib.h"
#include "ui/keybind_editor.h"

namespace kestrove {

void stepKeybindEditor(AppState& app) {
    KeybindEditorState& k = app.settingsScreens.keybinds;
    Settings& settings = app.settings;
    // Both states use the row as an action index, so it is clamped before either runs.
    k.keybindRow = clampIndex(k.keybindRow, kInputActionCount);
    if (k.keybindCapturing) {
        const int code = GetKeyPressed();
        // No key yet: capturing stays on and the next frame asks again.
        if (code == 0) return;
        const InputActionInfo& info = findInputAction(static_cast<InputAction>(k.keybindRow));
        // Escape backs out of the capture instead of being bound: bound to a
        // menu action it would break that action on every screen.
        if (code == KEY_ESCAPE) {
            app.statusLine = "Rebind cancelled. " + std::string(info.label) + " stays " +
                             keyName(settings.keyFor(info.action)) + ".";
            k.keybindCapturing = false;
            app.audio.playMenu();
            return;
        }
        // Backspace stores code 0, the unbound value, so Backspace itself cannot be bound here.
        settings.setKey(info.action, code == KEY_BACKSPACE ? 0 : code);
        settings.save(app.settingsPath);
        app.statusLine = std::string(info.label) + " -> " + keyName(settings.keyFor(info.action));
        k.keybindCapturing = false;
        app.audio.playMenu();
        return;
    }
    const std::optional<int> clicked = clickedRow(keybindEditorLayout(k.keybindRow));
    // The click also counts as the confirm in the last branch below, unless back, up, down or the
    // wheel comes in the same frame and is handled first.
    if (clicked) k.keybindRow = *clicked;
    if (settings.actionPressed(InputAction::MenuBack) || IsKeyPressed(KEY_ESCAPE)) {
        app.screen = Screen::SettingsMenu;
        app.audio.playMenu();
    } else if (settings.actionPressed(InputAction::MenuUp)) {
        previousIndex(k.keybindRow, kInputActionCount);
        app.audio.playMenu();
    } else if (settings.actionPressed(InputAction::MenuDown)) {
        nextIndex(k.keybindRow, kInputActionCount);
        app.audio.playMenu();
    } else if (stepIndexByWheel(k.keybindRow, kInputActionCount, wheelStep())) {
        app.audio.playMenu();
    } else if (settings.actionPressed(InputAction::MenuSelect) || clicked) {
        k.keybindCapturing = true;
        app.statusLine = "Press a key. Escape cancels, Backspace clears the selected binding.";
        app.audio.playMenu();
    }
}

}  // namespace kestrove
