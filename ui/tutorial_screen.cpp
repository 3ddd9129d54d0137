#include "ui/tutorial_screen.h"

#include "core/input_actions.h"

namespace kestrove {

namespace {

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

std::vector<UiRow> tutorialLayoutFor(int height) {
    const float y = static_cast<float>(height - 172);
    return {{98, y, 220, 44, 0}, {332, y, 140, 44, 1}};
}

std::vector<UiRow> tutorialLayout() { return tutorialLayoutFor(GetScreenHeight()); }

std::vector<TutorialLine> tutorialLines(const Settings& settings) {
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

void drawTutorialScreen(const Settings& settings, std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    drawBackdrop(settings, "Tutorial", statusLine);
    drawPanel({64, 132, std::max(0.0f, W - 128), std::max(0.0f, H - 230)}, colorWithAlpha(p.panel, 244 / 255.0f),
              colorWithAlpha(p.text, 63 / 255.0f));
    const Color colours[] = {p.text, p.accent, p.accentAlt};
    for (const TutorialLine& line : tutorialLines(settings)) {
        DrawTextEx(GetFontDefault(), line.text.c_str(), {98, line.y}, static_cast<float>(line.size), 1,
                   colours[line.colour]);
    }
    const std::vector<UiRow> buttons = tutorialLayout();
    drawPanel(rowRect(buttons[0]), p.panelRaised, p.accentAlt);
    drawButtonText("Start Singleplayer", buttons[0], p.text);
    drawPanel(rowRect(buttons[1]), colorWithAlpha(p.panelRaised, 173 / 255.0f), colorWithAlpha(p.text, 56 / 255.0f));
    drawButtonText("Back", buttons[1], p.text);
}

}  // namespace kestrove
