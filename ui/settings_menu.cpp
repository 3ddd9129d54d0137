/*
 * Turns the Settings record into rows of text and into the rectangles that show and receive clicks
 * for them. A static table, indexed by row id, holds each row's key, operation, label and value
 * style; category lists pick ids out of it, and settingsRowText joins label, value and suffix.
 * Geometry starts from the window size: the panel box feeds the row window, and the row window
 * feeds the layout. Drawing calls the same layout and window functions that are offered for hit
 * testing, so both agree as long as they get the same size, category and selection. Nothing here
 * changes a setting.
 */
#include "ui/settings_menu.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/number_text.h"
#include "core/option_names.h"
#include "ui/quick_mods.h"
#include "ui/color_alpha.h"
#include "ui/more_rows_hint.h"

namespace kestrove {

namespace {

// How a row writes its value after its label.
enum class Face { Plain, SpeedMod, Fixed2, Whole, Signed, Percent, OptionName, OnOff, PackId, QuickMod };

// The public row plus what only the text needs. Quick mod rows leave label and suffix empty,
// because their whole text comes from quickModCellText.
struct RowEntry {
    SettingsMenuRow row;
    Face face = Face::Plain;
    const char* label = "";
    const char* suffix = "";
};

// Subtracted from a row id to get the quick mod index: row 12, chartFilter, becomes quick mod 3.
// It has to move with the block of QuickMod rows in the table.
constexpr int kFirstQuickModRow = 9;

// A row's position in the returned list is its id. Inserting, removing or moving an entry shifts
// every later id, so the ranges in settingsCategoryRows, kFirstQuickModRow and the row constants
// in the header must change with it. For example, "HUD Layout Editor" has to stay at position 43.
std::array<RowEntry, kSettingsRowIdCount> buildRowTable() {
    using K = SettingsRowKind;
    using S = Settings;
    // The face is a parameter because the speed mode row shows the resulting speed along with the
    // option name; other labelled cycle rows show just the name.
    auto cycle = [](const char* key, void (S::*op)(int), const char* label, Face face = Face::OptionName) {
        return RowEntry{{K::Cycle, key, op}, face, label, ""};
    };
    auto number = [](const char* key, Face face, const char* label, const char* suffix = "") {
        return RowEntry{{K::Number, key, nullptr}, face, label, suffix};
    };
    auto toggle = [](const char* key, const char* label) { return RowEntry{{K::Toggle, key, nullptr}, Face::OnOff, label, ""}; };
    auto pack = [](const char* key, const char* label) { return RowEntry{{K::Pack, key, nullptr}, Face::PackId, label, ""}; };
    auto action = [](const char* label) { return RowEntry{{K::Action, "", nullptr}, Face::Plain, label, ""}; };
    // There are 77 entries, matching kSettingsRowIdCount. With fewer, the code would still compile
    // and the tail would be filled with blank Action rows; with more, it would not compile.
    return {{
        cycle("speedMode", &S::cycleSpeedMode, "Speed Mod: ", Face::SpeedMod),
        number("xMod", Face::Fixed2, "XMod Value: X"),
        number("cMod", Face::Whole, "CMod Value: C"),
        number("mMod", Face::Whole, "MMod Value: M"),
        cycle("scrollDirection", &S::cycleScrollDirection, "Scroll Direction: "),
        number("mini", Face::Percent, "Mini: ", "%"),
        number("hidden", Face::Percent, "Hidden: ", "%"),
        number("sudden", Face::Percent, "Sudden: ", "%"),
        number("dark", Face::Percent, "Dark: ", "%"),
        // Rows 9 to 19 are song select's quick mods: same texts, same steps.
        RowEntry{{K::Number, "playbackRate", nullptr}, Face::QuickMod},
        RowEntry{{K::Number, "chartOffsetMs", nullptr}, Face::QuickMod},
        RowEntry{{K::Cycle, "laneMod", &S::cycleLaneMod}, Face::QuickMod},
        RowEntry{{K::Cycle, "chartFilter", &S::cycleChartFilter}, Face::QuickMod},
        RowEntry{{K::Number, "patternDensity", nullptr}, Face::QuickMod},
        RowEntry{{K::Toggle, "autoplay", nullptr}, Face::QuickMod},
        RowEntry{{K::Toggle, "noFail", nullptr}, Face::QuickMod},
        RowEntry{{K::Toggle, "battleJunkEnabled", nullptr}, Face::QuickMod},
        RowEntry{{K::Number, "botSkill", nullptr}, Face::QuickMod},
        RowEntry{{K::Cycle, "botPersonality", &S::cycleBotPersonality}, Face::QuickMod},
        RowEntry{{K::Cycle, "controllerLayout", &S::cycleControllerLayout}, Face::QuickMod},
        toggle("visualFeedback", "Hit Feedback: "),
        cycle("theme", &S::cycleTheme, "Theme: "),
        cycle("noteShape", &S::cycleNoteShape, "Note Shape: "),
        cycle("lanePalette", &S::cycleLanePalette, "Lane Palette: "),
        toggle("laneGlow", "Lane Glow: "),
        toggle("backgroundGrid", "Background Grid: "),
        toggle("beatPulse", "Beat Pulse: "),
        toggle("showProgressBar", "Progress Bar: "),
        toggle("showSongTimer", "Song Timer: "),
        toggle("showModBadges", "Mod Badges: "),
        toggle("showLaneLabels", "Lane Labels: "),
        toggle("showTargetLine", "Target Line: "),
        toggle("comboColors", "Combo Colors: "),
        toggle("showKpsMeter", "KPS Meter: "),
        toggle("showInputEcho", "Input Echo: "),
        toggle("showPerformanceOverlay", "Performance Overlay: "),
        toggle("songSelectMiniMap", "Song Mini Map: "),
        toggle("songSelectDifficultyChips", "Difficulty Chips: "),
        toggle("songSelectLeaderboard", "Song Leaderboard: "),
        toggle("songSelectReplayPanel", "Song Replay Panel: "),
        number("boardOpacity", Face::Percent, "Board Opacity: ", "%"),
        number("judgementScale", Face::Percent, "Judgement Size: ", "%"),
        number("gameplayHudScale", Face::Percent, "Gameplay HUD Scale: ", "%"),
        action("HUD Layout Editor"),
        number("judgementHudOffsetX", Face::Signed, "Judgement HUD X: ", "px"),
        number("judgementHudOffsetY", Face::Signed, "Judgement HUD Y: ", "px"),
        toggle("showHealthHud", "Health HUD: "),
        toggle("showScoreHud", "Score HUD: "),
        toggle("showSideHud", "Side Stats HUD: "),
        toggle("showBurstHud", "Burst HUD: "),
        toggle("showJudgementHud", "Judgement HUD: "),
        toggle("showJudgementRating", "Judge Text: "),
        toggle("showJudgementCombo", "Judge Combo: "),
        toggle("showJudgementAccuracy", "Judge Accuracy: "),
        toggle("showJudgementTimingText", "Judge Timing Text: "),
        toggle("showTimingBar", "Timing Bar: "),
        toggle("showJudgementCounts", "Judge Counts: "),
        toggle("showLaneFlash", "Lane Hit Flash: "),
        toggle("showGameplayHeader", "Gameplay Header: "),
        toggle("showBoardFrame", "Board Frame: "),
        toggle("showLaneDividers", "Lane Dividers: "),
        toggle("showReceptors", "Receptors: "),
        toggle("showPlayerMessages", "Player Messages: "),
        toggle("showJunkLabels", "Junk Labels: "),
        pack("activeNoteskinPack", "Noteskin: "),
        pack("activeBoardSkinPack", "Board Skin: "),
        pack("activeSfxPack", "SFX Pack: "),
        toggle("metronomeEnabled", "Metronome: "),
        toggle("muteMusic", "Mute Music: "),
        toggle("muteSfx", "Mute SFX: "),
        toggle("muteJudgement", "Mute Hit Sounds: "),
        number("musicVolume", Face::Percent, "Music Volume: ", "%"),
        number("sfxVolume", Face::Percent, "SFX Volume: ", "%"),
        number("judgementVolume", Face::Percent, "Hit Sound Volume: ", "%"),
        action("Rebind Keys"),
        action("Reset Keybinds"),
        action("Back"),
    }};
}

// Built on the first call and kept for the life of the program, so references to its entries, such
// as those settingsMenuRow returns, stay valid.
const std::array<RowEntry, kSettingsRowIdCount>& rowTable() {
    static const std::array<RowEntry, kSettingsRowIdCount> table = buildRowTable();
    return table;
}

// Both ends are included: idRange(0, 8) gives nine ids.
std::vector<int> idRange(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Adds the plus sign that plain number formatting leaves out: 12 gives "+12", -12 stays "-12" and
// 0 gives "+0".
std::string signedWhole(double value) {
    const std::string digits = formatDoubleFixed(value, 0);
    return digits.front() == '-' ? digits : "+" + digits;
}

// Reads the setting through the field pointer of the row that findSettingsRow gives for the key.
// For faces that use that pointer, the key must be a known one and its field must have the type
// the face reads: bool for OnOff, int with options for OptionName, text for PackId and float for
// the number faces. QuickMod rows never get here, since settingsRowText handles them first.
std::string valueText(const Settings& settings, const RowEntry& entry) {
    // Action rows look up an empty key here, but the Plain case returns before the result is used.
    const SettingsRow* row = findSettingsRow(entry.row.key);
    switch (entry.face) {
        case Face::Plain: return {};
        case Face::SpeedMod: return scrollSpeedLabel(settings) + " (" + speedModeName(settings.speedMode) + ")";
        case Face::OptionName: return row->options->nameOf(settings.*(row->intField));
        case Face::OnOff: return onOffText(settings.*(row->boolField));
        case Face::PackId: {
            const std::string& id = settings.*(row->textField);
            return id.empty() ? "Default" : id;
        }
        // The remaining faces are numbers; they share one float read below instead of repeating it
        // in each case.
        default: break;
    }
    const double value = settings.*(row->floatField);
    switch (entry.face) {
        case Face::Fixed2: return formatDoubleFixed(value, 2);
        case Face::Whole: return formatDoubleFixed(value, 0);
        case Face::Signed: return signedWhole(value);
        // Percent settings are stored as fractions: 0.8 is shown as "80", and the "%" comes from
        // the entry's suffix.
        default: return formatDoubleFixed(value * 100.0, 0);
    }
}

constexpr float kTileStep = 64;
constexpr float kRowStep = 36;
constexpr float kRowsTop = 216;
constexpr float kPanelTop = 122;
constexpr float kHintHeight = 16;

struct PanelBox {
    float x = 0;
    float width = 0;
};

// Leaves 44 px on each side until the 920 px cap applies, and stays centred. A 1280 px window
// gives x 180 and width 920; an 800 px window gives x 44 and width 712. Below 88 px the width is
// held at 0 rather than going negative.
PanelBox mainPanel(int width) {
    const float pw = std::max(0.0f, static_cast<float>(std::min(width - 88, 920)));
    return {width / 2.0f - pw / 2.0f, pw};
}

// At 720 px of window height this is 122 + 490 = 612. Windows of 230 px or less get a panel of no
// height.
float panelBottom(int height) { return kPanelTop + std::max(0.0f, static_cast<float>(height - 230)); }

// Rows end a hint's height (and a gap) above the panel's bottom, so the
// more-below hint stays inside the frame.
int visibleRowCount(int height) {
    // At 720 px this is (612 - 216 - 16 - 8) / 36 = 10.3, cut to 10 whole rows. The minimum of 1
    // keeps the selected row on show when the panel has no room for a full row.
    return std::max(1, static_cast<int>((panelBottom(height) - kRowsTop - kHintHeight - 8) / kRowStep));
}

// The six category tiles share the panel; a short window packs them closer.
float tileStep(int height) {
    // Spreads the space from the first tile at y 140 to 10 px above the panel's bottom. From 642
    // px of window height the step is the full 64; at 600 it is (492 - 150) / 6 = 57; at 546 and
    // below it is 48.
    return std::clamp((panelBottom(height) - 10 - 140) / kSettingsCategoryCount, 48.0f, kTileStep);
}

}  // namespace

// Ids outside the table share one default row, so callers get a valid reference for any int.
const SettingsMenuRow& settingsMenuRow(int rowId) {
    static const SettingsMenuRow none{};
    if (rowId < 0 || rowId >= kSettingsRowIdCount) return none;
    return rowTable()[static_cast<size_t>(rowId)].row;
}

std::string settingsCategoryName(int category) {
    static const char* const names[] = {"Gameplay", "Mods", "Visuals", "HUD", "Song Select", "Audio / Input"};
    return category >= 0 && category < kSettingsCategoryCount ? names[category] : "Settings";
}

std::string settingsCategoryHelp(int category) {
    static const char* const help[] = {
        "Scroll speed, direction, and visibility.",
        "Rate, lane mods, filters, and practice assists.",
        "Theme, notes, board, pulse, labels, and effects.",
        "Layout, judgement text, stats, and gameplay panels.",
        "Browser panels and selected-song detail widgets.",
        "Volume, keybinds, and reset tools.",
    };
    return category >= 0 && category < kSettingsCategoryCount ? help[category] : "";
}

// The lists are built once and returned by reference. Callers work with positions in a list, which
// are not row ids: position 0 of the HUD list is row 41.
const std::vector<int>& settingsCategoryRows(int category) {
    static const std::array<std::vector<int>, kSettingsCategoryCount> lists = [] {
        // Visuals is the one list that is not a single run: Board Opacity is row 40, after the
        // Song Select rows 36 to 39, and is appended as position 16.
        std::vector<int> visuals = idRange(20, 35);
        visuals.push_back(40);
        return std::array<std::vector<int>, kSettingsCategoryCount>{idRange(0, 8),   idRange(9, 19),
                                                                    visuals,         idRange(41, 65),
                                                                    idRange(36, 39), idRange(66, 76)};
    }();
    return lists[static_cast<size_t>(category >= 0 && category < kSettingsCategoryCount ? category : 0)];
}

std::string settingsRowText(const Settings& settings, int rowId) {
    if (rowId < 0 || rowId >= kSettingsRowIdCount) return {};
    const RowEntry& entry = rowTable()[static_cast<size_t>(rowId)];
    // Must come before valueText, which has no case for this face and would format the setting as
    // a percentage.
    if (entry.face == Face::QuickMod) return quickModCellText(settings, rowId - kFirstQuickModRow);
    return entry.label + valueText(settings, entry) + entry.suffix;
}

// Rectangles take the full step in height, while the drawing fills less of it, so a click in the
// gap under a tile or row still counts for the one above. The tile level uses neither category nor
// selectedRow.
std::vector<UiRow> settingsMenuLayoutFor(int width, int height, int category, int selectedRow, bool inCategory) {
    const PanelBox panel = mainPanel(width);
    std::vector<UiRow> rows;
    if (!inCategory) {
        for (int i = 0; i < kSettingsCategoryCount; ++i) {
            const float step = tileStep(height);
            rows.push_back({panel.x + 18, 140 + step * i, std::max(0.0f, panel.width - 36), step, i});
        }
        return rows;
    }
    const SettingsRowWindow window = settingsRowWindowFor(width, height, category, selectedRow);
    // The index is the position in the whole list, not on screen: with first at 7, the top
    // rectangle carries index 7.
    for (int index = window.first; index < window.count && index - window.first < window.visible; ++index) {
        const float k = static_cast<float>(index - window.first);
        rows.push_back({panel.x + 22, kRowsTop + kRowStep * k, std::max(0.0f, panel.width - 44), kRowStep, index});
    }
    return rows;
}

// Centres the window on the selection and stops it at both ends of the list. The HUD list has 25
// rows; with 10 visible and row 12 selected, first is 12 - 5 = 7, leaving 7 hidden above and 8
// below. With row 24 selected, 19 is cut to 15 and nothing is hidden below.
SettingsRowWindow settingsRowWindowFor(int width, int height, int category, int selectedRow) {
    const PanelBox panel = mainPanel(width);
    SettingsRowWindow w;
    w.count = static_cast<int>(settingsCategoryRows(std::clamp(category, 0, kSettingsCategoryCount - 1)).size());
    // A list shorter than the room takes only its own length, which keeps the upper limit for
    // first at 0 and the below count at 0.
    w.visible = std::min(visibleRowCount(height), std::max(w.count, 1));
    const int selected = clampIndex(selectedRow, w.count);
    w.first = std::clamp(selected - w.visible / 2, 0, std::max(0, w.count - w.visible));
    w.hiddenAbove = w.first;
    w.hiddenBelow = std::max(0, w.count - w.first - w.visible);
    const float hintWidth = std::max(0.0f, panel.width - 44);
    // Sits at y 197 to 213, between the category's help line at 171 and the first row at 216. With
    // nothing hidden the rectangle stays zero.
    if (w.hiddenAbove > 0) w.aboveHint = {panel.x + 22, kRowsTop - kHintHeight - 3, hintWidth, kHintHeight};
    if (w.hiddenBelow > 0) {
        // Starts 2 px under the last visible row. visibleRowCount sets aside 24 px, so where at
        // least one row truly fits, the 16 px hint ends 6 px or more above the panel's bottom.
        w.belowHint = {panel.x + 22, kRowsTop + kRowStep * static_cast<float>(w.visible) + 2, hintWidth, kHintHeight};
    }
    w.panel = {panel.x, kPanelTop, panel.width, panelBottom(height) - kPanelTop};
    // Runs from the panel's left edge to 8 px short of the window's right edge, so the key help
    // may be wider than the panel.
    w.help = {panel.x, panelBottom(height) + 8, std::max(0.0f, static_cast<float>(width) - panel.x - 8), 18};
    return w;
}

std::vector<UiRow> settingsMenuLayout(int category, int selectedRow, bool inCategory) {
    return settingsMenuLayoutFor(GetScreenWidth(), GetScreenHeight(), category, selectedRow, inCategory);
}

void drawSettingsMenuScreen(const Settings& settings, int category, int selectedRow, bool inCategory,
                            std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    // Clamped before any use so that name, highlight and rows refer to one category. Without it,
    // settingsCategoryRows would fall back to the first list for a category of 9, while
    // settingsRowWindowFor would take the last.
    category = std::clamp(category, 0, kSettingsCategoryCount - 1);
    const std::string name = settingsCategoryName(category);
    drawBackdrop(settings, inCategory ? "Settings / " + name : "Settings", statusLine);
    const PanelBox panel = mainPanel(W);
    // Needed on the tile level too, which takes the panel frame and the help line's place from it.
    const SettingsRowWindow window = settingsRowWindowFor(W, H, category, selectedRow);
    drawPanel(window.panel, withAlpha255(p.panel, 244), withAlpha255(p.text, 61));

    // Draws both tiles and rows. The height is passed in because a layout rectangle includes the
    // gap to the next one; the accent bar is centred in the drawn height, 8 px from the top for a
    // 38 px bar in a 54 px tile.
    auto drawTile = [&](const UiRow& row, float drawnHeight, bool selected, float barHeight) {
        const Rectangle rect{row.x, row.y, row.width, drawnHeight};
        if (selected) {
            drawPanel(rect, p.panelRaised, p.accent);
            DrawRectangleRounded({rect.x + 8, rect.y + (drawnHeight - barHeight) / 2, 5, barHeight}, 0.8f, 4, p.accent);
        } else {
            drawPanel(rect, withAlpha255(p.panelRaised, 122), withAlpha255(p.text, 40));
        }
    };
    // Tile text starts 42 px inside the panel, 18 for the tile and 24 for its padding, and this
    // width ends it 42 px before the right edge.
    const float textWidth = panel.width - 44 - 40;
    if (!inCategory) {
        for (const UiRow& tile : settingsMenuLayoutFor(W, H, category, selectedRow, false)) {
            // Leaves at least 6 px between tiles: a step of 64 draws 54 px, a step of 48 draws 42.
            drawTile(tile, std::min(54.0f, tile.height - 6), tile.index == category, 38);
            drawTextAt(fitText(settingsCategoryName(tile.index), 20, textWidth), tile.x + 24, tile.y + 8, 20, p.text);
            drawTextAt(fitText(settingsCategoryHelp(tile.index), 15, textWidth), tile.x + 24, tile.y + 32, 15,
                       p.textDim);
        }
    } else {
        drawTextAt(fitText(name, 24, textWidth), panel.x + 20, 140, 24, p.text);
        drawTextAt(fitText(settingsCategoryHelp(category), 16, textWidth), panel.x + 20, 171, 16, p.textDim);
        const std::vector<int>& ids = settingsCategoryRows(category);
        // Clamped with the same call as in settingsRowWindowFor, so the highlighted row is the one
        // the window was placed around.
        const int selected = clampIndex(selectedRow, static_cast<int>(ids.size()));
        for (const UiRow& row : settingsMenuLayoutFor(W, H, category, selectedRow, true)) {
            drawTile(row, 28, row.index == selected, 16);
            // The layout's index is a position in the category, so it goes through the id list
            // before the table is asked for text.
            const std::string text = settingsRowText(settings, ids[static_cast<size_t>(row.index)]);
            // Text starts 22 px in and may use the width less 30, which leaves 8 px free on the
            // right.
            drawTextAt(fitText(text, 18, row.width - 30), row.x + 22, row.y + 5, 18, p.text);
        }
        drawMoreRowsHint(window.aboveHint, window.hiddenAbove, true, 14, p.accentAlt);
        drawMoreRowsHint(window.belowHint, window.hiddenBelow, false, 14, p.accentAlt);
    }
    const char* hint = inCategory ? "Click a row to adjust. Left/right also works. Esc returns to categories."
                                  : "Choose a submenu. Click or Enter opens it.";
    drawTextAt(fitText(hint, 16, window.help.width), window.help.x, window.help.y, 16, p.textDim);
}

}  // namespace kestrove
