// The tutorial page: the rules of play with player one's own keys, and the
// two buttons that lead on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

// Index 0 "Start Singleplayer" {98, H - 172, 220, 44}, index 1 "Back" {332, H - 172, 140, 44}.
std::vector<UiRow> tutorialLayoutFor(int height);
std::vector<UiRow> tutorialLayout();  // current window

// The page's lines top to bottom; the key lines name the keys now bound.
struct TutorialLine {
    float y = 0;
    int size = 0;
    int colour = 0;  // 0 text, 1 accent, 2 accentAlt
    std::string text;
};
std::vector<TutorialLine> tutorialLines(const Settings& settings);

void drawTutorialScreen(const Settings& settings, std::string_view statusLine);

}  // namespace kestrove
