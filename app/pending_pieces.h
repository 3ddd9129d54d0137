// Stand-ins for pieces other branches are building at the same time, with the
// names and shapes those pieces will have. Each goes when its piece lands.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/match.h"
#include "ui/ui_kit.h"

namespace kestrove {

// Performance overlay's frame-time ring.
struct FrameStats {
    std::array<float, 1000> frameMs{};
    int next = 0;
    int count = 0;
};
void recordFrameStats(FrameStats& stats, float frameSeconds);
// 180 unless the monitor runs above 120 Hz, then its own rate.
int frameCapForRefreshRate(int refreshRate);

// Results screen.
std::vector<UiRow> resultsLayout(int width, int height);
std::string resultBannerText(const Match& match);

// Main menu.
std::vector<UiRow> mainMenuLayout(int width);
std::string mainMenuItemLabel(int index);

}  // namespace kestrove
