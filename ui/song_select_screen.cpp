/*
 * Paints one frame of the song select screen from a SongSelectView. drawSongSelectScreen measures
 * the window, builds both layouts, finds the selected chart and then paints from back to front:
 * backdrop, hero, list, detail panel, LAN line, footer. The helpers take their main boxes from the
 * song_select_layout functions, which the hit test uses too, so a position changed here alone
 * would part the picture from the clicks. fitText shortens titles and lines to their box, and
 * lines in the lower detail panel are left out when they would pass its bottom. Besides pixels,
 * the only output is the optional list of drawn song tiles.
 */
#include "ui/song_select_screen.h"

#include <algorithm>
#include <cmath>

#include "content/chart_display_name.h"
#include "core/input_actions.h"
#include "ui/color_alpha.h"
#include "ui/quick_mods.h"
#include "ui/results_screen.h"
#include "ui/song_select_layout.h"
#include "ui/song_select_text.h"

namespace kestrove {

namespace {

// raylib's gradient calls take whole pixels, so the fractions that the layout produces are cut off
// here and in gradientH.
void gradientV(Rectangle r, Color top, Color bottom) {
    DrawRectangleGradientV(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                           static_cast<int>(r.height), top, bottom);
}

void gradientH(Rectangle r, Color left, Color right) {
    DrawRectangleGradientH(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                           static_cast<int>(r.height), left, right);
}

// Text in the detail panel is drawn only when it ends above the panel's content bottom.
struct DetailText {
    // A line that does not fit is left out whole, not clipped. With bottom at 500, a 15 px line at
    // y 485 is still drawn and one at 486 is not.
    float bottom;
    void line(std::string_view text, float x, float y, int size, Color color) const {
        if (y + static_cast<float>(size) <= bottom) drawTextAt(text, x, y, static_cast<float>(size), color);
    }
};

std::string keyHint(const Settings& settings, InputAction action, std::string_view what) {
    return keyName(settings.keyFor(action)) + " " + std::string(what);
}

void drawListHeader(const SongSelectView& v, const SongSelectLayout& layout, const UiPalette& p) {
    const Rectangle& h = layout.listHeader;
    if (v.searchFocused) {
        drawPanel(h, colorWithAlpha(p.panelRaised, 0.98f), p.accent);
    } else {
        drawPanel(h, colorWithAlpha(p.panel, 0.94f), colorWithAlpha(p.text, 0.2f));
    }
    const Rectangle sort = songSelectSortButtonRect(layout);
    drawTextAt("Search", h.x + 16, h.y + 6, 14, v.searchFocused ? p.accent : p.textDim);
    const std::string query = v.searchQuery.empty() ? std::string("All beatmaps") : std::string(v.searchQuery);
    // The text starts 16 px in and gets 40 px less than the space up to the sort button, so 24 px
    // stay free between the query and the button.
    drawTextAt(fitText(query, 18, sort.x - h.x - 40), h.x + 16, h.y + 23, 18, p.text);
    drawTextAt(fitText("Sort " + songSortName(v.sortMode), 17, sort.width - 20), sort.x + 20, h.y + 17, 17,
               p.accentAlt);
}

// An empty song list has two causes, and the library is asked first: with no charts at all, advice
// to clear the filter would not help.
void drawEmptyState(const SongSelectView& v, const SongSelectLayout& layout, const UiPalette& p) {
    const Rectangle& d = layout.detailPanel;
    const float x = d.x + 30;
    const float width = d.width - 60;
    if (v.library.entries.empty()) {
        drawTextAt(fitText("No imported maps yet.", 32, width), x, d.y + 42, 32, p.text);
        drawTextAt(fitText("Drop Etterna, StepMania, or 4K osu!mania charts anywhere on this window.", 20, width), x,
                   d.y + 94, 20, p.textDim);
        drawTextAt(fitText("The local index will build itself after import.", 18, width), x, d.y + 128, 18,
                   p.accentAlt);
    } else {
        drawTextAt(fitText("No matches.", 32, width), x, d.y + 42, 32, p.text);
        drawTextAt(fitText("Clear the filter or search for another title, artist, difficulty, or format.", 20, width),
                   x, d.y + 94, 20, p.textDim);
    }
}

// Takes the first row and the visible count from the same functions as songSelectRowLayout, so the
// tile and the click row at one screen position belong to the same song. The click rows have the
// full list width and 66 px of height, while rows receives the drawn 56 px tiles with their
// indent. rows may be null; it is appended to and not cleared, so the caller has to empty it
// between frames.
void drawSongTiles(const SongSelectView& v, const SongSelectLayout& layout, const UiPalette& p,
                   std::vector<UiRow>* rows) {
    const Rectangle& list = layout.listPanel;
    const std::string counts = std::to_string(v.songList.size()) + " songs / " +
                               std::to_string(v.library.entries.size()) + " charts";
    // Stands between the 44 px header and the first row at 66: 50 + 14 ends at 64.
    drawTextAt(fitText(counts, 14, list.width - 8), list.x + 4, list.y + 50, 14, p.textDim);
    const int count = static_cast<int>(v.songList.size());
    const int visible = songSelectVisibleRows(layout);
    const int first = songSelectFirstRow(layout, count, v.selectedRow);
    for (int i = first; i - first < visible && i < count; ++i) {
        const int32_t chartIndex = v.songList[static_cast<size_t>(i)];
        // An index outside the library skips the tile but leaves its place blank, so the tiles
        // below still line up with their click rows.
        if (chartIndex < 0 || static_cast<size_t>(chartIndex) >= v.library.entries.size()) continue;
        const SongRecord& chart = v.library.entries[static_cast<size_t>(chartIndex)];
        const bool sel = i == v.selectedRow;
        const std::vector<int32_t> difficulties = songCharts(v.library, chartIndex, v.cache);
        const Color m = meterColor(chart.meter, p);
        const Rectangle tile = songSelectTileRect(layout, i - first, sel);
        if (sel) {
            drawPanel(tile, colorWithAlpha(p.panelRaised, 0.98f), m);
        } else {
            drawPanel(tile, colorWithAlpha(p.panel, 0.82f), colorWithAlpha(p.text, 0.16f));
        }
        DrawRectangleRounded({tile.x, tile.y, 7, tile.height}, 0.6f, 4, sel ? m : colorWithAlpha(m, 0.45f));
        const int titleSize = sel ? 20 : 18;
        // The 112 px keep the text off the badge: it starts at 18 and ends at the latest 94 px
        // before the tile's right edge, where the badge begins at 78.
        drawTextAt(fitText(shownChartTitle(chart), titleSize, tile.width - 112), tile.x + 18, tile.y + 8,
                   static_cast<float>(titleSize), sel ? p.text : colorWithAlpha(p.text, 0.82f));
        const std::string artist = shownChartArtist(chart);
        drawTextAt(fitText(artist + " / " + difficultyCountText(difficulties), 14, tile.width - 112), tile.x + 18,
                   tile.y + 34, 14, sel ? p.textDim : colorWithAlpha(p.textDim, 0.72f));
        const Rectangle badge{tile.x + tile.width - 78, tile.y + 12, 50, 32};
        drawPanel(badge, colorWithAlpha(m, sel ? 0.22f : 0.12f), colorWithAlpha(m, sel ? 0.82f : 0.32f));
        const std::string range = meterRangeText(v.library.entries, difficulties);
        // The badge is 50 px wide. A range over 42 px at size 18 drops to size 14, so the larger
        // size keeps at least 4 px free at each side.
        const int badgeSize = MeasureText(range.c_str(), 18) > 42 ? 14 : 18;
        drawTextCentered(range, badge, badgeSize, sel ? p.text : colorWithAlpha(p.text, 0.7f));
        if (rows) rows->push_back({tile.x, tile.y, tile.width, tile.height, i});
    }
}

// Text over a loaded banner sits on a dark shade, so a light image never swallows it.
void shadedText(std::string_view text, float x, float y, int size, Color color, bool shade, const UiPalette& p) {
    // The shade goes down first and reaches 8 px past the text at the sides and 4 px above and
    // below. Without the test for empty text, a chart with a blank field would leave a bare 16 px
    // box. MeasureText needs a terminated string, which a string_view does not promise, hence the
    // copy.
    if (shade && !text.empty()) {
        const float width = static_cast<float>(MeasureText(std::string(text).c_str(), size));
        DrawRectangleRounded({x - 8, y - 4, width + 16, static_cast<float>(size) + 8}, 0.3f, 6,
                             colorWithAlpha(p.background, 0.86f));
    }
    drawTextAt(text, x, y, static_cast<float>(size), color);
}

void drawDetailHeader(const SongSelectView& v, const SongSelectLayout& layout, const SongSelectDetailLayout& dl,
                      const SongRecord& chart, Color tint1, const UiPalette& p) {
    const Rectangle& d = layout.detailPanel;
    // raylib uses id 0 for a texture that is not loaded. drawSongSelectScreen picks the banner
    // with the same test, and the two must agree, or text would be shaded over a plain gradient or
    // left unshaded over a picture.
    const bool shade = v.background && v.background->id != 0;
    // The format sits at the top right; the title leaves it room.
    const float formatWidth = std::min(170.0f, std::max(0.3f * (d.width - 60), 0.0f));
    // On a 700 px panel, 0.3 * 640 = 192 is capped to 170 for the format. The title then gets 450
    // px and ends at 480 at the latest, and the format's place starts at 510, so 30 px stay
    // between them.
    shadedText(fitText(shownChartTitle(chart), dl.titleSize, d.width - 80 - formatWidth), d.x + 30, dl.titleY,
               dl.titleSize, p.text, shade, p);
    const std::string artist = shownChartArtist(chart);
    shadedText(fitText(artist, dl.artistSize, d.width - 60), d.x + 32, dl.artistY, dl.artistSize, p.textDim, shade, p);
    shadedText(fitText(chart.format, 17, formatWidth), d.x + d.width - 20 - formatWidth, dl.formatY, 17, p.accentAlt,
               shade, p);

    const std::string pills[] = {chart.difficulty, "Level " + std::to_string(chart.meter), bpmText(chart),
                                 gameModeName(v.playMode)};
    float x = d.x + 30;
    for (const std::string& text : pills) {
        const float width = static_cast<float>(MeasureText(text.c_str(), 17) + 26);
        // The order of the pills is their priority: the first one without room ends the row, so
        // the play mode is the first to go. A difficulty name too wide for the panel leaves no
        // pills at all.
        if (x + width > d.x + d.width - 26) break;
        const Rectangle pill{x, dl.pillsY, width, dl.pillHeight};
        drawPanel(pill, colorWithAlpha(p.panel, shade ? 0.9f : 0.72f), colorWithAlpha(tint1, 0.42f));
        drawTextCentered(text, pill, 17, p.text);
        x += width + 10;
    }
}

void drawQuickMods(const SongSelectView& v, const SongSelectLayout& layout, const SongSelectDetailLayout& dl,
                   Color tint1, const UiPalette& p) {
    const Rectangle r = dl.modsPanel;
    const float a = v.quickModsFocused ? 0.84f : 0.58f;
    // The cast drops the fraction: 0.84 becomes an alpha of 214 and 0.58 becomes 147.
    drawPanel(r, withAlpha255(p.panel, static_cast<unsigned char>(a * 255)),
              v.quickModsFocused ? colorWithAlpha(p.accentAlt, 0.72f) : colorWithAlpha(tint1, 0.3f));
    const float labelY = dl.compact ? r.y + 6 : r.y + 8;
    drawTextAt("Mods", r.x + 12, labelY, dl.compact ? 15.0f : 16.0f, v.quickModsFocused ? p.accentAlt : p.text);
    // The hint goes only where it leaves the label its room.
    if (r.width >= 238 + 80) drawTextAt("M focuses / left-right adjusts", r.x + r.width - 238, labelY, 14, p.textDim);
    // These are the cells the hit test walks, so cell.index means the same quick-mod row for the
    // text, the focus and a click. The focused look needs the panel's focus as well as the row, so
    // quickModRow does not show while the focus is elsewhere.
    for (const UiRow& cell : songSelectModsLayout(layout)) {
        const Rectangle box = rowRect(cell);
        const bool focused = v.quickModsFocused && cell.index == v.quickModRow;
        if (focused) {
            drawPanel(box, withAlpha255(p.panelRaised, 249), p.accent);
            // The marker fills 5 to 9 px from the cell's left edge. The text starts at 13 in
            // focused and unfocused cells alike, so it does not jump when the focus moves.
            DrawRectangleRounded({box.x + 5, box.y + 6, 4, box.height - 12}, 0.8f, 4, p.accent);
        } else {
            drawPanel(box, withAlpha255(p.panelRaised, 137), withAlpha255(p.text, 35));
        }
        // A narrow cell shrinks its text before cutting it, but never below a
        // readable size: past that the end is cut instead.
        const std::string label = quickModCellText(v.settings, cell.index);
        // The 22 px are 13 before the text and 9 after it. The floor of 11 also covers cells so
        // narrow that nothing is left after taking them off.
        const int size = std::max(11, fitFontSize(label, 14, static_cast<int>(box.width - 22)));
        drawTextAt(fitText(label, size, box.width - 22), box.x + 13, box.y + box.height / 2 - static_cast<float>(size) / 2,
                   static_cast<float>(size), focused ? p.text : withAlpha255(p.text, 209));
    }
}

void drawDifficultyChips(const SongSelectView& v, const SongSelectLayout& layout, const SongSelectDetailLayout& dl,
                         int32_t chartIndex, const UiPalette& p) {
    const Rectangle& d = layout.detailPanel;
    const DetailText text{dl.contentBottom};
    const Vector2 label = difficultyChipsLabelAt(layout);
    text.line("Difficulties", label.x, label.y, dl.compact ? 16 : 18, p.text);
    // difficultyChipLayout asks songCharts with the same arguments, and chip.index is a position
    // in that list. Asking here with another chart or cache would put labels and colours on the
    // wrong chips.
    const std::vector<int32_t> difficulties = songCharts(v.library, chartIndex, v.cache);
    const std::vector<UiRow> chips = difficultyChipLayout(layout, v.library, chartIndex, v.cache);
    // The selected difficulty can lie beyond the chips that fit. Then no chip is highlighted, and
    // only the "+" shows that there are more.
    const int sd = clampIndex(v.selectedDifficulty, static_cast<int>(difficulties.size()));
    for (const UiRow& chip : chips) {
        const SongRecord& chart = v.library.entries[static_cast<size_t>(difficulties[static_cast<size_t>(chip.index)])];
        const Color c = meterColor(chart.meter, p);
        const Rectangle box = rowRect(chip);
        const bool sel = chip.index == sd;
        if (sel) {
            DrawRectangleRounded(box, 0.08f, 8, withAlpha255(c, 61));
            DrawRectangleRoundedLinesEx(box, 0.08f, 8, 2, c);
        } else {
            DrawRectangleRounded(box, 0.08f, 8, withAlpha255(p.panel, 163));
            DrawRectangleRoundedLinesEx(box, 0.08f, 8, 2, withAlpha255(p.text, 51));
        }
        drawTextCentered(difficultyChipLabel(chart), box, 15, sel ? p.text : p.textDim);
    }
    // The chips are a run from the start of the list, so fewer chips than difficulties means the
    // end was cut. Chips stay 28 px off the panel's right edge, which keeps a compact "+" at 24 px
    // clear of them.
    if (chips.size() < difficulties.size()) {
        // Right of the last chip on a compact panel's single line, else by the label.
        const float plusX = dl.compact ? d.x + d.width - 24 : d.x + d.width - 42;
        text.line("+", plusX, dl.compact ? label.y : dl.chipsLabelY, dl.compact ? 16 : 18, p.textDim);
    }
}

// Decides nothing about placement: the boxes and shown flags were settled in
// songSelectDetailLayout from the same heading gaps and line steps. A larger text size or an extra
// line here needs the block heights there changed too, or blocks start to touch.
void drawLowerColumns(const SongSelectView& v, const SongSelectDetailLayout& dl, const SongRecord& chart,
                      const UiPalette& p) {
    const DetailText text{dl.contentBottom};
    const float step = dl.lowerLineStep;
    const float first = dl.lowerFirstLine;
    const int heading = dl.lowerHeadingSize;
    const int lineSize = dl.compact ? 15 : 17;
    if (dl.localShown) {
        const Rectangle& b = dl.localBoard;
        text.line(fitText("Local leaderboard", heading, b.width), b.x, b.y, heading, p.text);
        // Three scores are what the board's height was worked out for: lines at 40, 68 and 96 px,
        // the last ending at 113. On a compact panel they stand at 24, 44 and 64 and end at 79 of
        // 81.
        const std::vector<ScoreRecord> scores = v.library.topScores(chart, 3);
        if (scores.empty()) text.line(fitText("No scores yet.", lineSize, b.width), b.x, b.y + first, lineSize, p.textDim);
        for (size_t k = 0; k < scores.size(); ++k) {
            const ScoreRecord& s = scores[k];
            const std::string line = "#" + std::to_string(k + 1) + "  " + accuracyPercentText(s.score) + "  " +
                                     std::to_string(s.maxCombo) + "x  HP " + std::to_string(s.health);
            text.line(fitText(line, lineSize, b.width), b.x, b.y + first + step * static_cast<float>(k), lineSize, p.text);
        }
    }
    if (dl.onlineShown) {
        const Rectangle& b = dl.onlineBoard;
        text.line(fitText("Online leaderboard", heading, b.width), b.x, b.y, heading, p.accentAlt);
        const float onlineFirst = dl.onlineFirstLine;
        const float onlineStep = dl.onlineLineStep;
        const int size = dl.compact ? 15 : 16;
        // A null pointer leaves the heading standing alone. Lines after the third are ignored,
        // because the board's height has room for three.
        if (v.onlineLeaderboardLines) {
            const auto& lines = *v.onlineLeaderboardLines;
            for (size_t k = 0; k < lines.size() && k < 3; ++k) {
                text.line(fitText(lines[k], size, b.width), b.x, b.y + onlineFirst + onlineStep * static_cast<float>(k),
                          size, k == 0 ? p.accent : p.textDim);
            }
        }
    }
    if (dl.replayShown) {
        const Rectangle& b = dl.replayPanel;
        const float rx = b.x;
        const float rw = b.width;
        const float y0 = b.y;
        // The block may have been shortened to end at contentBottom, so its lines are tested
        // against its own end as well.
        const DetailText replayText{std::min(dl.contentBottom, b.y + b.height)};
        // Drawn without the bottom test: replayShown already asks for room down to first + 18,
        // which is 58 px or 42 compact, and the heading ends at 22 or 18.
        DrawTextEx(GetFontDefault(), fitText("Replay", heading, rw).c_str(), {rx, y0}, static_cast<float>(heading), 1,
                   p.text);
        const std::optional<Replay> replay = v.replays.latestReplay(chart.id);
        const float lineStep = dl.replayLineStep;
        const int small = dl.compact ? 15 : 16;
        if (!replay) {
            replayText.line(fitText("No saved replay yet.", dl.compact ? 15 : 18, rw), rx, y0 + first,
                            dl.compact ? 15 : 18, p.textDim);
        } else {
            // The four lines of a saved replay stand at 40, 70, 100 and 126 px, or at 24, 44, 64
            // and 80 on a compact panel. The last one is pulled up by 4 px, and so is the match
            // summary below it; the replay height in the layout counts on that.
            replayText.line(
                fitText(accuracyPercentText(replay->score) + "  " + std::to_string(replay->maxCombo) + "x",
                        dl.compact ? 16 : 18, rw),
                rx, y0 + first, dl.compact ? 16 : 18, p.accentAlt);
            const std::string saved = replay->timestamp + "  /  " + std::to_string(v.replays.replayCount(chart.id)) +
                                      " saved";
            replayText.line(fitText(saved, lineSize, rw), rx, y0 + first + lineStep, lineSize, p.textDim);
            // A stored count of zero or less falls back to the number of inputs the replay
            // actually holds.
            const int inputs = replay->inputCount > 0 ? replay->inputCount : static_cast<int>(replay->inputs.size());
            // substr(0, 8) returns a shorter checksum whole, so only the empty one needs a case of
            // its own.
            const std::string tag = replay->inputChecksum.empty() ? std::string("legacy") : replay->inputChecksum.substr(0, 8);
            replayText.line(fitText("log " + std::to_string(inputs) + " inputs / " + tag, small, rw), rx,
                            y0 + first + 2 * lineStep, small, p.textDim);
            replayText.line(fitText(keyName(v.settings.keyFor(InputAction::ReplaySelected)) + " watches latest.",
                                    lineSize, rw),
                            rx, y0 + first + 3 * lineStep - 4, lineSize, p.text);
        }
        // Stands outside the branch above, so a match summary shows even when no replay is saved.
        // It keeps the fifth line's place either way: 40 + 4 * 30 - 4 = 156, and 15 px of text end
        // at 171, the block's full height. In a shortened block it is therefore the first line to
        // drop out.
        if (const std::optional<MatchSummary> summary = v.replays.latestMatchSummary(chart.id)) {
            replayText.line(fitText(formatMatchSummaryLine(*summary), 15, rw), rx, y0 + first + 4 * lineStep - 4, 15,
                            p.accent);
        }
    }
}

void drawMiniMap(const SongSelectDetailLayout& dl, const SongRecord& chart, Color tint0, Color tint1,
                 const UiPalette& p) {
    const Rectangle b = dl.miniMap;
    DrawRectangleRec(b, withAlpha255(p.panel, 107));
    DrawRectangleLinesEx(b, 1, withAlpha255(tint1, 107));
    const uint32_t h = songDisplayHash(chart);
    // The dots keep to the band above the file name.
    // A low strip packs the dots closer and the name smaller.
    const bool low = b.height < 58;
    // Spreads 24 dots over 23 equal gaps, from 18 px inside the left edge to 18 px inside the
    // right. Each dot reads two neighbouring bits of the hash as a height from 0 to 3: if the
    // lowest bits are 110, the first three dots get 2, 3 and 1. Because of i % 12, the second half
    // repeats the first.
    for (int i = 0; i < 24; ++i) {
        const Vector2 centre{b.x + 18 + static_cast<float>(i) * (b.width - 36) / 23,
                             b.y + (low ? 7.0f : 9.0f) + (low ? 5.0f : 7.0f) * static_cast<float>((h >> (i % 12)) & 3)};
        DrawCircleV(centre, i % 3 == 0 ? 4.5f : 3.0f, withAlpha255(i % 2 == 0 ? tint0 : tint1, 209));
    }
    const int nameSize = low ? 14 : 15;
    // In the 46 px strip the lowest dot can reach 7 + 15 + 4.5 = 26.5, and the name runs from 28
    // to 42. In the 58 px strip the same numbers are 34.5, 36 and 51. Moving either part needs
    // this sum again.
    drawTextAt(fitText(chart.source.filename().string(), nameSize, b.width - 24), b.x + 12, b.y + (low ? 28.0f : 36.0f),
               static_cast<float>(nameSize), p.textDim);
}

void drawFooter(const SongSelectView& v, const SongSelectLayout& layout, Color tint0, const UiPalette& p) {
    const Rectangle& f = layout.footer;
    DrawRectangleRounded(f, 0.08f, 8, withAlpha255(p.panel, 239));
    DrawRectangleRoundedLinesEx(f, 0.08f, 8, 2, withAlpha255(tint0, 81));
    // The left and right keys act on the mods while those have the focus and on the difficulty
    // otherwise, so that hint follows quickModsFocused. The order is also the priority, since the
    // loop below stops at the first hint without room and Back is the first to go.
    const std::string hints[] = {
        keyHint(v.settings, InputAction::MenuSelect, "Play"),
        keyHint(v.settings, InputAction::ReplaySelected, "Replay"),
        "M Mods",
        "/ Search",
        v.quickModsFocused ? "< > Adjust Mod" : "< > Difficulty",
        keyHint(v.settings, InputAction::MenuBack, "Back"),
    };
    float x = f.x + 18;
    for (const std::string& hint : hints) {
        const int measured = MeasureText(hint.c_str(), 16);
        const float width = static_cast<float>(measured + 26);
        if (x + width > f.x + f.width - 18) break;
        DrawRectangleRounded({x, f.y + 10, width, 28}, 0.08f, 8, withAlpha255(p.panelRaised, 147));
        DrawRectangleRoundedLinesEx({x, f.y + 10, width, 28}, 0.08f, 8, 2, withAlpha255(p.text, 40));
        DrawText(hint.c_str(), static_cast<int>(x + width / 2 - static_cast<float>(measured) / 2),
                 static_cast<int>(f.y + 16), 16, p.text);
        x += width + 10;
    }
    if (!v.statusLine.empty()) {
        // Right of the last hint when the hints reach past the footer's middle.
        const float statusX = std::max(f.x + 0.56f * f.width, x + 14);
        // x already stands 10 px past the last hint, so the status starts at least 24 px after it.
        // In a 1192 px footer it starts 667.5 px in at the earliest and gets 500.6 px, as the 0.42
        // share is a little less than the 506.5 left before the right margin.
        const float statusWidth = std::min(0.42f * f.width, f.x + f.width - 18 - statusX);
        DrawTextEx(GetFontDefault(), fitText(v.statusLine, 17, statusWidth).c_str(), {statusX, f.y + 16}, 17, 1,
                   p.textDim);
    }
}

}  // namespace

std::string songSelectTitle(MatchMode playMode, LanRole role) {
    std::string title = std::string("Song Select - ") + gameModeName(playMode);
    if (role == LanRole::Host) return "LAN Host - " + title;
    if (role == LanRole::Client) return "LAN Client - " + title;
    return title;
}

// Draws directly through raylib, so it has to run between BeginDrawing and EndDrawing. Both
// layouts are built anew from the current window size, so a resize needs no other call. rows is
// passed on to drawSongTiles and may be null.
void drawSongSelectScreen(const SongSelectView& v, std::vector<UiRow>* rows) {
    const UiPalette p = uiPalette(v.settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    const SongSelectLayout layout = songSelectLayout(W, H);
    const SongSelectDetailLayout dl = songSelectDetailLayout(layout, v.settings);
    const Rectangle& d = layout.detailPanel;

    drawBackdrop(v.settings, songSelectTitle(v.playMode, v.lan.role), "");

    const int32_t chartIndex = selectedChartIndex(v.library, v.songList, v.selectedRow, v.selectedDifficulty, v.cache);
    // A negative index means that no chart is selected. The tints then fall back to the accent
    // colours, and the header, mods, chips, lower columns and strip are skipped. The pointer leads
    // into the library's own entries, so these must not change before the frame is drawn.
    const SongRecord* chart = chartIndex >= 0 ? &v.library.entries[static_cast<size_t>(chartIndex)] : nullptr;
    const Color tint0 = chart ? songTileColor(*chart, p, 0) : p.accent;
    const Color tint1 = chart ? songTileColor(*chart, p, 1) : p.accentAlt;

    // Covers everything below the top 104 px, so it has to come after drawBackdrop and before the
    // grid and the panels.
    gradientV({0, 104, W, H - 104}, colorWithAlpha(lerpColor(p.background, tint0, 0.18f), 0.95f), p.background);
    if (v.settings.backgroundGrid) {
        for (float x = 0; x < W; x += 80) DrawLineEx({x, 104}, {x, H - 72}, 1, colorWithAlpha(p.text, 0.035f));
        for (float y = 120; y < H - 72; y += 56) DrawLineEx({0, y}, {W, y}, 1, colorWithAlpha(p.text, 0.032f));
    }
    DrawRectangleRec({0, 104, W, 3}, colorWithAlpha(p.accent, 0.8f));

    const Rectangle& hero = dl.hero;
    if (v.background && v.background->id != 0) {
        // The dark layer deepens from 0.2 to 0.68 towards the bottom of the picture, and a thin
        // tint then draws it towards the chart's colour. Both must follow the banner, which would
        // otherwise cover them.
        drawTextureCover(*v.background, hero, WHITE);
        gradientV(hero, colorWithAlpha(p.background, 0.2f), colorWithAlpha(p.background, 0.68f));
        DrawRectangleRec(hero, colorWithAlpha(tint0, 0.14f));
    } else {
        gradientH(hero, colorWithAlpha(tint0, 0.42f), colorWithAlpha(tint1, 0.16f));
    }
    DrawRectangleRec({hero.x, hero.y + hero.height - 4, hero.width, 4}, colorWithAlpha(tint1, 0.74f));
    DrawRectangleLinesEx(d, 2, colorWithAlpha(p.text, 0.24f));
    // At most six slants appear: the seventh would start 34 px past the right edge and ends the
    // loop. Each leans 112 px to the left on its way down but stops at the panel's edge, so the
    // first runs from 34 px to 0.
    for (int i = 0; i < 7; ++i) {
        const float x = d.x + 34 + static_cast<float>(i) * d.width / 6;
        // Kept inside the panel: the last slant would otherwise start past its right edge.
        if (x > d.x + d.width) break;
        DrawLineEx({x, d.y + 10}, {std::max(x - 112, d.x), d.y + hero.height - 8}, 1, colorWithAlpha(p.text, 0.06f));
    }

    drawListHeader(v, layout, p);

    if (v.songList.empty()) drawEmptyState(v, layout, p);
    // Called for an empty list too: no tile is drawn then, but the line with the song and chart
    // counts still is.
    drawSongTiles(v, layout, p, rows);
    if (chart) {
        drawDetailHeader(v, layout, dl, *chart, tint1, p);
        drawQuickMods(v, layout, dl, tint1, p);
        // songSelectDetailLayout reads the same setting to move the lower blocks up when the chips
        // are off. If the two tests differed, chips would be drawn over the leaderboards or leave
        // a gap.
        if (v.settings.songSelectDifficultyChips) drawDifficultyChips(v, layout, dl, chartIndex, p);
        drawLowerColumns(v, dl, *chart, p);
        if (dl.miniMapShown) drawMiniMap(dl, *chart, tint0, tint1, p);
    }

    if (v.lan.role != LanRole::None) {
        // Between the list and the footer: 15 px of text fit the 18-px gap.
        const Rectangle& list = layout.listPanel;
        const std::string line = std::string("LAN: ") + lanStatusName(v.lan.status) + " - " + v.lan.statusText;
        drawTextAt(fitText(line, 15, list.width - 8), list.x + 4, list.y + list.height + 2, 15,
                   v.lan.connected ? p.accentAlt : p.accent);
    }
    drawFooter(v, layout, tint0, p);
}

}  // namespace kestrove
