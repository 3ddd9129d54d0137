/*
 * Holds small rules for frame statistics, the frame cap, the results screen and the main menu,
 * computed from the arguments alone.
 */
#include "app/pending_pieces.h"

#include <algorithm>

namespace kestrove {

void recordFrameStats(FrameStats& stats, float frameSeconds) {
    // The samples form a ring of 1000: after 1001 frames next is 1, count stays 1000 and the
    // oldest sample is overwritten. Clamping to 250 ms keeps one long stall from dominating.
    stats.frameMs[static_cast<size_t>(stats.next)] = std::clamp(frameSeconds * 1000.0f, 0.0f, 250.0f);
    stats.next = (stats.next + 1) % 1000;
    stats.count = std::min(stats.count + 1, 1000);
}

// A rate of 144 gives 144, while 60 or 120 gives 180.
int frameCapForRefreshRate(int refreshRate) { return refreshRate > 120 ? refreshRate : 180; }

std::vector<UiRow> resultsLayout(int width, int height) {
    // At width 1280 the buttons reach the 210 cap and start at x 313; at width 300 they shrink to
    // about 78.7.
    const float bw = std::min((std::max(width - 88.0f, 260.0f) - 24) / 3, 210.0f);
    const float x0 = width / 2.0f - (3 * bw + 24) / 2;
    std::vector<UiRow> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(UiRow{x0 + i * (bw + 12), height - 62.0f, bw, 38, i});
    return rows;
}

std::string resultBannerText(const Match& match) {
    if (match.mode == MatchMode::Singleplayer) return match.roundWinner == 1 ? "Stage Clear" : "Stage Failed";
    const std::string who =
        match.roundWinner == 1 ? "Player 1" : (match.mode == MatchMode::BotBattle ? "Bot" : "Player 2");
    return who + (match.setComplete ? " Wins Set" : " Wins Round");
}

std::vector<UiRow> mainMenuLayout(int width) {
    std::vector<UiRow> rows;
    for (int i = 0; i < 8; ++i) {
        // Rows touch without gaps, so the last spans y 646 to 716.
        rows.push_back(UiRow{64, 156 + 70.0f * i, static_cast<float>(std::min(width - 88, 600)), 70, i});
    }
    return rows;
}

std::string mainMenuItemLabel(int index) {
    static const char* const labels[] = {"Singleplayer Dance", "Bot Battle", "Multiplayer", "Tutorial",
                                         "Song Collections",   "Assets",     "Settings",    "Quit"};
    return index >= 0 && index < 8 ? labels[index] : "";
}

}  // namespace kestrove
