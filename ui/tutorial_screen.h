// The tutorial page: the rules of play with player one's own keys, and the
// two buttons that lead on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

// One line of the page as drawn at x 98.
struct TutorialLine {
    float y = 0;
    int size = 0;
    int colour = 0;  // 0 text, 1 accent, 2 accentAlt
    std::string text;
};

// The page for a window: its lines top to bottom, the key lines naming the
// keys now bound, and its two buttons, index 0 "Start Singleplayer"
// {98, H - 172, 220, 44} and index 1 "Back" {332, H - 172, 140, 44}. A line
// too wide for the panel wraps and pushes the rest down; the buttons move
// below the text when it would reach them.
struct TutorialPage {
    std::vector<TutorialLine> lines;
    std::vector<UiRow> buttons;
};
TutorialPage tutorialPageFor(const Settings& settings, int width, int height);
std::vector<UiRow> tutorialLayout(const Settings& settings);  // the buttons in the current window

void drawTutorialScreen(const Settings& settings, std::string_view statusLine);

}  // namespace kestrove
