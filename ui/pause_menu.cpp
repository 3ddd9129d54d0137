/*
 * Draws the two modal boxes over whatever the frame already holds and works out their clickable
 * rows. Box and rows come from separate functions of the same window size, so the width formula
 * and the 26 px inset stand in both and have to change together. A draw function dims the window,
 * paints panel, titles, rows and status line in that order, and then hands the rows it used to
 * outRows. Nothing is kept between calls: selection and status text come in as arguments.
 */
#include "ui/pause_menu.h"

#include <algorithm>
#include <string>

namespace kestrove {

namespace {

constexpr float kPauseStatusTop = 294;  // below the last row, which ends at 284
constexpr float kPauseBoxHeight = 330;

// A status text fitted to the box and centred on its inner width.
void drawBoxStatus(std::string_view status, const Rectangle& box, float top, int size, Color color) {
    if (status.empty()) return;
    // The fitted width leaves 26 px on either side, the same inset as the rows.
    const std::string fitted = fitText(status, size, box.width - 52);
    // The insets cancel out: x + 24 + (w - 48) / 2 equals x + w / 2, the middle of the box.
    const float centre = box.x + 24 + (box.width - 48) / 2;
    const float m = static_cast<float>(MeasureText(fitted.c_str(), size));
    DrawText(fitted.c_str(), static_cast<int>(centre - m / 2), static_cast<int>(top), size, color);
}

}  // namespace

// The top lies 155 px above the window's middle and the height is 330, so the box sits 10 px below
// exact centre. A 1280x720 window gives {420, 205, 440, 330}.
Rectangle pauseMenuBox(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float w = std::min(W - 80, 440.0f);
    return {W / 2 - w / 2, H / 2 - 155, w, kPauseBoxHeight};
}

// The first row starts 92 px under the box top (155 - 63). At 1280x720 the rows are 388 wide at x
// = 446, with tops at 297, 345, 393 and 441; the last ends at 489, which is 284 px into the box.
std::vector<UiRow> pauseMenuLayoutFor(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float d = std::min(W - 80, 440.0f);
    const float x = W / 2 - d / 2 + 26;
    std::vector<UiRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back({x, H / 2 - 63 + 48.0f * i, d - 52, 48, i});
    return rows;
}

// Reads the live window size, so raylib's window must be open.
std::vector<UiRow> pauseMenuLayout() { return pauseMenuLayoutFor(GetScreenWidth(), GetScreenHeight()); }

void drawPauseMenu(const Settings& settings, const Match& match, int selectedRow, std::string_view statusLine,
                   std::vector<UiRow>* outRows) {
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    // The veil is half transparent, so the gameplay frame stays visible behind the box. It has to
    // come before the panel or it would dim that too.
    DrawRectangleRec({0, 0, static_cast<float>(W), static_cast<float>(H)}, withAlphaByte(BLACK, 137));
    const Rectangle box = pauseMenuBox(W, H);
    drawPanel(box, withAlphaByte(p.panel, 244), withAlphaByte(p.text, 76));
    drawTextAt("Paused", box.x + 26, box.y + 22, 34, p.text);
    drawTextAt(fitText(match.title(), 16, box.width - 52), box.x + 28, box.y + 62, 16, p.textDim);
    static const char* const kLabels[4] = {"Resume", "Restart", "Song Select", "Main Menu"};
    const std::vector<UiRow> rows = pauseMenuLayoutFor(W, H);
    for (const UiRow& row : rows) {
        const bool selected = row.index == selectedRow;
        drawPanel(rowRect(row), selected ? p.panelRaised : withAlphaByte(p.panelRaised, 158),
                  selected ? p.accent : withAlphaByte(p.text, 45));
        // The row's index picks the label, so the layout must not yield more rows than kLabels has
        // entries.
        drawTextCentered(kLabels[row.index], rowRect(row), 18, p.text);
    }
    drawBoxStatus(statusLine, box, box.y + kPauseStatusTop, 15, p.textDim);
    if (outRows) *outRows = rows;
}

Rectangle quitConfirmBox(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float w = std::min(W - 80, 520.0f);
    return {W / 2 - w / 2, H / 2 - 115, w, 230};
}

// The 66 px are two insets of 26 and a gap of 14. With d = 520 a button is 227 wide, and 26 + 227
// + 14 + 227 + 26 fills the box again. The buttons start 154 px under the box top and end at 196.
std::vector<UiRow> quitConfirmLayoutFor(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float d = std::min(W - 80, 520.0f);
    const float bw = (d - 66) / 2;
    const float x = W / 2 - d / 2 + 26;
    const float y = H / 2 + 39;
    return {{x, y, bw, 42, 0}, {x + bw + 14, y, bw, 42, 1}};
}

std::vector<UiRow> quitConfirmLayout() { return quitConfirmLayoutFor(GetScreenWidth(), GetScreenHeight()); }

void drawQuitConfirm(const Settings& settings, const Match& match, int selectedRow, std::string_view statusLine,
                     std::vector<UiRow>* outRows) {
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    DrawRectangleRec({0, 0, static_cast<float>(W), static_cast<float>(H)}, withAlphaByte(BLACK, 117));
    const Rectangle box = quitConfirmBox(W, H);
    drawPanel(box, withAlphaByte(p.panel, 249), withAlphaByte(p.accent, 117));
    drawTextAt("Quit match?", box.x + 26, box.y + 24, 31, p.text);
    drawTextAt(fitText(match.title(), 16, box.width - 52), box.x + 28, box.y + 64, 16, p.textDim);
    drawTextAt("The match keeps running until you confirm.", box.x + 28, box.y + 96, 15, p.accentAlt);
    static const char* const kLabels[2] = {"Quit Match", "Keep Playing"};
    const std::vector<UiRow> rows = quitConfirmLayoutFor(W, H);
    for (const UiRow& row : rows) {
        const bool selected = row.index == selectedRow;
        // The border colour tells the choices apart: accent for a selected Quit Match, accentAlt
        // for a selected Keep Playing.
        const Color border = selected ? (row.index == 0 ? p.accent : p.accentAlt) : withAlphaByte(p.text, 45);
        drawPanel(rowRect(row), selected ? p.panelRaised : withAlphaByte(p.panelRaised, 168), border);
        drawTextCentered(kLabels[row.index], rowRect(row), 17, p.text);
    }
    // 204 puts the text 8 px under the buttons, still inside the 230 px box.
    drawBoxStatus(statusLine, box, box.y + 204, 14, p.textDim);
    if (outRows) *outRows = rows;
}

}  // namespace kestrove
