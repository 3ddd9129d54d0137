// The song collections screen: one row per built-in collection with its name,
// description and state (downloaded, or the progress of a running download),
// a Back row, and the source panel naming where the packs come from. The rows
// scroll so every one, Back included, stays reachable on a short window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr float kCollectionsTop = 154;
inline constexpr float kCollectionRowStep = 86;

// What one collection row shows.
struct CollectionRowView {
    std::string name;
    std::string description;
    bool downloaded = false;  // unpacked and imported
    std::string progress;     // while its download or import runs; replaces the state text
};

struct SongCollectionsView {
    const Settings& settings;
    std::vector<CollectionRowView> rows;
    int selectedRow = 0;  // rows.size() is Back
    int firstRow = 0;     // the row drawn at the top of the list
    std::string_view status;
    std::string sourceAddress;  // the pack service's page
};

// min(W - 128, 820), never below 0.
float collectionsListWidth(int screenWidth);

// The clickable rectangles of the rows fully shown with `firstRow` at the
// top: a collection's spans the gap to the next row (86 px), Back's is 64 px,
// 12 px below the last collection. Rows above `firstRow` or past the footer
// are left out.
std::vector<UiRow> collectionsLayout(int screenWidth, int screenHeight, int collectionCount, int firstRow);

// The top row that keeps `selectedRow` in view, moving `firstRow` as little as
// possible; always between 0 and the last top row that still shows Back.
int collectionsFirstRowFor(int screenHeight, int collectionCount, int selectedRow, int firstRow);
// The last top row that still shows Back (0 when everything fits).
int collectionsMaxFirstRow(int screenHeight, int collectionCount);

// "Downloading 3.4 MB", "Unpacking 12/40" (entries), "Importing 37 charts".
std::string collectionDownloadText(int64_t bytes);
std::string collectionUnpackText(int64_t entriesDone, int64_t entryCount);
std::string collectionImportText(int64_t charts);

// Paints the screen; `rows`, when given, receives the drawn row boxes.
void drawSongCollectionsScreen(const SongCollectionsView& view, std::vector<UiRow>* rows = nullptr);

}  // namespace kestrove
