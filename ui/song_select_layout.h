// Where everything of the song select screen lies, from the window size and
// the models alone: the draw function and the shell's input step both use
// these, so what is drawn and what is clicked never disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/chart_library.h"
#include "core/settings.h"
#include "platform/rl/raylib.h"
#include "ui/song_list.h"
#include "ui/ui_kit.h"

namespace kestrove {

// The four regions: detail panel (left), song list (right) with its header
// strip (search and sort), and the footer with key hints and the status line.
struct SongSelectLayout {
    Rectangle detailPanel{};
    Rectangle listPanel{};
    Rectangle listHeader{};
    Rectangle footer{};
};

// The list is 0.34 of the width within 390..560 px, but never wider than the
// detail panel, so a narrow window shares the width and no panel goes below
// 0. The panels end 18 px above the footer at any height (at least 144 px).
SongSelectLayout songSelectLayout(float width, float height);

// Positions inside the detail panel. Below 760 px of panel height the header
// and mods move up, lines sit closer and, on a panel wide enough, the local
// leaderboard, online leaderboard and replay stand side by side ("compact").
// Each lower block is shown only where it fits whole above `contentBottom`
// (the replay block only needs its first line there: later lines are cut);
// no block overlaps another or the fingerprint strip.
struct SongSelectDetailLayout {
    bool compact = false;
    Rectangle hero{};
    float titleY = 0;
    int titleSize = 36;
    float artistY = 0;
    int artistSize = 20;
    float formatY = 0;
    float pillsY = 0;
    float pillHeight = 32;
    Rectangle modsPanel{};
    float chipsLabelY = 0;
    float lowerY = 0;          // top of the leaderboard and replay columns
    float lowerLineStep = 28;  // line step of the local board
    float lowerFirstLine = 40; // from a block's heading to its first line
    int lowerHeadingSize = 22;
    float onlineFirstLine = 38;  // the online board's own heading gap and line step
    float onlineLineStep = 26;
    float replayLineStep = 30;
    float contentBottom = 0;
    Rectangle localBoard{};
    Rectangle onlineBoard{};
    Rectangle replayPanel{};
    bool localShown = false;
    bool onlineShown = false;
    bool replayShown = false;
    Rectangle miniMap{};
    bool miniMapShown = false;
};
SongSelectDetailLayout songSelectDetailLayout(const SongSelectLayout& layout, const Settings& settings);

// The rightmost 170 px of the list header (at most half of it) sort; the rest opens the search.
Rectangle songSelectSortButtonRect(const SongSelectLayout& layout);

// How many song tiles fit, and which row is drawn first for a selection
// (kept in the middle, stopping at the ends).
int songSelectVisibleRows(const SongSelectLayout& layout);
int songSelectFirstRow(const SongSelectLayout& layout, int songCount, int selectedRow);
// The click rectangles of the visible songs (66 px each), index = song row.
std::vector<UiRow> songSelectRowLayout(const SongSelectLayout& layout, int songCount, int selectedRow);
// The drawn tile at screen position k: the selected one sticks out 18 px to the left.
Rectangle songSelectTileRect(const SongSelectLayout& layout, int k, bool selected);

// The quick-mods panel and its eleven cells, four to a line (index = quick-mod row).
Rectangle songSelectModsPanelRect(const SongSelectLayout& layout);
std::vector<UiRow> songSelectModsLayout(const SongSelectLayout& layout);

// Where the "Difficulties" label stands: above the chips, or on a compact
// panel at the left of their single line.
Vector2 difficultyChipsLabelAt(const SongSelectLayout& layout);
// The chip label of one difficulty: "Hard 12", fitted to 130 px at size 15.
std::string difficultyChipLabel(const SongRecord& chart);
// One chip per difficulty of the chart's song that fits in two lines (one on a compact panel)
// (index = position in its difficulty list); none for a chart outside the library.
std::vector<UiRow> difficultyChipLayout(const SongSelectLayout& layout, const ChartLibrary& library,
                                        int32_t chartIndex, const SongSelectCache& cache);

// What a left click on song select hits, tried in this order.
enum class SongSelectTarget : int32_t { None = 0, SortButton, SearchField, DifficultyChip, QuickModCell, SongRow };
struct SongSelectHit {
    SongSelectTarget target = SongSelectTarget::None;
    int index = -1;  // chip position, quick-mod row or song row
};
// Chips count only with a non-empty list (and whether or not they are shown).
SongSelectHit songSelectHitTest(const SongSelectLayout& layout, Vector2 point, const ChartLibrary& library,
                                const std::vector<int32_t>& songList, int selectedRow, const SongSelectCache& cache);

// One frame of the search field's keys. While it is focused, typed characters
// 32..126 are appended and Backspace removes the last one; then the slash key
// toggles the focus. The slash that closes the field is a command, not text,
// so its '/' is never appended. `queryChanged` asks the caller to go back to
// the first row and rebuild the list.
struct SearchTextStep {
    bool queryChanged = false;
    bool focusToggled = false;
};
SearchTextStep stepSearchText(std::string& query, bool& focused, const std::vector<int>& typedChars,
                              bool backspacePressed, bool slashPressed);

}  // namespace kestrove
