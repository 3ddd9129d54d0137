/*
 * Lays out and draws the tutorial page. tutorialPageFor does all of the layout: it wraps a fixed
 * table of lines to the window width, closes the gaps between them when height is short, and
 * places the buttons under the text. Both tutorialLayout and drawTutorialScreen call it with the
 * current window size, so the rectangles given out for hit tests match the ones drawn.
 */
#include "ui/tutorial_screen.h"

#include <algorithm>

#include "core/input_actions.h"
#include "ui/color_alpha.h"

namespace kestrove {

namespace {

// Joins the key names of four consecutive actions, starting at `first`. This relies on the four
// actions of a set being adjacent in InputAction; reordering that enum would show the wrong keys.
std::string keysOf(const Settings& settings, InputAction first) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) text += ' ';
        text += keyName(settings.keyFor(static_cast<InputAction>(static_cast<int>(first) + i)));
    }
    return text;
}

void drawButtonText(const char* text, const UiRow& row, Color colour) {
    const int width = MeasureText(text, 18);
    DrawText(text, static_cast<int>(row.x + row.width / 2 - width / 2.0f), static_cast<int>(row.y + row.height / 2 - 9),
             18, colour);
}

}  // namespace

namespace {

struct SourceLine {
    // The position before squeezing and wrapping; tutorialPageFor derives the drawn one from it.
    float y;
    int size;
    int colour;
    std::string text;
};

std::vector<SourceLine> sourceLines(const Settings& settings) {
    return {
        {166, 22, 0, "Read the stream into the receptors. Hit each note as it lands."},
        {218, 20, 2, "Singleplayer dance keys: " + keysOf(settings, InputAction::P1DanceLeft)},
        {266, 20, 0,
         "Battle modes let each row use attack or defense inputs. Attacks send junk; defense clears pressure from "
         "your board."},
        {310, 18, 1, "P1 attack: " + keysOf(settings, InputAction::P1AttackLeft)},
        {344, 18, 2, "P1 defense: " + keysOf(settings, InputAction::P1DefenseLeft)},
        {392, 20, 0,
         "Burst fills from accurate hits. Spend a full Burst meter to clear some junk and pressure the opponent."},
        {436, 20, 0,
         "Import Etterna/StepMania .sm/.ssc or 4K osu!mania .osu files, then pick a difficulty from the library."},
    };
}

}  // namespace

TutorialPage tutorialPageFor(const Settings& settings, int width, int height) {
    const float maxWidth = static_cast<float>(width) - 98 - 98;
    const std::vector<SourceLine> source = sourceLines(settings);
    std::vector<std::vector<std::string>> wrapped;
    float extra = 0;  // the height the wrapped lines add
    for (const SourceLine& line : source) {
        // Each text in the table holds words, so wrapText gives at least one line. An empty text
        // would give none, and both size() - 1 and the later lines.back() depend on there being
        // one.
        wrapped.push_back(wrapText(line.text, line.size, maxWidth));
        extra += static_cast<float>(wrapped.back().size() - 1) * static_cast<float>(line.size + 6);
    }
    // The gaps between lines close up (to no less than 60 %) so the wrapped
    // text still ends above the buttons; past that the buttons move down.
    const float first = source.front().y;
    const float span = source.back().y - first;
    // At height 720 this is 348 less the wrapped height. Five extra lines of size 20 add 130,
    // which leaves 218 for a span of 270 and a squeeze of about 0.81.
    const float room = static_cast<float>(height - 172 - 14) - static_cast<float>(source.back().size) - extra - first;
    const float squeeze = std::clamp(room / span, 0.6f, 1.0f);
    TutorialPage page;
    float pushed = 0;
    float bottom = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const SourceLine& line = source[i];
        const float pitch = static_cast<float>(line.size) + 6;
        // Only the gaps scale. The height added by wrapped lines further up comes on top unscaled,
        // since the text itself does not shrink.
        const float y = first + (line.y - first) * squeeze + pushed;
        for (size_t k = 0; k < wrapped[i].size(); ++k) {
            page.lines.push_back({y + pitch * static_cast<float>(k), line.size, line.colour, wrapped[i][k]});
        }
        pushed += pitch * static_cast<float>(wrapped[i].size() - 1);
        bottom = page.lines.back().y + static_cast<float>(line.size);
    }
    const float y = std::max(static_cast<float>(height - 172), bottom + 14);
    page.buttons = {{98, y, 220, 44, 0}, {332, y, 140, 44, 1}};
    return page;
}

std::vector<UiRow> tutorialLayout(const Settings& settings) {
    return tutorialPageFor(settings, GetScreenWidth(), GetScreenHeight()).buttons;
}

void drawTutorialScreen(const Settings& settings, std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    drawBackdrop(settings, "Tutorial", statusLine);
    const TutorialPage page = tutorialPageFor(settings, GetScreenWidth(), GetScreenHeight());
    // The panel starts at 132 and must end at least 14 below the buttons. With the buttons at H -
    // 172 the second value is H - 246, so H - 230 wins until the text has pushed them down by more
    // than 16.
    const float panelHeight = std::max(H - 230, page.buttons[0].y + 44 + 14 - 132);
    drawPanel({64, 132, std::max(0.0f, W - 128), panelHeight}, withAlpha255(p.panel, 244),
              withAlpha255(p.text, 63));
    // The order must match the colour numbers stored in the lines.
    const Color colours[] = {p.text, p.accent, p.accentAlt};
    for (const TutorialLine& line : page.lines) {
        DrawTextEx(GetFontDefault(), line.text.c_str(), {98, line.y}, static_cast<float>(line.size), 1,
                   colours[line.colour]);
    }
    const std::vector<UiRow>& buttons = page.buttons;
    drawPanel(rowRect(buttons[0]), p.panelRaised, p.accentAlt);
    drawButtonText("Start Singleplayer", buttons[0], p.text);
    drawPanel(rowRect(buttons[1]), withAlpha255(p.panelRaised, 173), withAlpha255(p.text, 56));
    drawButtonText("Back", buttons[1], p.text);
}

}  // namespace kestrove
