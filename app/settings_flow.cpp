/*
 * Runs the settings menu: each frame stepSettingsMenu turns mouse, keys and wheel into a selection
 * move, a row step or a confirm. The menu has two levels, the category list and the rows of one
 * category, told apart by settingsInCategory. changeRow alters a setting and pushes it to the
 * running match and audio, while its callers save the file. A row's position in its category is
 * not its id, so the position is looked up before anything acts on the row.
 */
#include "app/settings_flow.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include "app/assets_flow.h"
#include "core/settings_step.h"
#include "platform/rl/raylib.h"
#include "ui/quick_mods.h"
#include "ui/settings_menu.h"

namespace kestrove {

namespace {

// Row ids 9 to 19 are the quick mods, numbered from 0 for changeQuickMod: id 12 is mod 3. The
// block must stay unbroken and in that module's order.
constexpr int kFirstQuickModRow = 9;
constexpr int kLastQuickModRow = 19;

int rowCountOf(int category) { return static_cast<int>(settingsCategoryRows(category).size()); }

void clampSelection(SettingsMenuState& s) {
    // The category goes first, because the row's limit is looked up with it.
    s.settingsCategory = std::clamp(s.settingsCategory, 0, kSettingsCategoryCount - 1);
    s.settingsRow = clampIndex(s.settingsRow, rowCountOf(s.settingsCategory));
}

void save(AppState& app) { app.settings.save(app.settingsPath); }

void openCategory(AppState& app) {
    SettingsMenuState& s = app.settingsScreens.menu;
    s.settingsInCategory = true;
    // The row left over from another category may not exist in this one.
    s.settingsRow = 0;
    app.statusLine = settingsCategoryName(s.settingsCategory);
    app.audio.playMenu();
}

// Whether the row shows that setting: rows are known by their settings.ini
// key, so a new row in the table moves no number here.
template <typename T>
bool rowSets(int rowId, T Settings::*field) {
    // Rows without an entry in the settings table, which have no field to compare, count as
    // setting nothing.
    const SettingsRow* row = findSettingsRow(settingsMenuRow(rowId).key);
    if (row == nullptr) return false;
    // Only the branch for T is compiled, since pointers to members of different types cannot be
    // compared. Any type other than float, int32_t and bool is taken as text.
    if constexpr (std::is_same_v<T, float>) return row->floatField == field;
    else if constexpr (std::is_same_v<T, int32_t>) return row->intField == field;
    else if constexpr (std::is_same_v<T, bool>) return row->boolField == field;
    else return row->textField == field;
}

// Meant for pack rows only: whatever is neither noteskin nor board skin comes back as Sfx.
AssetType packRowType(int rowId) {
    if (rowSets(rowId, &Settings::activeNoteskinPack)) return AssetType::Noteskin;
    return rowSets(rowId, &Settings::activeBoardSkinPack) ? AssetType::BoardSkin : AssetType::Sfx;
}

bool rowSetsScrollSpeed(int rowId) {
    return rowSets(rowId, &Settings::speedMode) || rowSets(rowId, &Settings::xMod) ||
           rowSets(rowId, &Settings::cMod) || rowSets(rowId, &Settings::mMod);
}

bool rowSetsAudio(int rowId) {
    return rowSets(rowId, &Settings::muteMusic) || rowSets(rowId, &Settings::muteSfx) ||
           rowSets(rowId, &Settings::muteJudgement) || rowSets(rowId, &Settings::musicVolume) ||
           rowSets(rowId, &Settings::sfxVolume) || rowSets(rowId, &Settings::judgementVolume);
}

// A pack row's cycle with its pack applied; the noteskin and board skin rows
// say so in the status line, the SFX row only on confirm.
void cyclePackRow(AppState& app, int rowId, int direction) {
    const AssetType type = packRowType(rowId);
    cycleActivePack(app, type, direction);
    if (type != AssetType::Sfx) app.statusLine = activePackStatus(app.settings, type);
}

// What the running match and the audio manager hold of a row's setting.
void pushRowChange(AppState& app, int rowId) {
    const Settings& s = app.settings;
    // Speed mode and all three speed values lead here, because the effective speed depends on them
    // together.
    if (rowSetsScrollSpeed(rowId)) app.match.setScrollSpeed(s.effectiveScrollSpeed());
    if (rowSets(rowId, &Settings::playbackRate)) app.audio.setPitch(s.playbackRate);
    if (rowSetsAudio(rowId)) applyAudioSettings(app.audio, s);
}

// Applies a row's step action with the direction; false for rows without one.
bool changeRow(AppState& app, int rowId, int direction) {
    // Quick mods are handled before the row kinds, so the kind in their table row plays no part
    // here. Saving is left to the caller.
    if (rowId >= kFirstQuickModRow && rowId <= kLastQuickModRow) {
        changeQuickMod(app.settings, app.match, rowId - kFirstQuickModRow, direction);
        pushRowChange(app, rowId);
        return true;
    }
    const SettingsMenuRow& row = settingsMenuRow(rowId);
    // Number and Toggle rows read their field through this pointer, so their key must be in the
    // settings table with a member of the matching type. The other kinds do not use it.
    const SettingsRow* field = findSettingsRow(row.key);
    switch (row.kind) {
        case SettingsRowKind::Cycle: (app.settings.*row.cycle)(direction); break;
        case SettingsRowKind::Number: {
            float& value = app.settings.*(field->floatField);
            // The step and both limits come from the table; the direction is -1 or 1.
            value = stepSettingNumber(value, direction, field->step, field->low, field->high);
            break;
        }
        // Direction is ignored: left and right both flip the value.
        case SettingsRowKind::Toggle: app.settings.*(field->boolField) = !(app.settings.*(field->boolField)); break;
        case SettingsRowKind::Pack: cyclePackRow(app, rowId, direction); break;
        case SettingsRowKind::Action: return false;
    }
    pushRowChange(app, rowId);
    return true;
}

void confirmRow(AppState& app, int rowId) {
    SettingsMenuState& menu = app.settingsScreens.menu;
    switch (rowId) {
        case kHudLayoutEditorRow:
            app.screen = Screen::HudLayoutEditor;
            app.statusLine = "Drag HUD elements onto the gameplay preview.";
            break;
        // Only the screen changes; the menu keeps its category and row.
        case kRebindKeysRow: app.screen = Screen::KeybindEditor; break;
        case kResetKeybindsRow:
            app.settings.resetKeyBindings();
            save(app);
            app.statusLine = "Keybinds reset.";
            break;
        case kSettingsBackRow:
            save(app);
            // Without this the menu would still be inside the category at its next visit, unless
            // it was reset by openSettingsAtStart.
            menu.settingsInCategory = false;
            app.screen = Screen::MainMenu;
            break;
        default: {
            if (settingsMenuRow(rowId).kind == SettingsRowKind::Number) return;  // no save, no sound
            // Confirming a toggle, cycle or pack row does the same as stepping it to the right.
            changeRow(app, rowId, +1);
            save(app);
            // cyclePackRow leaves the status line alone for SFX, so the message is set here, after
            // the new pack name is in place. An empty name stands for the default sounds.
            if (rowSets(rowId, &Settings::activeSfxPack)) {
                app.statusLine = app.settings.activeSfxPack.empty() ? "Default SFX active."
                                                                    : "SFX pack active: " + app.settings.activeSfxPack;
            }
            break;
        }
    }
    app.audio.playMenu();
}

}  // namespace

void openSettingsAtStart(AppState& app) {
    // Drops the category and row of the last visit, which stepSettingsMenu otherwise keeps.
    app.settingsScreens.menu = SettingsMenuState{};
    app.screen = Screen::SettingsMenu;
}

void stepSettingsMenu(AppState& app) {
    SettingsMenuState& s = app.settingsScreens.menu;
    const Settings& settings = app.settings;
    // The layout and the lookups below index with the selection, so it has to be in range before
    // the mouse is tested.
    clampSelection(s);

    int pointerStep = 0;
    bool pointerConfirm = false;
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
        const Vector2 pointer = GetMousePosition();
        const std::vector<UiRow> rows = settingsMenuLayout(s.settingsCategory, s.settingsRow, s.settingsInCategory);
        if (const UiRow* hit = hitRow(rows, pointer)) {
            if (!s.settingsInCategory) {
                // A click on a category selects and opens it at once; no second click is needed.
                s.settingsCategory = hit->index;
                openCategory(app);
            } else {
                s.settingsRow = hit->index;
                const int id = settingsCategoryRows(s.settingsCategory)[static_cast<size_t>(hit->index)];
                // Action rows have no value to step, so a click confirms them. On other rows the
                // half that was hit gives the direction: for a row at x 100 and 400 wide, 299
                // steps back and 300 steps forward.
                if (settingsMenuRow(id).kind == SettingsRowKind::Action) pointerConfirm = true;
                else pointerStep = pointer.x < hit->x + hit->width * 0.5f ? -1 : 1;
            }
        }
    }

    if (settings.actionPressed(InputAction::MenuBack)) {
        app.audio.playMenu();
        // Back climbs one level at a time: from the rows to the categories, and only from there to
        // the main menu.
        if (s.settingsInCategory) {
            s.settingsInCategory = false;
        } else {
            save(app);
            app.screen = Screen::MainMenu;
            return;  // the switch takes this frame's presses with it
        }
    } else if (settings.actionPressed(InputAction::MenuUp) || settings.actionPressed(InputAction::MenuDown)) {
        // Up wins when both are pressed in one frame.
        const bool up = settings.actionPressed(InputAction::MenuUp);
        if (s.settingsInCategory) {
            (up ? previousIndex : nextIndex)(s.settingsRow, rowCountOf(s.settingsCategory));
        } else {
            (up ? previousIndex : nextIndex)(s.settingsCategory, kSettingsCategoryCount);
            // Categories differ in length, so a row kept from the old one could lie past the end
            // of the new.
            s.settingsRow = 0;
        }
        app.audio.playMenu();
    } else if (const int wheel = wheelStep(); wheel != 0) {
        if (s.settingsInCategory) {
            if (stepIndexByWheel(s.settingsRow, rowCountOf(s.settingsCategory), wheel)) app.audio.playMenu();
        } else if (stepIndexByWheel(s.settingsCategory, kSettingsCategoryCount, wheel)) {
            s.settingsRow = 0;
            app.audio.playMenu();
        }
    }

    // The input above may have changed category or row, and the next line indexes with both.
    clampSelection(s);
    const int rowId = settingsCategoryRows(s.settingsCategory)[static_cast<size_t>(s.settingsRow)];
    const bool left = settings.actionPressed(InputAction::MenuLeft);
    const bool right = settings.actionPressed(InputAction::MenuRight);
    if (s.settingsInCategory && (left || right || pointerStep != 0)) {
        // A click outranks the keys, and right outranks left when both are pressed.
        changeRow(app, rowId, pointerStep != 0 ? pointerStep : (right ? 1 : -1));
        save(app);
        app.audio.playMenu();
    }
    if (settings.actionPressed(InputAction::MenuSelect) || pointerConfirm) {
        // The first confirm only opens the category; it takes a later one to act on a row.
        if (!s.settingsInCategory) openCategory(app);
        else confirmRow(app, rowId);
    }
}

}  // namespace kestrove
