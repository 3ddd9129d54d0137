// The song select screen's per-frame step: selection, difficulty, sort and
// search, the quick-mods panel, starting a play or a replay, and the music
// preview and background that follow the selection.
#pragma once

#include <filesystem>
#include <string>

#include "app/app_state.h"

namespace kestrove {

// What song select previews for one chart.
struct SongPreviewRequest {
    std::string chartId;
    std::filesystem::path musicPath;
    std::filesystem::path imagePath;
    double previewStart = 0;
    double previewLength = 0;
};

void stepSongSelect(AppState& app);

// The selected row clamped into the list and the difficulty put on the
// row's own chart (after a drop or any other library change).
void clampSongSelection(AppState& app);

// The library index of the chart under the selection, or -1.
int32_t selectedSongChartIndex(AppState& app);

// The entry's own paths and window; a chart read from the file fills what
// the entry lacks (no image, or no preview window).
SongPreviewRequest makeSongPreviewRequest(const ChartLibrary& library, const SongRecord& chart);

// Starts the chart under the selection in the play mode, with a recording.
void startSelectedChart(AppState& app);

}  // namespace kestrove
