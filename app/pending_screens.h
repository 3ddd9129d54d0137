// Stand-ins for the screen layouts, texts and drawings other branches are
// building, with the names they will have. Each goes when its piece lands.
#pragma once

#include <string>
#include <vector>

#include "content/chart_library.h"
#include "core/settings.h"
#include "engine/match.h"
#include "ui/ui_kit.h"

namespace kestrove {

// Song select's list, kept by the caller between calls and passed to the lookup functions.
struct SongSelectCache {
    // Starts true so that a new cache counts as unfilled; filteredSongList sets it false after
    // filling songList. Set it again when the library or the query changes.
    bool listDirty = true;
    bool groupsDirty = true;
    // Each element is an index into library.entries, and its position here is the row on screen.
    // Changing the order of the library makes these indices point at other songs.
    std::vector<int32_t> songList;
};
const std::vector<int32_t>& filteredSongList(const ChartLibrary& library, SongSelectCache& cache,
                                             std::string_view query, int32_t sortMode);
std::vector<int32_t> songCharts(const ChartLibrary& library, int32_t chartIndex, const SongSelectCache& cache);
// Returns -1 for a row outside the list, including any row of an empty one; check for it before
// indexing the library.
int32_t selectedChartIndex(const ChartLibrary& library, const std::vector<int32_t>& songList, int32_t row,
                           int32_t difficulty, const SongSelectCache& cache);
int32_t difficultyPositionOf(const ChartLibrary& library, int32_t chartIndex, const SongSelectCache& cache);
int32_t stepSongSortMode(int32_t sortMode, int delta);

std::vector<UiRow> pauseMenuLayout(int width, int height);
std::vector<UiRow> quitConfirmLayout(int width, int height);
std::vector<UiRow> resultsLayout(int width, int height);
Rectangle skipIntroButtonRect(int width);
std::string resultBannerText(const Match& match);

// Panels in window pixels. songSelectLayout fills this by position, so reordering the fields would
// swap the panels without a compile error.
struct SongSelectLayout {
    Rectangle detailPanel{};
    Rectangle listPanel{};
    Rectangle listHeader{};
    Rectangle footer{};
};
SongSelectLayout songSelectLayout(int width, int height);
// Each row's index is its place in the whole list, not among the visible rows, so a clicked row
// can be used as the new selection directly.
std::vector<UiRow> songSelectRowLayout(const SongSelectLayout& layout, int count, int selected);
std::vector<UiRow> difficultyChipLayout(const SongSelectLayout& layout, const ChartLibrary& library,
                                        int32_t chartIndex, const SongSelectCache& cache);
std::vector<UiRow> songSelectModsLayout(const SongSelectLayout& layout);

std::vector<UiRow> mainMenuLayout(int width);
std::string mainMenuItemLabel(int index);

// Sets how many cells songSelectModsLayout makes; at four per row, 11 fill two rows and three
// cells of a third.
inline constexpr int kQuickModCount = 11;
bool changeQuickMod(Settings& settings, Match& match, int row, int delta);
std::string modifierSummary(const Settings& settings, bool includeBotStyle);

}  // namespace kestrove
