// The assets screen: the active noteskin, board skin and hit-sound pack as
// three rows with Back, and the Skin Library panel describing the selected
// kind of pack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/asset_catalog.h"
#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr int kAssetsRowCount = 4;
inline constexpr int kAssetsBackRow = 3;

// "Noteskin: " + id (or "Default"), "Board Skin: ...", "Hit Sounds: ...",
// "Back"; "" for any other row.
std::string assetRowLabel(int row, const Settings& settings);

// Where the row list and the panel sit. Below 1686 px the list gives up width
// so the panel keeps a readable width and never leaves the window.
// The panel starts at y 154 and is as tall as its cards.
struct AssetsGeometry {
    float listWidth = 0;
    float panelX = 0;
    float panelWidth = 0;
};
AssetsGeometry assetsGeometry(int width);

// The four row rectangles {64, 154 + 66 i, listWidth, 54}, index i.
std::vector<UiRow> assetsLayoutFor(int width);
std::vector<UiRow> assetsLayout();  // current window

// The Skin Library panel and its cards, with the wrapped hint and manifest
// note. When the stacked cards would reach the footer (72 px) the gaps and
// the active card shrink and the note box moves under the row list.
// An empty panel (width 0) means the window is too narrow to show it.
struct AssetsPanelLayout {
    Rectangle panel{};
    Rectangle activeCard{};
    Rectangle previewCard{};
    Rectangle noteBox{};
    float keyPanelHeight = 0;
    std::vector<std::string> hint;
    std::vector<std::string> note;
};
AssetsPanelLayout assetsPanelLayout(int width, int height);

void drawAssetsScreen(const Settings& settings, const AssetCatalog& catalog, int selectedRow,
                      std::string_view statusLine);

}  // namespace kestrove
