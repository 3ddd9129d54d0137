/*
 * Places, scrolls and paints a list of collection rows that ends in a Back row, whose index is the
 * number of collections. One pair of helpers gives a row's top and says whether it fits; the click
 * rectangles, the scroll limits and the drawing all go through it, so they agree on what is on
 * screen. Drawing takes the view's first row as it stands, so the scroll position has to be
 * settled beforehand.
 */
#include "ui/song_collections_screen.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "raylib.h"

namespace kestrove {

namespace {

constexpr float kRowBox = 74;
constexpr float kBackGap = 12;
constexpr float kBackBox = 52;
constexpr float kBackClick = 64;
constexpr float kFooterSpace = 96;  // the backdrop's footer and room for the "more below" hint

// For 3 collections with row 1 on top, row 2 stands at 154 + 86 = 240 and Back (index 3) at 154 +
// 172 + 12 = 338.
float rowTop(int index, int collectionCount, int firstRow) {
    const float y = kCollectionsTop + kCollectionRowStep * static_cast<float>(index - firstRow);
    return index == collectionCount ? y + kBackGap : y;
}

// A row counts only when its whole box ends above the footer. At a height of 720 the limit is 624:
// the fifth row from the top ends at 498 + 74 = 572 and is shown, the sixth would end at 658.
bool rowShown(int index, int collectionCount, int firstRow, int screenHeight) {
    if (index < firstRow) return false;
    const float box = index == collectionCount ? kBackBox : kRowBox;
    return rowTop(index, collectionCount, firstRow) + box <= static_cast<float>(screenHeight) - kFooterSpace;
}

}  // namespace

float collectionsListWidth(int screenWidth) { return std::max(0.0f, std::min(screenWidth - 128.0f, 820.0f)); }

std::vector<UiRow> collectionsLayout(int screenWidth, int screenHeight, int collectionCount, int firstRow) {
    std::vector<UiRow> rows;
    const float width = collectionsListWidth(screenWidth);
    for (int i = 0; i <= collectionCount; ++i) {
        if (!rowShown(i, collectionCount, firstRow, screenHeight)) continue;
        // A collection's click height equals the row step, so neighbouring rectangles touch and a
        // click in the gap goes to the row above it.
        const float height = i == collectionCount ? kBackClick : kCollectionRowStep;
        rows.push_back(UiRow{64, rowTop(i, collectionCount, firstRow), width, height, i});
    }
    return rows;
}

// Tries each top row in turn until Back fits: with 10 collections at height 720 that is 6. The
// bound at the collection count ends the search in a window too short even for Back alone.
int collectionsMaxFirstRow(int screenHeight, int collectionCount) {
    int first = 0;
    while (first < collectionCount && !rowShown(collectionCount, collectionCount, first, screenHeight)) ++first;
    return first;
}

// Jumps straight up to a selection above the top row, but goes down one row at a time until the
// selection fits. With 10 collections at height 720, selecting row 7 from top row 0 stops at 3,
// where its box ends at 572.
int collectionsFirstRowFor(int screenHeight, int collectionCount, int selectedRow, int firstRow) {
    const int last = collectionsMaxFirstRow(screenHeight, collectionCount);
    int first = std::clamp(firstRow, 0, last);
    const int selected = std::clamp(selectedRow, 0, collectionCount);
    if (selected < first) first = selected;
    while (first < last && !rowShown(selected, collectionCount, first, screenHeight)) ++first;
    return first;
}

std::string collectionDownloadText(int64_t bytes) {
    return "Downloading " + formatDoubleFixed(static_cast<double>(std::max<int64_t>(bytes, 0)) / 1e6, 1) + " MB";
}

std::string collectionUnpackText(int64_t entriesDone, int64_t entryCount) {
    return "Unpacking " + formatInt(entriesDone) + "/" + formatInt(entryCount);
}

std::string collectionImportText(int64_t charts) { return "Importing " + formatInt(charts) + " charts"; }

// The rectangles handed out are the painted boxes, not the taller click areas of
// collectionsLayout. The vector is emptied first, so it can be reused from frame to frame.
void drawSongCollectionsScreen(const SongCollectionsView& view, std::vector<UiRow>* rowsOut) {
    const UiPalette p = uiPalette(view.settings);
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    const float listW = collectionsListWidth(W);
    const int n = static_cast<int>(view.rows.size());
    drawBackdrop(view.settings, "Song Collections", view.status);
    if (rowsOut) rowsOut->clear();

    for (int i = 0; i < n; ++i) {
        if (!rowShown(i, n, view.firstRow, H)) continue;
        const CollectionRowView& row = view.rows[static_cast<size_t>(i)];
        const float y = rowTop(i, n, view.firstRow);
        const Rectangle box{64, y, listW, kRowBox};
        if (rowsOut) rowsOut->push_back(UiRow{box.x, box.y, box.width, box.height, i});
        const bool selected = i == view.selectedRow;
        if (selected) {
            drawPanel(box, lerpColor(p.panelRaised, p.accent, 0.08f), p.accent);
            DrawRectangleRounded({72, y + 10, 5, 54}, 0.8f, 4, p.accent);
        } else {
            drawPanel(box, withAlphaByte(p.panelRaised, 178), withAlphaByte(p.text, 45));
        }
        // The state sits at the row's right; name and description stop short of it.
        const float stateX = 64 + listW - 176;
        // With the list at its full 820 px the state starts at 708 and the text gets 608 px; on a
        // narrow window the width stops at 0 instead of going negative.
        const float textW = std::max(0.0f, stateX - 88 - 12);
        drawTextAt(fitText(row.name, 22, textW), 88, y + 12, 22, p.text);
        drawTextAt(fitText(row.description, 15, textW), 88, y + 42, 15, p.textDim);
        if (!row.progress.empty()) {
            drawTextAt(fitText(row.progress, 15, 170), stateX, y + 26, 15, p.text);
        } else if (row.downloaded) {
            drawTextAt("Downloaded", stateX, y + 24, 17, p.accentAlt);
        } else {
            drawTextAt("Download + Import", stateX, y + 24, 17, p.accent);
        }
    }

    if (rowShown(n, n, view.firstRow, H)) {
        const float y = rowTop(n, n, view.firstRow);
        const Rectangle box{64, y, listW, kBackBox};
        if (rowsOut) rowsOut->push_back(UiRow{box.x, box.y, box.width, box.height, n});
        if (view.selectedRow == n) {
            drawPanel(box, p.panelRaised, p.accent);
        } else {
            drawPanel(box, withAlphaByte(p.panelRaised, 140), withAlphaByte(p.text, 40));
        }
        const float textW = static_cast<float>(MeasureText("Back", 20));
        drawTextAt("Back", std::floor(64 + listW / 2 - textW / 2), y + 16, 20, p.text);
    }
    // A hint that more rows wait above or below the shown ones.
    if (view.firstRow > 0) drawTextAt("more above", 64 + listW - 96, kCollectionsTop - 22, 14, p.textDim);
    // A hidden Back row means the list goes on; the hint goes 4 px under the last collection that
    // fits.
    if (!rowShown(n, n, view.firstRow, H)) {
        int lastShown = view.firstRow;
        while (lastShown + 1 < n && rowShown(lastShown + 1, n, view.firstRow, H)) ++lastShown;
        drawTextAt("more below", 64 + listW - 96, rowTop(lastShown, n, view.firstRow) + kRowBox + 4, 14, p.textDim);
    }

    // The source panel, when the window leaves room for it beside the list.
    const float px = listW + 98;
    // A window 1280 wide leaves 298 px, so the minimum of 320 applies and the panel ends at 1238,
    // within the 1264 allowed. At 1000 wide it would overrun and is left out.
    const float pw = std::max(static_cast<float>(W) - listW - 162, 320.0f);
    if (px + pw > static_cast<float>(W) - 16 || kCollectionsTop + 332 > static_cast<float>(H) - kFooterSpace) return;
    drawPanel({px, kCollectionsTop, pw, 332}, withAlphaByte(p.panel, 239), withAlphaByte(p.accentAlt, 71));
    const float tx = px + 22;
    const float tw = pw - 44;
    drawTextAt(fitText("EtternaOnline Source", 23, tw), tx, 176, 23, p.text);
    float y = 216;
    const char* const lines[] = {"Packs are downloaded from live EtternaOnline ranked ZIP links.",
                                 "ZIPs land in data/downloads/collections.",
                                 "After download, Kestrove extracts the pack and imports charts automatically."};
    for (const char* text : lines) {
        for (const std::string& line : wrapText(text, 16, tw)) {
            drawTextAt(line, tx, y, 16, p.textDim);
            y += 20;
        }
        y += 8;
    }
    for (const std::string& line : wrapText("The extracted folders are kept under imported/ for rescans.", 16, tw)) {
        drawTextAt(line, tx, y, 16, p.accentAlt);
        y += 20;
    }
    // Wrapped text above may push the source line down, but it never stands higher than 384.
    y = std::max(y + 12, 384.0f);
    // The address gets a line of its own where the panel is too narrow for both.
    drawTextAt("Source", tx, y, 15, p.textDim);
    // Beside its label the address starts 100 px into the text area, so only tw - 100 is left for
    // it there.
    const bool ownLine = static_cast<float>(MeasureText(view.sourceAddress.c_str(), 17)) > tw - 100;
    const int size = ownLine ? fitFontSize(view.sourceAddress, 17, static_cast<int>(tw)) : 17;
    drawTextAt(fitText(view.sourceAddress, size, ownLine ? tw : tw - 100), ownLine ? tx : px + 122,
               ownLine ? y + 22 : y, static_cast<float>(size), p.accent);
}

}  // namespace kestrove
