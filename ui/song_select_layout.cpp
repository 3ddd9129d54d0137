#include "ui/song_select_layout.h"

#include <algorithm>

namespace kestrove {

namespace {

constexpr float kRowStep = 66;
constexpr float kCompactBelow = 760;

bool isCompact(const Rectangle& detail) { return detail.height < kCompactBelow; }

float chipsTop(const Rectangle& detail) { return detail.y + (isCompact(detail) ? 316.0f : 380.0f); }

}  // namespace

SongSelectLayout songSelectLayout(float width, float height) {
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

SongSelectDetailLayout songSelectDetailLayout(const SongSelectLayout& layout, const Settings& settings) {
    const Rectangle& d = layout.detailPanel;
    SongSelectDetailLayout out;
    out.compact = isCompact(d);
    out.modsPanel = songSelectModsPanelRect(layout);
    // The hero ends above the mods panel so its bar does not run behind it.
    out.hero = {d.x, d.y, d.width, std::min({0.34f * d.height, 190.0f, out.modsPanel.y - d.y - 6})};
    if (out.compact) {
        out.titleY = d.y + 18;
        out.titleSize = 30;
        out.artistY = d.y + 56;
        out.artistSize = 18;
        out.formatY = d.y + 24;
        out.pillsY = d.y + 88;
        out.pillHeight = 30;
        out.lowerLineStep = 24;
    } else {
        out.titleY = d.y + 28;
        out.artistY = d.y + 78;
        out.formatY = d.y + 34;
        out.pillsY = d.y + 128;
    }
    out.chipsLabelY = out.modsPanel.y + out.modsPanel.height + (out.compact ? 8.0f : 16.0f);
    // Two chip lines (34 px, 40 apart) and a 10-px gap come before the lower columns.
    const float lowerWithChips = chipsTop(d) + 84;
    const float lowerWithoutChips = out.modsPanel.y + out.modsPanel.height + 4;
    out.lowerY = settings.songSelectDifficultyChips ? lowerWithChips : lowerWithoutChips;
    out.contentBottom = d.y + d.height - 10;

    out.miniMap = {d.x + 30, d.y + d.height - 104, std::max(d.width - 60, 0.0f), 58};
    float above = settings.songSelectDifficultyChips ? lowerWithChips - 10 : lowerWithoutChips;
    if (settings.songSelectLeaderboard) {
        above = std::max(above, out.lowerY + 170 + 26 * 2 + 16);
    }
    if (settings.songSelectReplayPanel) above = std::max(above, out.lowerY + 156 + 15);
    out.miniMapShown = settings.songSelectMiniMap && out.miniMap.y >= above + 8 && out.miniMap.width > 0;
    return out;
}

Rectangle songSelectSortButtonRect(const SongSelectLayout& layout) {
    const Rectangle& h = layout.listHeader;
    const float width = std::min(170.0f, h.width / 2);
    return {h.x + h.width - width, h.y, width, h.height};
}

int songSelectVisibleRows(const SongSelectLayout& layout) {
    return std::max(1, static_cast<int>((layout.listPanel.height - 78) / kRowStep));
}

int songSelectFirstRow(const SongSelectLayout& layout, int songCount, int selectedRow) {
    const int visible = songSelectVisibleRows(layout);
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
    return {list.x + indent, list.y + kRowStep + kRowStep * static_cast<float>(k), list.width - indent, 56};
}

Rectangle songSelectModsPanelRect(const SongSelectLayout& layout) {
    const Rectangle& d = layout.detailPanel;
    return {d.x + 30, d.y + (isCompact(d) ? 128.0f : 184.0f), std::max(d.width - 60, 0.0f), 152};
}

std::vector<UiRow> songSelectModsLayout(const SongSelectLayout& layout) {
    const Rectangle& d = layout.detailPanel;
    const Rectangle panel = songSelectModsPanelRect(layout);
    const float cellWidth = std::max((d.width - 84) / 4, 0.0f);
    std::vector<UiRow> cells;
    for (int i = 0; i < 11; ++i) {
        cells.push_back({d.x + 30 + static_cast<float>(i % 4) * (cellWidth + 8),
                         panel.y + 32 + static_cast<float>(i / 4) * 40, cellWidth, 32, i});
    }
    return cells;
}

std::string difficultyChipLabel(const SongRecord& chart) {
    return fitText(chart.difficulty + " " + std::to_string(chart.meter), 15, 130);
}

std::vector<UiRow> difficultyChipLayout(const SongSelectLayout& layout, const ChartLibrary& library,
                                        int32_t chartIndex, const SongSelectCache& cache) {
    const Rectangle& d = layout.detailPanel;
    const std::vector<int32_t> difficulties = songCharts(library, chartIndex, cache);
    const float x0 = d.x + 30;
    const float y0 = chipsTop(d);
    const float right = d.x + d.width - 28;
    const float bottom = std::min(y0 + 74, d.y + d.height - 10);
    std::vector<UiRow> chips;
    float x = x0;
    float y = y0;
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
        if (y + 34 > bottom) break;
        chips.push_back({x, y, width, 34, static_cast<int>(k)});
        x += width + 10;
    }
    return chips;
}

SongSelectHit songSelectHitTest(const SongSelectLayout& layout, Vector2 point, const ChartLibrary& library,
                                const std::vector<int32_t>& songList, int selectedRow, const SongSelectCache& cache) {
    if (CheckCollisionPointRec(point, layout.listHeader)) {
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
