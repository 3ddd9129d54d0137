// The first-run setup screen: four rows (scan the other games' song folders,
// the known-path detection switch, continue, open settings) beside the
// library panel that lists the detected folders and, while a scan runs in
// the background, its progress.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "raylib.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr int kFirstRunRowCount = 4;
// Folder lines the panel lists before its "+N more" line.
inline constexpr int kFirstRunMaxFolderLines = 8;

// How far a background scan of song folders has come.
struct LibraryScanProgress {
    bool running = false;
    int32_t foldersDone = 0;
    int32_t folderCount = 0;
    int32_t chartsFound = 0;
};

// Where the library panel and its parts go in a window of this size.
struct FirstRunPanelLayout {
    Rectangle panel{};
    Rectangle infoBox{};
    bool visible = false;  // false when the window leaves the panel too narrow or short
    int folderLines = 0;   // folder lines shown for the folder count given
    bool overflowLine = false;
    // The info box's two notes wrapped to its width; lines from infoDimFrom on belong to the second.
    std::vector<std::string> infoLines;
    int infoDimFrom = 0;
    // Without folders: the "none found" note and, from emptyDimFrom on, the
    // drop hint, wrapped to the panel and kept to the lines that end 8 px above the info box.
    std::vector<std::string> emptyLines;
    int emptyDimFrom = 0;
};
// The top of line i of `emptyLines` (the drop hint starts 12 px lower).
float firstRunEmptyLineY(const FirstRunPanelLayout& layout, int i);

// "Scan Etterna / osu! Libraries", "Detect Known Paths: On"/"Off",
// "Continue", "Open Settings"; "" for any other row.
std::string firstRunSetupRowText(int row, const Settings& settings);

// The four clickable rows: x 64, y 154 + 66 i, width min(W - 128, 560) (never
// below 0), height 66, so a click in the gap under a row still picks it.
std::vector<UiRow> firstRunSetupLayout(int screenWidth);

// The panel right of the rows and the info box at its foot. Folder lines
// stop above the info box: on a short window fewer than eight are listed and
// the "+N more" line takes the last place.
FirstRunPanelLayout firstRunPanelLayout(int screenWidth, int screenHeight, size_t folderCount);

// "Scanning folder 2 of 5..." and "1234 charts found so far" while a scan
// runs (the folder number never passes the count).
std::string scanProgressFolderText(const LibraryScanProgress& progress);
std::string scanProgressChartText(const LibraryScanProgress& progress);

// Draws the screen; `rows`, when given, receives the drawn row boxes.
void drawFirstRunSetupScreen(const Settings& settings, const std::vector<std::filesystem::path>& folders,
                             int selectedRow, std::string_view status, const LibraryScanProgress& scan,
                             std::vector<UiRow>* rows = nullptr);

}  // namespace kestrove
