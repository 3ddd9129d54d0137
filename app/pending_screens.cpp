/*
 * Computes screen rectangles, menu texts and the song list from plain inputs, mostly without
 * state. The song list runs in a chain: filteredSongList fills the cache with library indices,
 * selectedChartIndex turns a row of that list back into a library index or -1, and
 * difficultyChipLayout asks songCharts which charts get a chip. songSelectLayout must run before
 * the row, chip and mod layouts, which place themselves inside its panels. The last field of each
 * UiRow is the item's index, so a row can be matched to its label or action. changeQuickMod is the
 * one function here that alters settings and the match.
 */
#include "app/pending_screens.h"

#include <algorithm>

namespace kestrove {

// Rebuilds the list on each call, in library order, with entries whose title contains the query;
// the match is case-sensitive and an empty query keeps everything. The returned reference is the
// cache's own vector, so the next call with that cache overwrites it.
const std::vector<int32_t>& filteredSongList(const ChartLibrary& library, SongSelectCache& cache,
                                             std::string_view query, int32_t) {
    cache.songList.clear();
    for (size_t i = 0; i < library.entries.size(); ++i) {
        if (library.entries[i].title.find(query) != std::string::npos) cache.songList.push_back(static_cast<int32_t>(i));
    }
    cache.listDirty = false;
    return cache.songList;
}

// An index outside the library gives an empty list, so callers can pass the -1 of
// selectedChartIndex straight in.
std::vector<int32_t> songCharts(const ChartLibrary& library, int32_t chartIndex, const SongSelectCache&) {
    if (chartIndex < 0 || static_cast<size_t>(chartIndex) >= library.entries.size()) return {};
    return {chartIndex};
}

int32_t selectedChartIndex(const ChartLibrary& library, const std::vector<int32_t>& songList, int32_t row, int32_t,
                           const SongSelectCache&) {
    if (row < 0 || static_cast<size_t>(row) >= songList.size()) return -1;
    const int32_t index = songList[static_cast<size_t>(row)];
    // The list may be older than the library, so the index is checked again. A negative index
    // becomes huge as size_t and also ends up as -1.
    return static_cast<size_t>(index) < library.entries.size() ? index : -1;
}

int32_t difficultyPositionOf(const ChartLibrary&, int32_t, const SongSelectCache&) { return 0; }

// Stepping back adds 3 instead of subtracting 1, so the remainder stays non-negative: mode 0 goes
// back to (0 + 3) % 4 = 3, and mode 3 goes forward to 0. A delta of 0 counts as forward.
int32_t stepSongSortMode(int32_t sortMode, int delta) { return (sortMode + (delta < 0 ? 3 : 1)) % 4; }

std::vector<UiRow> pauseMenuLayout(int width, int height) {
    // The dialog is at most 440 wide with 26 of padding on each side. At 1280x720 the rows start
    // at x 446, are 388 wide, and sit at y 297, 345, 393 and 441.
    const float d = static_cast<float>(std::min(width - 80, 440));
    const float x = width / 2.0f - d / 2 + 26;
    std::vector<UiRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back(UiRow{x, height / 2.0f - 63 + 48.0f * i, d - 52, 48, i});
    return rows;
}

std::vector<UiRow> quitConfirmLayout(int width, int height) {
    const float d = static_cast<float>(std::min(width - 80, 520));
    // The 66 is two paddings of 26 plus the gap of 14 between the buttons. At width 1280 each
    // button is 227 wide, at x 406 and 647.
    const float bw = (d - 66) / 2;
    const float x = width / 2.0f - d / 2 + 26;
    const float y = height / 2.0f + 39;
    return {UiRow{x, y, bw, 42, 0}, UiRow{x + bw + 14, y, bw, 42, 1}};
}

std::vector<UiRow> resultsLayout(int width, int height) {
    // Three buttons share the width left after two gaps of 12, capped at 210 each; the floor of
    // 260 keeps the width positive in a tiny window. At width 1280 they start at x 313, 535 and
    // 757.
    const float bw = std::min((std::max(width - 88.0f, 260.0f) - 24) / 3, 210.0f);
    const float x0 = width / 2.0f - (3 * bw + 24) / 2;
    std::vector<UiRow> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(UiRow{x0 + i * (bw + 12), height - 62.0f, bw, 38, i});
    return rows;
}

Rectangle skipIntroButtonRect(int width) { return Rectangle{width - 214.0f, 116, 170, 42}; }

// Single player is settled first, so its text ignores setComplete. Elsewhere a roundWinner other
// than 1 is credited to the second side: in a bot battle with the set complete that gives "Bot
// Wins Set".
std::string resultBannerText(const Match& match) {
    if (match.mode == MatchMode::Singleplayer) return match.roundWinner == 1 ? "Stage Clear" : "Stage Failed";
    const std::string who =
        match.roundWinner == 1 ? "Player 1" : (match.mode == MatchMode::BotBattle ? "Bot" : "Player 2");
    return who + (match.setComplete ? " Wins Set" : " Wins Round");
}

SongSelectLayout songSelectLayout(int width, int height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float side = std::clamp(0.34f * w, 390.0f, 560.0f);
    const float tall = std::max(h - 210, 420.0f);
    // Aggregate initialization follows the field order of SongSelectLayout: detail panel, list
    // panel, list header, footer. The 112 is two margins of 44 plus a gap of 24 between the
    // panels; at width 1280 the list is 435.2 wide and the detail panel 732.8.
    return SongSelectLayout{{44, 124, w - 112 - side, tall}, {w - 44 - side, 124, side, tall},
                            {w - 44 - side, 124, side, 44}, {44, h - 68, w - 88, 48}};
}

std::vector<UiRow> songSelectRowLayout(const SongSelectLayout& layout, int count, int selected) {
    std::vector<UiRow> rows;
    const int visible = std::max(1, static_cast<int>((layout.listPanel.height - 78) / 66));
    // Keeps the selection near the middle and stops at both ends. With 6 visible of 50, selecting
    // 10 shows rows 7 to 12 and selecting 49 shows 44 to 49. The inner max matters because
    // std::clamp needs its upper bound no lower than its lower one when the list is short.
    const int first = std::clamp(selected - visible / 2, 0, std::max(0, count - visible));
    for (int i = first; i - first < visible && i < count; ++i) {
        rows.push_back(UiRow{layout.listPanel.x, layout.listPanel.y + 66 + 66.0f * (i - first), layout.listPanel.width,
                             66, i});
    }
    return rows;
}

std::vector<UiRow> difficultyChipLayout(const SongSelectLayout& layout, const ChartLibrary& library,
                                        int32_t chartIndex, const SongSelectCache& cache) {
    std::vector<UiRow> rows;
    const std::vector<int32_t> charts = songCharts(library, chartIndex, cache);
    float x = layout.detailPanel.x + 30;
    for (size_t i = 0; i < charts.size() && i < 6; ++i) {
        // The index stored is the position within songCharts, not a library index.
        rows.push_back(UiRow{x, layout.detailPanel.y + 380, 120, 34, static_cast<int>(i)});
        x += 130;
    }
    return rows;
}

std::vector<UiRow> songSelectModsLayout(const SongSelectLayout& layout) {
    std::vector<UiRow> rows;
    // Four columns: 84 is two paddings of 30 plus three gaps of 8. Mod 5 lands in column 1 of the
    // second row, since i / 4 is integer division.
    const float cw = (layout.detailPanel.width - 84) / 4;
    for (int i = 0; i < kQuickModCount; ++i) {
        rows.push_back(UiRow{layout.detailPanel.x + 30 + (i % 4) * (cw + 8), layout.detailPanel.y + 216 + (i / 4) * 40.0f,
                             cw, 32, i});
    }
    return rows;
}

std::vector<UiRow> mainMenuLayout(int width) {
    std::vector<UiRow> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(UiRow{64, 156 + 70.0f * i, static_cast<float>(std::min(width - 88, 600)), 70, i});
    }
    return rows;
}

std::string mainMenuItemLabel(int index) {
    // The order must match the row indices of mainMenuLayout, which makes eight rows as well.
    static const char* const labels[] = {"Singleplayer Dance", "Bot Battle", "Multiplayer", "Tutorial",
                                         "Song Collections",   "Assets",     "Settings",    "Quit"};
    return index >= 0 && index < 8 ? labels[index] : "";
}

bool changeQuickMod(Settings& settings, Match& match, int row, int delta) {
    // Other rows change nothing and return false. Row 5 is a two-state switch, so the direction of
    // delta makes no difference.
    if (row != 5) return false;
    (void)delta;
    settings.autoplay = !settings.autoplay;
    // The running match holds its own autoplay flag, so it has to be told along with the settings.
    match.setAutoplay(settings.autoplay);
    return true;
}

std::string modifierSummary(const Settings& settings, bool) { return settings.autoplay ? "Autoplay" : "No mods"; }

}  // namespace kestrove
