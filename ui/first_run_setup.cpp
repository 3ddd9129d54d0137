/*
 * Draws the first-run menu next to a panel that lists detected song folders and, in a box at its
 * foot, either import notes or scan progress. firstRunPanelLayout decides beforehand how many
 * lines fit and where text is cut; drawFirstRunSetupScreen then paints what the layout holds
 * without measuring the lists again. The info box is placed first, from the bottom up, because the
 * folder list or the empty-list notes get the space above it. On a small window the panel is
 * dropped and the menu remains.
 */
#include "ui/first_run_setup.h"

#include <algorithm>

#include "core/number_text.h"

namespace kestrove {

namespace {

constexpr float kRowsX = 64;
constexpr float kRowsY = 154;
constexpr float kRowPitch = 66;
constexpr float kFolderY = 252;
constexpr float kFolderPitch = 30;
constexpr int kFolderSize = 16;
constexpr int kInfoSize = 16;
constexpr float kInfoPitch = 24;
constexpr const char* kInfoImport = "Kestrove imports .sm, .ssc, .osu, and transferred .kvc charts.";
constexpr const char* kNoFolders = "No existing Etterna, StepMania, or osu! song folders were found.";
constexpr const char* kDropLater = "You can still drop song folders onto the window after setup.";
constexpr const char* kInfoPacks = "Custom SFX packs can be dropped as manifest.ini folders under assets.";
// Narrower or shorter than this, the panel's texts no longer fit and it is left out.
constexpr float kMinPanelWidth = 220;
constexpr float kMinPanelHeight = 200;

// 128 is a 64 px margin on either side; a window narrower than that gives 0, not a negative width.
float listWidth(int screenWidth) { return std::max(0.0f, static_cast<float>(std::min(screenWidth - 128, 560))); }

// A note of the info box wrapped to the width, at most two lines (the second cut with "...").
std::vector<std::string> infoNoteLines(std::string_view text, float width) {
    std::vector<std::string> lines = wrapText(text, kInfoSize, width);
    if (lines.size() <= 2) return lines;
    // All text from the second line on is joined again before fitText cuts it, so the second line
    // is filled as far as the width allows.
    std::string rest = lines[1];
    for (size_t i = 2; i < lines.size(); ++i) rest += " " + lines[i];
    lines.resize(2);
    lines[1] = fitText(rest, kInfoSize, width);
    return lines;
}

// The added half guards against float error: 244 becomes 244.5 / 255, and scaling that back and
// truncating gives 244 again, not 243.
Color alphaByte(Color color, int alpha) { return colorWithAlpha(color, (static_cast<float>(alpha) + 0.5f) / 255.0f); }

// A line of panel text, shrunk until it fits the panel's inner width.
void drawPanelLine(std::string_view text, float x, float y, int size, float maxWidth, Color color) {
    drawTextAt(text, x, y, static_cast<float>(fitFontSize(text, size, static_cast<int>(maxWidth))), color);
}

}  // namespace

std::string firstRunSetupRowText(int row, const Settings& settings) {
    switch (row) {
        case 0: return "Scan Etterna / osu! Libraries";
        case 1: return std::string("Detect Known Paths: ") + onOffText(settings.autoScanLibraries);
        case 2: return "Continue";
        case 3: return "Open Settings";
        default: return "";
    }
}

std::vector<UiRow> firstRunSetupLayout(int screenWidth) {
    std::vector<UiRow> rows;
    const float width = listWidth(screenWidth);
    for (int i = 0; i < kFirstRunRowCount; ++i) {
        // These rectangles take the full 66 px pitch and touch each other, while the screen draws
        // its rows 54 px high.
        rows.push_back({kRowsX, kRowsY + kRowPitch * static_cast<float>(i), width, kRowPitch, i});
    }
    return rows;
}

FirstRunPanelLayout firstRunPanelLayout(int screenWidth, int screenHeight, size_t folderCount) {
    FirstRunPanelLayout layout;
    const float W = static_cast<float>(screenWidth);
    const float H = static_cast<float>(screenHeight);
    const float listW = listWidth(screenWidth);
    // A 1280 by 720 window gives a 560 px list and a panel at 662, 554 wide and 446 high. The
    // right edge stays 64 px and the bottom 120 px from the window's edges.
    layout.panel = {listW + 102, kRowsY, std::max(0.0f, W - listW - 166), std::clamp(H - 274, 0.0f, 500.0f)};
    const float boxWidth = std::max(0.0f, layout.panel.width - 48);
    layout.infoLines = infoNoteLines(kInfoImport, boxWidth - 32);
    // Index of the first line of the second note; the drawing uses it to switch to the dim colour.
    layout.infoDimFrom = static_cast<int>(layout.infoLines.size());
    for (std::string& line : infoNoteLines(kInfoPacks, boxWidth - 32)) layout.infoLines.push_back(std::move(line));
    // Two lines fill the 70-px box; each wrapped line beyond them makes it taller.
    const float boxHeight = std::max(70.0f, 22 + kInfoPitch * static_cast<float>(layout.infoLines.size()));
    layout.infoBox = {layout.panel.x + 24, layout.panel.y + layout.panel.height - 34 - boxHeight, boxWidth, boxHeight};
    // With the list at its full 560 px, the limits mean a window of at least 946 by 474. The info
    // box is already filled in when the function returns early, but the folder and empty-list
    // lines are not.
    layout.visible = layout.panel.width >= kMinPanelWidth && layout.panel.height >= kMinPanelHeight;
    if (!layout.visible) return layout;
    // Places for 16-px lines from the first folder line down to 8 px above the info box.
    const float room = layout.infoBox.y - 8 - kFolderSize - kFolderY;
    // The test for negative room is needed because the cast truncates towards zero, so -10 / 30
    // would still count as one place. A room of 220 gives 7 + 1 = 8 places.
    const int places = room < 0 ? 0 : static_cast<int>(room / kFolderPitch) + 1;
    // The cap makes the cast from size_t to int safe for any folder count.
    const int count = static_cast<int>(std::min<size_t>(folderCount, 1000000));
    int lines = std::min(count, kFirstRunMaxFolderLines);
    bool overflow = count > lines;
    if (lines + (overflow ? 1 : 0) > places) {
        // One place is given up for the "+N more" line. Six folders with five places, if the line
        // limit allows that many, become four folders and "+2 more".
        lines = std::max(0, places - 1);
        overflow = count > lines;
    }
    layout.folderLines = lines;
    layout.overflowLine = overflow;
    if (count == 0) {
        const float inner = layout.panel.width - 48;
        const float limit = layout.infoBox.y - 8;
        // Adds one note line by line and returns false as soon as a line does not fit. The line is
        // appended before it is measured because its position depends on its index.
        auto add = [&](const char* note) {
            const size_t noteStart = layout.emptyLines.size();
            std::vector<std::string> wrapped = wrapText(note, 17, inner);
            for (size_t k = 0; k < wrapped.size(); ++k) {
                const int i = static_cast<int>(layout.emptyLines.size());
                layout.emptyLines.push_back(wrapped[k]);
                if (firstRunEmptyLineY(layout, i) + 17 > limit) {
                    layout.emptyLines.pop_back();
                    // A sentence never stops mid-way without a word: its last
                    // kept line ends in "..." for the rest.
                    if (layout.emptyLines.size() > noteStart) {
                        std::string rest = layout.emptyLines.back();
                        for (size_t j = k; j < wrapped.size(); ++j) rest += " " + wrapped[j];
                        layout.emptyLines.back() = fitText(rest, 17, inner);
                    }
                    return false;
                }
            }
            return true;
        };
        if (add(kNoFolders)) {
            // Has to be set before the second note is added, since firstRunEmptyLineY uses it to
            // put 12 px above that note, and the fit test must include this gap.
            layout.emptyDimFrom = static_cast<int>(layout.emptyLines.size());
            add(kDropLater);
        } else {
            layout.emptyDimFrom = static_cast<int>(layout.emptyLines.size());
        }
    }
    return layout;
}

// Used for both the fit test and the drawing, so a line that passed the test is drawn exactly
// where it was measured. With two lines in the first note they sit at 252 and 274, and the hint
// starts at 252 + 44 + 12 = 308.
float firstRunEmptyLineY(const FirstRunPanelLayout& layout, int i) {
    const bool hint = layout.emptyDimFrom > 0 && i >= layout.emptyDimFrom;
    return kFolderY + 22 * static_cast<float>(i) + (hint ? 12.0f : 0.0f);
}

std::string scanProgressFolderText(const LibraryScanProgress& progress) {
    // The folder being worked on is one past those finished. The upper limit stops the text at "3
    // of 3" when all three are done, instead of showing 4.
    const int32_t current = std::min(progress.foldersDone + 1, std::max(progress.folderCount, 1));
    return "Scanning folder " + formatInt(current) + " of " + formatInt(progress.folderCount) + "...";
}

std::string scanProgressChartText(const LibraryScanProgress& progress) {
    return formatInt(progress.chartsFound) + (progress.chartsFound == 1 ? " chart" : " charts") + " found so far";
}

void drawFirstRunSetupScreen(const Settings& settings, const std::vector<std::filesystem::path>& folders,
                             int selectedRow, std::string_view status, const LibraryScanProgress& scan,
                             std::vector<UiRow>* rows) {
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    drawBackdrop(settings, "First Setup", status);

    std::vector<std::string> items;
    for (int i = 0; i < kFirstRunRowCount; ++i) items.push_back(firstRunSetupRowText(i, settings));
    std::vector<UiRow> drawn = drawMenuList(settings, items, selectedRow, kRowsX, kRowsY, listWidth(W), 54);
    // The caller gets the rectangles as drawMenuList returned them, or passes null to do without.
    // This comes before the visibility check, so they are handed out even when the panel is
    // hidden.
    if (rows) *rows = std::move(drawn);

    const FirstRunPanelLayout layout = firstRunPanelLayout(W, H, folders.size());
    if (!layout.visible) return;
    drawPanel(layout.panel, alphaByte(p.panel, 244), alphaByte(p.text, 61));
    const float tx = layout.panel.x + 24;
    const float inner = layout.panel.width - 48;
    drawPanelLine("Library Scanner", tx, 176, 25, inner, p.text);
    drawPanelLine("Detected folders", tx, 218, 16, inner, p.textDim);
    if (folders.empty()) {
        // Wrapped rather than shrunk, so the lines stay readable on a narrow panel.
        for (size_t i = 0; i < layout.emptyLines.size(); ++i) {
            const int k = static_cast<int>(i);
            drawTextAt(layout.emptyLines[i], tx, firstRunEmptyLineY(layout, k), 17,
                       k < layout.emptyDimFrom ? p.text : p.textDim);
        }
    } else {
        for (int i = 0; i < layout.folderLines; ++i) {
            // The index stays in range because the layout was made from this list's size and
            // folderLines is at most that count.
            const std::string line = fitText(folders[static_cast<size_t>(i)].string(), kFolderSize, inner);
            drawTextAt(line, tx, kFolderY + kFolderPitch * static_cast<float>(i), kFolderSize,
                       i == 0 ? p.accentAlt : p.text);
        }
        if (layout.overflowLine) {
            // Counts from the real list size, not from the capped count used in the layout.
            const std::string more = "+" + formatInt(static_cast<int64_t>(folders.size()) - layout.folderLines) + " more";
            drawTextAt(more, tx, kFolderY + kFolderPitch * static_cast<float>(layout.folderLines), kFolderSize,
                       p.textDim);
        }
    }

    const Rectangle box = layout.infoBox;
    drawPanel(box, alphaByte(p.panelRaised, 183), alphaByte(p.accentAlt, 86));
    const float boxInner = box.width - 32;
    // While a scan runs, its progress replaces the import notes in the same box. Even at the
    // minimum height of 70 px the second line ends at 50 and the bar starts at 58.
    if (scan.running) {
        drawPanelLine(scanProgressFolderText(scan), box.x + 16, box.y + 12, 16, boxInner, p.text);
        drawPanelLine(scanProgressChartText(scan), box.x + 16, box.y + 34, 16, boxInner, p.textDim);
        // The test avoids dividing by zero before the folder count is known, and the clamp keeps
        // the bar inside its track.
        const float fraction =
            scan.folderCount > 0 ? std::clamp(static_cast<float>(scan.foldersDone) / scan.folderCount, 0.0f, 1.0f) : 0;
        const Rectangle track{box.x + 16, box.y + box.height - 12, boxInner, 4};
        DrawRectangleRec(track, alphaByte(p.text, 40));
        DrawRectangleRec({track.x, track.y, track.width * fraction, track.height}, p.accent);
    } else {
        for (size_t i = 0; i < layout.infoLines.size(); ++i)
            drawTextAt(layout.infoLines[i], box.x + 16, box.y + 14 + kInfoPitch * static_cast<float>(i), kInfoSize,
                       static_cast<int>(i) < layout.infoDimFrom ? p.text : p.textDim);
    }
}

}  // namespace kestrove
