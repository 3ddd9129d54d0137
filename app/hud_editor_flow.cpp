/*
 * Lets the player select, hide, move and reset HUD elements with keys or mouse. A mouse gesture
 * runs from press through the held frames to release, and HudEditorState carries it between
 * frames: draggedHudElement is -1 when none is under way, and draggingRow tells whether it began
 * on a list row or on the element itself. Keys are handled first, as they may leave the screen.
 * Moves change the settings in memory, and the file is written when the gesture ends.
 */
#include "app/hud_editor_flow.h"

#include "platform/rl/raylib.h"
#include "ui/hud_layout.h"

namespace kestrove {

namespace {

// A press this far from where it began turns a click into a drag.
constexpr float kDragThreshold = 4;

void saveAndClick(AppState& app) {
    app.settings.save(app.settingsPath);
    app.audio.playMenu();
}

void toggleVisible(Settings& settings, HudElement element) {
    // The notefield cannot be hidden, whichever way the toggle is reached.
    if (element == HudElement::Notefield) return;
    setHudElementVisible(settings, element, !isHudElementVisible(settings, element));
}

// Navigation, first match only. True when the screen was left.
bool navigate(AppState& app, HudEditorState& e) {
    const Settings& s = app.settings;
    if (s.actionPressed(InputAction::MenuBack)) {
        // Ends a gesture still under way, so it does not resume on the next visit. What it had
        // moved so far stays and is saved.
        e.draggedHudElement = -1;
        e.draggingRow = false;
        app.screen = Screen::SettingsMenu;
        saveAndClick(app);
        return true;
    }
    if (s.actionPressed(InputAction::MenuUp)) {
        previousIndex(e.selectedHudElement, kHudElementCount);
        app.audio.playMenu();
    } else if (s.actionPressed(InputAction::MenuDown)) {
        nextIndex(e.selectedHudElement, kHudElementCount);
        app.audio.playMenu();
    } else if (stepIndexByWheel(e.selectedHudElement, kHudElementCount, wheelStep())) {
        app.audio.playMenu();
    } else if (s.actionPressed(InputAction::MenuSelect) && e.selectedHudElement != 0) {
        // List indices double as HudElement values, so the order of the two must stay the same.
        toggleVisible(app.settings, static_cast<HudElement>(e.selectedHudElement));
        saveAndClick(app);
    }
    return false;
}

void press(AppState& app, HudEditorState& e, Vector2 pointer) {
    e.pressPoint = pointer;
    e.dragMoved = false;
    // Stays -1 when the press hits nothing, and the step then ends without a gesture.
    e.draggedHudElement = -1;
    // Rows are tried before the elements, so the list wins where an element lies under it.
    for (const UiRow& row : hudLayoutEditorLayout()) {
        if (!CheckCollisionPointRec(pointer, rowRect(row))) continue;
        e.selectedHudElement = e.draggedHudElement = row.index;
        e.draggingRow = true;
        e.grabOffset = {row.width / 2, row.height / 2};
        app.audio.playMenu();
        return;
    }
    const std::vector<HudElementEntry> entries = hudElementEntries(app.settings);
    // Tried from last to first, so of two overlapping elements the later one is taken.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->visible || !CheckCollisionPointRec(pointer, it->rect)) continue;
        e.selectedHudElement = e.draggedHudElement = static_cast<int>(it->element);
        e.draggingRow = false;
        // Keeps the grabbed point under the pointer: grabbed at x 110 with the left edge at 100,
        // the offset is 10, and a pointer at 150 asks for an edge at 140.
        e.grabOffset = {pointer.x - it->rect.x, pointer.y - it->rect.y};
        app.audio.playMenu();
        return;
    }
}

void release(AppState& app, HudEditorState& e, Vector2 pointer) {
    const HudElement element = static_cast<HudElement>(e.draggedHudElement);
    if (e.draggingRow && e.dragMoved) {
        // An element dragged out of the list is shown even if it was hidden, then centred on the
        // pointer: 80 wide and dropped at x 200, its left edge is asked for at 160.
        setHudElementVisible(app.settings, element, true);
        const HudElementEntry entry = hudElementById(app.settings, element);
        dragHudElement(app.settings, element, {entry.homeRect.x, entry.homeRect.y},
                       {pointer.x - entry.rect.width / 2, pointer.y - entry.rect.height / 2});
    } else if (e.draggingRow) {
        // A row pressed and released without a drag is a plain click and toggles the element.
        toggleVisible(app.settings, element);
    }
    e.draggedHudElement = -1;
    e.draggingRow = false;
    saveAndClick(app);
}

}  // namespace

void stepHudLayoutEditor(AppState& app) {
    HudEditorState& e = app.settingsScreens.hudEditor;
    // Clamped first, since the index is cast to a HudElement below.
    e.selectedHudElement = clampIndex(e.selectedHudElement, kHudElementCount);
    if (navigate(app, e)) return;

    if (IsKeyPressed(KEY_R)) {
        if (IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT)) {
            resetHudLayout(app.settings);
            app.statusLine = "HUD layout reset.";
        } else {
            const HudElement element = static_cast<HudElement>(e.selectedHudElement);
            resetHudElementOffset(app.settings, element);
            app.statusLine = std::string(hudElementName(element)) + " reset.";
        }
        saveAndClick(app);
    }

    const Vector2 pointer = GetMousePosition();
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) press(app, e, pointer);
    if (e.draggedHudElement < 0) return;
    if (IsMouseButtonDown(MOUSE_BUTTON_LEFT)) {
        // Once set it stays set for the gesture, so a drag brought back to its start is not taken
        // for a click. From (100, 100) to (103, 104) is a distance of 5 and counts.
        if (pointDistance(pointer, e.pressPoint) > kDragThreshold) e.dragMoved = true;
        // An element follows the pointer from the first held frame, without the threshold; one
        // dragged from a row is placed only on release.
        if (!e.draggingRow) {
            const HudElement element = static_cast<HudElement>(e.draggedHudElement);
            const HudElementEntry entry = hudElementById(app.settings, element);
            dragHudElement(app.settings, element, {entry.homeRect.x, entry.homeRect.y},
                           {pointer.x - e.grabOffset.x, pointer.y - e.grabOffset.y});
        }
    }
    // A press and release inside one frame reports no release; a drag whose
    // button is no longer held ends here too instead of hanging on.
    if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT) || !IsMouseButtonDown(MOUSE_BUTTON_LEFT)) release(app, e, pointer);
}

}  // namespace kestrove
