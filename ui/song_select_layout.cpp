/*
 * Turns a window size and the settings into the rectangles of the song select screen, and maps
 * clicks and typed keys onto it. songSelectLayout splits the window first; the other layout
 * functions subdivide its result, so it has to be built before them. Inside the detail panel,
 * isCompact, modsPanelOf and chipsAreaOf are the shared base for the blocks, the mod cells and the
 * chips, which keeps neighbours in step. The hit test rebuilds those lists instead of storing
 * them. Nothing is kept between calls; stepSearchText alone changes its arguments, the query and
 * focus flag its caller owns.
 */
#include "ui/song_select_layout.h"

#include <algorithm>

namespace kestrove {

namespace {

// Shared by the row count, the click rows and the drawn tiles. It is also the space left above the
// first row, where the list header lies.
constexpr float kRowStep = 66;
// Compared with the panel's height, not the window's: songSelectLayout takes 210 px off, so
// windows lower than 970 px get the compact arrangement.
constexpr float kCompactBelow = 760;
constexpr float kCompactModsTop = 120;
constexpr float kCompactCellsTop = 26;
constexpr float kCompactCellStep = 32;
constexpr float kCompactCellHeight = 28;
constexpr int kCompactChipsLabelSize = 16;
constexpr float kColumnGap = 16;

bool isCompact(const Rectangle& detail) { return detail.height < kCompactBelow; }

// The height must hold the three lines of cells that songSelectModsLayout places. Compact: the
// last line starts at 26 + 2 * 32 = 90 and ends at 118, and 6 px of margin give 124. Otherwise it
// ends at 32 + 2 * 40 + 32 = 144, and 8 px give 152.
Rectangle modsPanelOf(const Rectangle& d) {
    const bool compact = isCompact(d);
    const float height = compact ? kCompactCellsTop + 2 * kCompactCellStep + kCompactCellHeight + 6 : 152.0f;
    return {d.x + 30, d.y + (compact ? kCompactModsTop : 184.0f), std::max(d.width - 60, 0.0f), height};
}

// Where the chips go: two lines under their label, or on a compact panel one
// line with the label at its left.
struct ChipsArea {
    Vector2 label{};
    float x0 = 0;
    float y0 = 0;
    float right = 0;
    float bottom = 0;
    float chipHeight = 34;
};

// A compact panel starts the chips 120 + 124 + 8 = 252 px from its top. Otherwise 74 px hold two
// lines, 40 + 34. Both stop 10 px above the panel's end, so on a very low panel bottom can lie
// above y0, and then no chip fits.
ChipsArea chipsAreaOf(const Rectangle& d) {
    const Rectangle mods = modsPanelOf(d);
    ChipsArea a;
    a.right = d.x + d.width - 28;
    if (isCompact(d)) {
        a.y0 = mods.y + mods.height + 8;
        a.chipHeight = 30;
        a.label = {d.x + 30, a.y0 + 7};
        a.x0 = d.x + 30 + static_cast<float>(MeasureText("Difficulties", kCompactChipsLabelSize)) + 14;
        a.bottom = std::min(a.y0 + a.chipHeight, d.y + d.height - 10);
    } else {
        a.y0 = d.y + 380;
        a.label = {d.x + 30, mods.y + mods.height + 16};
        a.x0 = d.x + 30;
        a.bottom = std::min(a.y0 + 74, d.y + d.height - 10);
    }
    return a;
}

float bottomOf(const Rectangle& r) { return r.y + r.height; }

}  // namespace

SongSelectLayout songSelectLayout(float width, float height) {
    // 112 is the two 44 px margins plus the 24 px gap between the panels. At 1280 px usable is
    // 1168, the list takes 435.2 and the detail panel 732.8. Below 892 px half of usable is less
    // than 390 and wins.
    const float usable = std::max(width - 112.0f, 0.0f);
    // Never wider than the detail panel: a narrow window shares its width.
    const float side = std::min(std::clamp(0.34f * width, 390.0f, 560.0f), usable / 2.0f);
    const float panelHeight = std::max(height - 210.0f, 144.0f);
    SongSelectLayout layout;
    layout.detailPanel = {44, 124, usable - side, panelHeight};
    layout.listPanel = {width - 44 - side, 124, side, panelHeight};
    layout.listHeader = {width - 44 - side, 124, side, 44};
    layout.footer = {44, height - 68, std::max(width - 88.0f, 0.0f), 48};
    return layout;
}

// Works from top to bottom: the lower blocks need lowerY, and the strip needs the blocks, so the
// order of the steps matters. Fields not set for the roomier arrangement keep the struct's
// defaults, which are its sizes.
SongSelectDetailLayout songSelectDetailLayout(const SongSelectLayout& layout, const Settings& settings) {
    const Rectangle& d = layout.detailPanel;
    SongSelectDetailLayout out;
    out.compact = isCompact(d);
    out.modsPanel = songSelectModsPanelRect(layout);
    if (out.compact) {
        out.titleY = d.y + 14;
        out.titleSize = 28;
        out.artistY = d.y + 48;
        out.artistSize = 18;
        out.formatY = d.y + 20;
        out.pillsY = d.y + 74;
        out.pillHeight = 28;
        out.lowerLineStep = 20;
        out.lowerFirstLine = 24;
        out.lowerHeadingSize = 18;
        out.onlineFirstLine = out.lowerFirstLine;
        out.onlineLineStep = out.lowerLineStep;
        out.replayLineStep = 20;
    } else {
        out.titleY = d.y + 28;
        out.artistY = d.y + 78;
        out.formatY = d.y + 34;
        out.pillsY = d.y + 128;
    }
    // The hero ends clear below the pills and above the mods panel, so its bar
    // runs neither under the pills nor behind the panel.
    const float heroBottom = std::max(out.pillsY + out.pillHeight + 10, std::min(d.y + 190, out.modsPanel.y - 6));
    // The 0.34 share counts only on a low compact panel: at 300 px it gives 102, while the other
    // two limits are both 114. From 760 px up the hero is 178 px high.
    out.hero = {d.x, d.y, d.width, std::min({0.34f * d.height, heroBottom - d.y, out.modsPanel.y - d.y - 6})};
    const ChipsArea chips = chipsAreaOf(d);
    out.chipsLabelY = chips.label.y;
    const float modsBottom = bottomOf(out.modsPanel);
    // With chips the blocks start 10 px under the chip lines, at 292 px from the panel's top when
    // compact and 464 otherwise. Without them they move up under the mods panel, to 252 or 340.
    out.lowerY = settings.songSelectDifficultyChips ? chips.y0 + (out.compact ? chips.chipHeight + 10 : 84.0f)
                                                    : modsBottom + (out.compact ? 8.0f : 4.0f);
    out.contentBottom = d.y + d.height - 10;

    // Block heights from their line metrics: three lines under each board's
    // heading, four lines and the match summary in the replay block.
    const float x = d.x + 30;
    const float inner = std::max(d.width - 60, 0.0f);
    const float step = out.lowerLineStep;
    const float first = out.lowerFirstLine;
    // These sums must follow the positions drawLowerColumns uses. The local board takes 24 + 2 *
    // 20 + 17 = 81 px compact and 113 otherwise; the replay block takes 115 or 171.
    const float localHeight = first + 2 * step + 17;
    const float onlineHeight = out.onlineFirstLine + 2 * out.onlineLineStep + 16;
    const float replayHeight = first + 4 * out.replayLineStep - 4 + 15;
    const bool threeColumns = out.compact && inner >= 500;
    float mapHeight = out.compact ? 46.0f : 58.0f;
    if (threeColumns) {
        const float cw = (inner - 2 * kColumnGap) / 3;
        out.localBoard = {x, out.lowerY, cw, localHeight};
        out.onlineBoard = {x + cw + kColumnGap, out.lowerY, cw, onlineHeight};
        out.replayPanel = {x + 2 * (cw + kColumnGap), out.lowerY, cw, replayHeight};
        // Spans only the first two columns, so the replay block may reach down beside it;
        // keepClear finds no horizontal overlap there.
        out.miniMap = {x, out.contentBottom - mapHeight, 2 * cw + kColumnGap, mapHeight};
    } else {
        const float cw = 0.48f * d.width;
        const float rx = d.x + 0.54f * d.width;
        // On a narrow panel the left column stops short of the replay column.
        const float leftWidth = std::max(std::min(cw - 10, rx - 12 - x), 0.0f);
        out.localBoard = {x, out.lowerY, leftWidth, localHeight};
        // A step of 132 leaves 19 px under the local board's 113.
        const float onlineY = out.compact ? bottomOf(out.localBoard) + 10 : out.lowerY + 132;
        out.onlineBoard = {x, onlineY, leftWidth, onlineHeight};
        out.replayPanel = {rx, out.lowerY, std::max(std::min(cw - 12, d.x + d.width - 20 - rx), 0.0f), replayHeight};
        out.miniMap = {x, out.compact ? out.contentBottom - mapHeight : d.y + d.height - 104, inner, mapHeight};
    }
    out.localShown = settings.songSelectLeaderboard && bottomOf(out.localBoard) <= out.contentBottom;
    // Hangs on localShown, so turning the leaderboard setting off hides both boards, and a local
    // board that does not fit takes this one with it.
    out.onlineShown = out.localShown && bottomOf(out.onlineBoard) <= out.contentBottom;
    out.replayShown = settings.songSelectReplayPanel && out.lowerY + first + 18 <= out.contentBottom;
    if (out.replayShown) out.replayPanel.height = std::min(replayHeight, out.contentBottom - out.lowerY);

    // The lowest edge of what stands over the strip. Only shown blocks push it down, so a hidden
    // board does not cost the strip its place.
    float above = settings.songSelectDifficultyChips ? chips.bottom : modsBottom;
    auto keepClear = [&](bool shown, const Rectangle& block) {
        if (shown && block.x < out.miniMap.x + out.miniMap.width && block.x + block.width > out.miniMap.x) {
            above = std::max(above, bottomOf(block));
        }
    };
    keepClear(out.localShown, out.localBoard);
    keepClear(out.onlineShown, out.onlineBoard);
    keepClear(out.replayShown, out.replayPanel);
    out.miniMapShown = settings.songSelectMiniMap && out.miniMap.y >= above + 6 && out.miniMap.width > 0;
    return out;
}

Rectangle songSelectSortButtonRect(const SongSelectLayout& layout) {
    const Rectangle& h = layout.listHeader;
    const float width = std::min(170.0f, h.width / 2);
    return {h.x + h.width - width, h.y, width, h.height};
}

int songSelectVisibleRows(const SongSelectLayout& layout) {
    // Of the 78 px, 66 lie above the first row and 12 stay free under the last. A 510 px list
    // gives 432 / 66 = 6.5, cut to 6 rows.
    return std::max(1, static_cast<int>((layout.listPanel.height - 78) / kRowStep));
}

int songSelectFirstRow(const SongSelectLayout& layout, int songCount, int selectedRow) {
    const int visible = songSelectVisibleRows(layout);
    // With 6 visible rows and 20 songs, row 10 starts the view at 7, row 1 at 0, and row 19 at 14
    // instead of 16. The inner max keeps the upper limit from falling below 0 for short lists,
    // which std::clamp requires.
    return std::clamp(selectedRow - visible / 2, 0, std::max(0, songCount - visible));
}

std::vector<UiRow> songSelectRowLayout(const SongSelectLayout& layout, int songCount, int selectedRow) {
    const int visible = songSelectVisibleRows(layout);
    const int first = songSelectFirstRow(layout, songCount, selectedRow);
    std::vector<UiRow> rows;
    const Rectangle& list = layout.listPanel;
    for (int i = first; i - first < visible && i < songCount; ++i) {
        rows.push_back({list.x, list.y + kRowStep + kRowStep * static_cast<float>(i - first), list.width, kRowStep, i});
    }
    return rows;
}

Rectangle songSelectTileRect(const SongSelectLayout& layout, int k, bool selected) {
    const Rectangle& list = layout.listPanel;
    const float indent = selected ? -18.0f : 24.0f;
    // Taking the indent off the width keeps the right edge fixed, so the selected tile grows to
    // the left only. Tiles of 56 px in a 66 px step leave gaps of 10.
    return {list.x + indent, list.y + kRowStep + kRowStep * static_cast<float>(k), list.width - indent, 56};
}

Rectangle songSelectModsPanelRect(const SongSelectLayout& layout) { return modsPanelOf(layout.detailPanel); }

std::vector<UiRow> songSelectModsLayout(const SongSelectLayout& layout) {
    const Rectangle& d = layout.detailPanel;
    const Rectangle panel = songSelectModsPanelRect(layout);
    // 84 is 30 px at each side plus three gaps of 8, so four cells fill the panel's width.
    const float cellWidth = std::max((d.width - 84) / 4, 0.0f);
    const bool compact = isCompact(d);
    const float top = compact ? kCompactCellsTop : 32.0f;
    const float step = compact ? kCompactCellStep : 40.0f;
    const float height = compact ? kCompactCellHeight : 32.0f;
    std::vector<UiRow> cells;
    for (int i = 0; i < 11; ++i) {
        cells.push_back({d.x + 30 + static_cast<float>(i % 4) * (cellWidth + 8),
                         panel.y + top + static_cast<float>(i / 4) * step, cellWidth, height, i});
    }
    return cells;
}

Vector2 difficultyChipsLabelAt(const SongSelectLayout& layout) { return chipsAreaOf(layout.detailPanel).label; }

std::string difficultyChipLabel(const SongRecord& chart) {
    return fitText(chart.difficulty + " " + std::to_string(chart.meter), 15, 130);
}

std::vector<UiRow> difficultyChipLayout(const SongSelectLayout& layout, const ChartLibrary& library,
                                        int32_t chartIndex, const SongSelectCache& cache) {
    const Rectangle& d = layout.detailPanel;
    const std::vector<int32_t> difficulties = songCharts(library, chartIndex, cache);
    const ChipsArea area = chipsAreaOf(d);
    const float x0 = area.x0;
    const float y0 = area.y0;
    const float right = area.right;
    const float bottom = area.bottom;
    std::vector<UiRow> chips;
    float x = x0;
    float y = y0;
    // Stops at the first chip without room instead of trying narrower ones after it, so the result
    // is an unbroken run from the start of the list. On a compact panel a second line would end
    // below bottom, which leaves one.
    for (size_t k = 0; k < difficulties.size(); ++k) {
        const SongRecord& chart = library.entries[static_cast<size_t>(difficulties[k])];
        const float width =
            std::clamp(static_cast<float>(MeasureText(difficultyChipLabel(chart).c_str(), 15) + 24), 82.0f, 154.0f);
        if (x + width > right) {
            // A chip too wide for a line of its own would run out of the panel.
            if (x == x0) break;
            x = x0;
            y += 40;
        }
        if (y + area.chipHeight > bottom) break;
        chips.push_back({x, y, width, area.chipHeight, static_cast<int>(k)});
        x += width + 10;
    }
    return chips;
}

SongSelectHit songSelectHitTest(const SongSelectLayout& layout, Vector2 point, const ChartLibrary& library,
                                const std::vector<int32_t>& songList, int selectedRow, const SongSelectCache& cache) {
    if (CheckCollisionPointRec(point, layout.listHeader)) {
        // The sort button lies inside the header, so it has to be tested before the rest counts as
        // the search field.
        if (CheckCollisionPointRec(point, songSelectSortButtonRect(layout))) return {SongSelectTarget::SortButton, -1};
        return {SongSelectTarget::SearchField, -1};
    }
    // The row lists are kept in locals: hitRow points into the list it is given.
    if (!songList.empty() && selectedRow >= 0 && static_cast<size_t>(selectedRow) < songList.size()) {
        const int32_t chart = songList[static_cast<size_t>(selectedRow)];
        const std::vector<UiRow> chips = difficultyChipLayout(layout, library, chart, cache);
        if (const UiRow* chip = hitRow(chips, point)) return {SongSelectTarget::DifficultyChip, chip->index};
    }
    const std::vector<UiRow> cells = songSelectModsLayout(layout);
    if (const UiRow* cell = hitRow(cells, point)) return {SongSelectTarget::QuickModCell, cell->index};
    const std::vector<UiRow> rows = songSelectRowLayout(layout, static_cast<int>(songList.size()), selectedRow);
    if (const UiRow* row = hitRow(rows, point)) return {SongSelectTarget::SongRow, row->index};
    return {};
}

// Text is read before the toggle, so the slash that opens the field arrives while focused is still
// false and is not appended either.
SearchTextStep stepSearchText(std::string& query, bool& focused, const std::vector<int>& typedChars,
                              bool backspacePressed, bool slashPressed) {
    SearchTextStep step;
    if (focused) {
        for (const int c : typedChars) {
            if (c < 32 || c > 126) continue;
            if (c == '/' && slashPressed) continue;
            query += static_cast<char>(c);
            step.queryChanged = true;
        }
        // Runs after the typed characters: a letter and Backspace in one frame cancel out, though
        // queryChanged still becomes true.
        if (backspacePressed && !query.empty()) {
            query.pop_back();
            step.queryChanged = true;
        }
    }
    if (slashPressed) {
        focused = !focused;
        step.focusToggled = true;
    }
    return step;
}

}  // namespace kestrove
