// The settings screen: six categories of option rows over the Settings record,
// the text of each row, the clickable geometry of both levels and the drawing.
// What a row does when stepped or confirmed lives with the shell
// (app/settings_flow.h), which owns the match and the audio it pushes to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

enum class SettingsCategory : int { Gameplay = 0, Mods = 1, Visuals = 2, Hud = 3, SongSelect = 4, AudioInput = 5 };
inline constexpr int kSettingsCategoryCount = 6;
// Row ids run 0..76; each names one option row.
inline constexpr int kSettingsRowIdCount = 77;

// The row ids whose confirm opens or resets something rather than a setting.
inline constexpr int kHudLayoutEditorRow = 43;
inline constexpr int kRebindKeysRow = 74;
inline constexpr int kResetKeybindsRow = 75;
inline constexpr int kSettingsBackRow = 76;

// What a row's left/right step and confirm do to its setting.
enum class SettingsRowKind {
    Cycle,   // an enumerated option: steps wrap, confirm steps forward
    Number,  // a float: steps add the row's increment, confirm does nothing
    Toggle,  // a flag: step and confirm both flip it
    Pack,    // an asset-pack id: steps and confirm cycle the installed packs
    Action,  // no setting: only confirm does something
};

// One row of the table: its kind, the settings.ini key it shows ("" for
// actions) and, for a Cycle row, the option's cycle operation.
struct SettingsMenuRow {
    SettingsRowKind kind = SettingsRowKind::Action;
    const char* key = "";
    void (Settings::*cycle)(int) = nullptr;
};
// The row of an id; an Action row without a key outside 0..76.
const SettingsMenuRow& settingsMenuRow(int rowId);

// Name and help line of a category; "Settings" and "" outside 0..5.
std::string settingsCategoryName(int category);
std::string settingsCategoryHelp(int category);
// The category's row ids in screen order; the Gameplay list outside 0..5.
const std::vector<int>& settingsCategoryRows(int category);

// The text of one row for the current settings; "" for an id outside 0..76.
std::string settingsRowText(const Settings& settings, int rowId);

// The clickable rectangles of the level shown: the six category tiles (index =
// category) or the visible rows of the open category (index = position in the
// category's list). Category and row are clamped first.
std::vector<UiRow> settingsMenuLayoutFor(int width, int height, int category, int selectedRow, bool inCategory);

// Which rows of the open category a window shows: the window follows the
// selection; the hints above and below say how many rows lie out of view
// (0 when none, and then their rectangle is not drawn).
struct SettingsRowWindow {
    int first = 0;
    int visible = 1;
    int count = 0;
    int hiddenAbove = 0;
    int hiddenBelow = 0;
    Rectangle aboveHint{};
    Rectangle belowHint{};
    Rectangle panel{};  // the framed panel every row and hint stays inside
    Rectangle help{};   // the one-line key help under the panel, clear of the footer
};
SettingsRowWindow settingsRowWindowFor(int width, int height, int category, int selectedRow);
std::vector<UiRow> settingsMenuLayout(int category, int selectedRow, bool inCategory);  // current window

void drawSettingsMenuScreen(const Settings& settings, int category, int selectedRow, bool inCategory,
                            std::string_view statusLine);

}  // namespace kestrove
