/*
 * Draws the HUD layout editor over a sample play screen and works out the rectangles of its name
 * tags, help lines and status line. The samples take their places from hudLayout with offsets
 * applied, and the outlines use entries computed from the same Settings, so box and content
 * coincide. Painting runs from back to front: background, samples, outlines, side panel, help,
 * status, drag label. Settings are only read; selection and drag state come in as arguments, and
 * the mouse is consulted just for the hover tag and the drag label.
 */
#include "ui/hud_layout_editor.h"

#include <algorithm>
#include <string>

#include "core/option_names.h"
#include "ui/board_layout.h"
#include "ui/hud_layout.h"
#include "ui/ui_kit.h"
#include "ui/color_alpha.h"

namespace kestrove {

namespace {

// Has to equal the panel top in hudLayoutEditorPanelFor, since the help lines are stacked upwards
// from it.
constexpr float kSidePanelTop = 116;
constexpr float kHelpLinePitch = 17;

void roundedOutline(Rectangle rect, float thickness, Color color) {
    DrawRectangleRoundedLinesEx(rect, 0.08f, 8, thickness, color);
}

void drawSampleBoard(const Settings& s, const UiPalette& p, const HudLayout& L) {
    const Rectangle N = L.rectOf(HudElement::Notefield);
    const PlayerBoardLayout board = playerBoardLayout(N, false, s);
    const float lw = N.width / 4;
    const float ry = board.receptorY;
    const float sy = board.spawnY;
    if (s.showBoardFrame) drawPanel(N, colorWithAlpha(p.panel, s.boardOpacity), colorWithAlpha(p.text, 0.76f));
    if (s.showLaneDividers) {
        // Draws the three inner boundaries of the four lanes; the outer edges are left to the
        // board frame.
        for (int k = 1; k < 4; ++k) {
            const float x = N.x + k * lw;
            DrawLineEx({x, N.y + 18}, {x, N.y + N.height - 18}, 1, colorWithAlpha(p.textDim, 0.32f));
        }
    }
    const NoteShape shape = static_cast<NoteShape>(s.noteShape);
    static constexpr float kProgress[] = {0.08f, 0.2f, 0.34f, 0.48f, 0.62f, 0.76f, 0.88f, 0.96f};
    const Color fills[] = {p.accent, p.accentAlt, p.danger};
    for (int i = 0; i < 8; ++i) {
        // Eight notes give each lane two. As colours repeat every three notes, the two in a lane
        // take different palette entries: lane 0 gets accent, then accentAlt.
        const int lane = i % 4;
        // Progress 0 is the spawn line and 1 the receptor line. The signed difference serves both
        // scroll directions: from 100 to 500, progress 0.2 lands on 180; from 500 to 100 it lands
        // on 420.
        const Vector2 centre{N.x + (lane + 0.5f) * lw, sy + (ry - sy) * kProgress[i]};
        drawNoteGlyph(centre, static_cast<Direction>(lane), std::min(0.62f * lw, 42.0f), fills[i % 3],
                      withAlpha255(p.text, 224), 0.88f, shape);
    }
    // Painted after the notes, so the plates lie over notes that have almost arrived.
    if (s.showReceptors) {
        for (int lane = 0; lane < 4; ++lane) {
            const float cx = N.x + (lane + 0.5f) * lw;
            const Rectangle plate{cx - 0.38f * lw, ry - 0.26f * lw, 0.76f * lw, 0.52f * lw};
            DrawRectangleRounded(plate, 0.08f, 8, withAlpha255(p.panelRaised, 209));
            roundedOutline(plate, 2, withAlpha255(p.text, 51));
            drawNoteGlyph({cx, ry}, static_cast<Direction>(lane), std::min(0.54f * lw, 38.0f), withAlpha255(p.panel, 61),
                          p.accentAlt, 0.92f, shape);
        }
    }
}

// The conditions in here mirror isHudElementVisible, which decides about the outlines. If one
// changes without the other, a box appears without content or content without its box. The sample
// values are fixed; the scroll speed and direction in the header come from the settings.
void drawSampleHud(const Settings& s, const UiPalette& p, const HudLayout& L) {
    if (s.showGameplayHeader) {
        const Rectangle h = L.rectOf(HudElement::GameplayHeader);
        // Below the name tag's corner square; each line fitted to the box.
        drawTextAt(fitText("KESTROVE", 28, h.width - 28), h.x + 18, h.y + 6, 28, p.text);
        drawTextAt(fitText("Sample chart / Dance single", 18, h.width - 28), h.x + 18, h.y + 40, 18,
                   withAlpha255(p.text, 178));
        drawTextAt(fitText(scrollSpeedLabel(s) + " " + scrollDirectionName(s.scrollDirection), 18, h.width - 28),
                   h.x + 18, h.y + 66, 18, p.accentAlt);
    }
    const Color fill = withAlpha255(p.panel, 244);
    if (s.showHealthHud) {
        const Rectangle r = L.rectOf(HudElement::Health);
        drawButton(r, "Health 84", "", fill, p.text, p.accentAlt);
        // Same strip geometry as drawLabelledBar, and 0.84 has to match the 84 in the label.
        DrawRectangleRounded({r.x + 12, r.y + r.height - 9, (r.width - 24) * 0.84f, 4}, 0.8f, 4, p.accentAlt);
    }
    if (s.showScoreHud) drawButton(L.rectOf(HudElement::Score), "Wife 99.26%", "", fill, p.text, p.text);
    if (s.showSideHud) {
        const Rectangle r = L.rectOf(HudElement::SideStats);
        // The column is too narrow for the sample sub-label on one line: two fitted lines instead.
        drawButton(r, "KPS 8.4", "", fill, p.text, p.text);
        // Fitted to the longer of the two lines and used for both, so they come out the same size.
        const int sub = fitFontSize("WIFE 98.12%", 15, static_cast<int>(r.width - 16));
        // Mid-column, but below the count lines (which end 153 px down) on a short column.
        const float pairY = std::max(r.y + r.height / 2 - 20, r.y + 163);
        // The mid-column position wins only on columns taller than 366 px: at 400 px the pair
        // starts 180 px down, at 300 px it starts at 163.
        drawTextCentered("256x", {r.x + 8, pairY, r.width - 16, 20}, sub, withAlpha255(p.text, 198));
        drawTextCentered("WIFE 98.12%", {r.x + 8, pairY + 20, r.width - 16, 20}, sub, withAlpha255(p.text, 198));
        const float cx = r.x + 8 + (r.width - 16) / 2;
        drawTextCentered("MV 180  PF 52", {cx - 60, r.y + 117, 120, 12}, 12, p.accentAlt);
        drawTextCentered("GR 12  BD 1", {cx - 60, r.y + 141, 120, 12}, 12, p.accent);
    }
    if (s.showBurstHud) {
        const Rectangle r = L.rectOf(HudElement::Burst);
        drawButton(r, "Burst", "", fill, p.text, p.text);
        // Leaves 54 px above the track for the label and 20 px below it, together the 74 taken off
        // the height. A column shorter than that gives an empty track.
        const Rectangle track{r.x + r.width / 2 - 8, r.y + 54, 16, std::max(0.0f, r.height - 74)};
        DrawRectangleRec(track, withAlpha255(p.panelRaised, 209));
        // Skipping 28% and filling 72% makes the fill end exactly at the bottom of the track, so
        // it appears to rise from below.
        DrawRectangleRec({track.x, track.y + track.height * 0.28f, track.width, track.height * 0.72f}, p.accentAlt);
    }
    if (s.showJudgementHud) {
        // The cluster's rectangles were already scaled by this in hudLayoutFor, so fonts must use
        // it too to keep their proportion to the boxes. judgementScale enlarges just the rating
        // word, not its box.
        const float scale = s.gameplayHudScale;
        if (s.showJudgementRating) {
            drawTextCentered("Marvelous", L.rectOf(HudElement::JudgeText),
                             static_cast<int>(32 * s.judgementScale * scale), p.accentAlt);
        }
        if (s.showJudgementCombo) {
            drawTextCentered("256 COMBO", L.rectOf(HudElement::ComboText), static_cast<int>(18 * scale), p.text);
        }
        if (s.showJudgementAccuracy) {
            drawTextCentered("98.12%", L.rectOf(HudElement::AccuracyText), static_cast<int>(18 * scale), p.text);
        }
        if (s.showJudgementTimingText) {
            drawTextCentered("3ms Early", L.rectOf(HudElement::TimingText), static_cast<int>(15 * scale),
                             withAlpha255(p.text, 198));
        }
        if (s.showTimingBar) {
            const Rectangle bar = L.rectOf(HudElement::TimingBar);
            DrawRectangleRounded(bar, 0.5f, 6, colorWithAlpha(p.panelRaised, 0.72f));
            DrawCircleV({bar.x + bar.width * 0.53f, bar.y + bar.height / 2}, 5 * scale, p.accentAlt);
        }
        if (s.showJudgementCounts) {
            drawTextFitCentered("MV 180   PF 52   GR 12   GD 2   BD 1   MS 0", L.rectOf(HudElement::JudgeCounts),
                                static_cast<int>(12 * scale), p.textDim);
        }
    }
    if (s.showPlayerMessages) {
        drawTextCentered("Nice timing", L.rectOf(HudElement::PlayerMessage), 20, p.text);
        drawTextCentered("Opponent ready", L.rectOf(HudElement::OpponentMessage), 18, withAlpha255(p.text, 168));
    }
    if (s.showJunkLabels) {
        const Rectangle r = L.rectOf(HudElement::JunkLabel);
        DrawRectangleRounded(r, 0.42f, 8, withAlpha255(p.panel, 183));
        DrawRectangleRoundedLinesEx(r, 0.42f, 8, 1, withAlpha255(p.text, 56));
        drawTextFitCentered("junk 4  inc 1   Left 2   Down 1   Up   Right 1", {r.x + 4, r.y, r.width - 8, r.height}, 11,
                            withAlpha255(p.text, 183));
    }
}

void drawTag(const UiPalette& p, Rectangle element, HudElement id, Color colour) {
    const char* name = hudElementName(id);
    const Rectangle tag = hudEditorTagRect(element, name);
    DrawRectangleRounded(tag, 0.3f, 6, withAlpha255(p.background, 240));
    DrawRectangleRoundedLinesEx(tag, 0.3f, 6, 1, colour);
    // Spacing 1 is what MeasureText uses at size 13 (13 / 10 in integers), so the name takes the
    // width hudEditorTagRect measured and keeps 6 px on either side.
    DrawTextEx(GetFontDefault(), name, {tag.x + 6, tag.y + 2}, 13, 1, colour);
}

// Every visible element is outlined; only the selected, the dragged and the
// pointed-at ones carry their name (the side panel names them all), as one tag
// per box would sit on the sample content of its neighbours.
void drawOutlines(const Settings& s, const UiPalette& p, int selected, int dragged, bool draggingRow) {
    const std::vector<HudElementEntry> entries = hudElementEntries(s);
    const Vector2 pointer = GetMousePosition();
    int pointed = -1;
    // Scans backwards so that the later of two overlapping elements wins. The judgement parts come
    // after the cluster in the enum, and the notefield comes first, so it is picked only where
    // nothing else lies under the pointer.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->visible && CheckCollisionPointRec(pointer, it->rect)) {
            pointed = static_cast<int>(it->element);
            break;
        }
    }
    struct Tagged {
        Rectangle rect;
        HudElement element;
        Color colour;
    };
    // Tags are collected here and drawn after the loop; drawn inside it, a later outline could
    // cross an earlier name.
    std::vector<Tagged> tags;
    for (const HudElementEntry& entry : entries) {
        if (!entry.visible) continue;
        const int id = static_cast<int>(entry.element);
        Color colour = withAlpha255(p.text, 91);
        float width = 1.5f;
        // A drag that began on a panel row does not mark the element as dragged; the label at the
        // pointer shows that drag. If the element is also selected, it still gets the selection
        // colour.
        if (id == dragged && !draggingRow) {
            colour = p.accentAlt;
            width = 3;
        } else if (id == selected) {
            colour = p.accent;
            width = 3;
        }
        const Rectangle r = entry.rect;
        roundedOutline(r, width, colour);
        DrawRectangleRounded({r.x + 5, r.y + 5, 8, 8}, 0.6f, 4, colour);
        // Ids run from 0 to 15, so -1 in any of the three matches nothing. A pointed-at element
        // that is not selected gets a tag stronger than its faint outline, alpha 200 instead of
        // 91.
        if (id == selected || id == dragged || id == pointed) {
            tags.push_back({r, entry.element, id == pointed && id != selected ? withAlpha255(p.text, 200) : colour});
        }
    }
    for (const Tagged& t : tags) drawTag(p, t.rect, t.element, t.colour);
}

void drawSidePanel(const Settings& s, const UiPalette& p, int selected, float W, float H) {
    const Rectangle panel = hudLayoutEditorPanelFor(static_cast<int>(W), static_cast<int>(H));
    DrawRectangleRounded(panel, 0.08f, 8, withAlpha255(p.panel, 249));
    roundedOutline(panel, 2, withAlpha255(p.accentAlt, 107));
    // The heading and hint use absolute y values between the panel top at 116 and the first row at
    // 174, so they do not follow if the panel is moved.
    drawTextAt("HUD Layout", panel.x + 18, 126, 24, p.text);
    drawTextAt(fitText("Drag rows onto the play screen.", 14, panel.width - 30), panel.x + 18, 153, 14, p.textDim);
    // Row indices are HudElement values, so an index can be cast to its element and compared with
    // the selection.
    for (const UiRow& row : hudLayoutEditorLayout()) {
        const HudElement element = static_cast<HudElement>(row.index);
        const bool on = row.index == selected;
        DrawRectangleRounded(rowRect(row), 0.08f, 8, on ? p.panelRaised : withAlpha255(p.panelRaised, 147));
        roundedOutline(rowRect(row), 2, on ? p.accent : withAlpha255(p.text, 40));
        // The 88 px cover the 12 px indent, an 18 px gap and the 58 px state column. A 234 px row
        // leaves 146 px for the name.
        drawTextAt(fitText(hudElementName(element), 15, row.width - 88), row.x + 12, row.y + (row.height - 16) / 2, 15, p.text);
        const bool visible = isHudElementVisible(s, element);
        const char* state = element == HudElement::Notefield ? "Move" : (visible ? "On" : "Off");
        const Color stateColour = element == HudElement::Notefield || visible ? p.accentAlt : p.textDim;
        drawTextAt(state, row.x + row.width - 58, row.y + (row.height - 14) / 2, 13, stateColour);
    }
}

}  // namespace

Rectangle hudEditorTagRect(Rectangle element, const char* name) {
    const float width = static_cast<float>(MeasureText(name, 13)) + 12;
    const float height = 17;
    // The tag takes 20 px with its gap. An element at y 100 gets it at 80; one at y 10 would need
    // -10, so its tag goes below the element instead.
    const float above = element.y - height - 3;
    return {element.x, above >= 0 ? above : element.y + element.height + 3, width, height};
}

Rectangle hudEditorStatusRectFor(const Settings& settings, int width, int height) {
    const float H = static_cast<float>(height);
    Rectangle status{44, H - 44, std::max(0.0f, static_cast<float>(width) - 88), 18};
    // The side panel ends 88 px above the bottom, so only the elements can reach the band.
    for (const HudElementEntry& entry : hudElementEntriesFor(settings, width, height)) {
        const Rectangle& r = entry.rect;
        // Only visible elements that cross the band count, and merely touching its edge does not.
        // In a window 720 px high the band runs from 676 to 694.
        if (!entry.visible || r.y >= status.y + status.height || r.y + r.height <= status.y) continue;
        if (r.x + r.width <= status.x) continue;
        // The width can only shrink, so the order of the entries does not matter. An element
        // starting at x 300 leaves 300 - 12 - 44 = 244 px, and one starting at 56 or less leaves
        // none.
        status.width = std::max(0.0f, std::min(status.width, r.x - 12 - status.x));
    }
    return status;
}

HudEditorHelp hudEditorHelpFor(int width) {
    // Matches the side panel drawn below it.
    const Rectangle panel = hudLayoutEditorPanelFor(width, 0);
    HudEditorHelp help;
    help.lines = wrapText("Click a row to show/hide. Drag it into place. R resets selected, Shift+R resets all.", 14,
                          panel.width);
    help.lines.push_back("Esc returns to Settings.");
    const float height = kHelpLinePitch * static_cast<float>(help.lines.size());
    // The block grows upwards and ends 10 px above the panel: three lines take 51 px and start at
    // y 55. It never starts higher than 8, so from six lines on it reaches further down instead.
    help.rect = {panel.x, std::max(8.0f, kSidePanelTop - 10 - height), panel.width, height};
    return help;
}

void drawHudLayoutEditorScreen(const Settings& settings, int selectedElement, int draggedElement, bool draggingRow,
                               std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    ClearBackground(p.background);
    if (settings.backgroundGrid) {
        for (float x = 0; x < W; x += 72) DrawLineEx({x, 0}, {x, H}, 1, colorWithAlpha(p.text, 0.035f));
        for (float y = 0; y < H; y += 52) DrawLineEx({0, y}, {W, y}, 1, colorWithAlpha(p.text, 0.03f));
    }
    const HudLayout layout = hudLayout(settings, true);
    drawSampleBoard(settings, p, layout);
    drawSampleHud(settings, p, layout);
    drawOutlines(settings, p, selectedElement, draggedElement, draggingRow);
    drawSidePanel(settings, p, selectedElement, W, H);
    const HudEditorHelp help = hudEditorHelpFor(GetScreenWidth());
    for (size_t i = 0; i < help.lines.size(); ++i) {
        drawTextAt(help.lines[i], help.rect.x, help.rect.y + kHelpLinePitch * static_cast<float>(i), 14, p.textDim);
    }
    if (!statusLine.empty()) {
        const Rectangle status = hudEditorStatusRectFor(settings, GetScreenWidth(), GetScreenHeight());
        drawTextAt(fitText(statusLine, 18, status.width), status.x, status.y, 18, p.text);
    }
    // Drawn last so that it lies on top of everything, including the side panel the row was
    // dragged from. A negative draggedElement means there is no name to show.
    if (draggingRow && draggedElement >= 0) {
        const Vector2 m = GetMousePosition();
        const Rectangle label{m.x - 80, m.y - 18, 160, 36};
        DrawRectangleRounded(label, 0.08f, 8, withAlpha255(p.panelRaised, 209));
        roundedOutline(label, 2, p.accentAlt);
        const std::string name = hudElementName(static_cast<HudElement>(draggedElement));
        const float tw = static_cast<float>(MeasureText(name.c_str(), 16));
        drawTextAt(name, m.x - tw / 2, m.y - 8, 16, p.text);
    }
}

}  // namespace kestrove
