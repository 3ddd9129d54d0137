/*
 * Turns the window size and settings into the rectangles and lines that the gameplay drawing uses.
 * notefieldSize sets the size of one board, gameplayBoards places one or two of them, and
 * playerBoardLayout hangs the HUD panels, receptors and spawn line on a placed board. Moving a
 * board therefore moves all that belongs to it.
 */
#include "ui/board_layout.h"

#include <algorithm>

#include "core/options.h"
#include "core/settings.h"

namespace kestrove {

Vector2 notefieldSize(int width, int height) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    // The messages under the score end 126 px below the board, which starts at
    // 0.18 H; on short windows the board gives up height so they end 6 px above
    // the progress bar (28 px from the bottom).
    return {std::min(0.22f * W, 360.0f), std::max(0.0f, std::min({0.62f * H, 560.0f, 0.82f * H - 160}))};
}

Rectangle songProgressBar(int width, int height) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    return {0.18f * W, H - 28, 0.64f * W, 7};
}

GameplayBoards gameplayBoards(int width, int height, const Settings& settings, MatchMode mode) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const auto [w, h] = notefieldSize(width, height);
    const float gap = std::max(0.08f * W, 90.0f);
    const float mid = 0.5f * W;
    const float top = 0.18f * H + settings.notefieldOffsetY;
    GameplayBoards boards;
    boards.twoSided = mode != MatchMode::Singleplayer;
    const float firstX = boards.twoSided ? mid - gap / 2 - w : mid - w / 2;
    boards.first = {firstX + settings.notefieldOffsetX, top, w, h};
    // Filled in for single-player too, so twoSided must be checked before this rectangle is used.
    boards.second = {mid + gap / 2 + settings.notefieldOffsetX, top, w, h};
    return boards;
}

PlayerBoardLayout playerBoardLayout(Rectangle board, bool onRight, const Settings& settings) {
    const Rectangle& B = board;
    PlayerBoardLayout layout;
    layout.board = B;
    layout.health = {B.x + 18 + settings.healthHudOffsetX, B.y - 70 + settings.healthHudOffsetY, B.width - 36, 48};
    layout.score = {B.x + 12 + settings.scoreHudOffsetX, B.y + B.height + 36 + settings.scoreHudOffsetY,
                    B.width - 24, 54};
    // 34 px gap, then 178 px for the side-stats and burst columns.
    const float column = onRight ? B.x + B.width + 34 : B.x - 212;
    layout.sideStats = {column + settings.sideHudOffsetX, B.y + 28 + settings.sideHudOffsetY, 112, B.height - 56};
    // 112 px of stats, an 8 px gap and 58 px of burst make up the 178 px.
    layout.burst = {column + 120 + settings.burstHudOffsetX, B.y + 28 + settings.burstHudOffsetY, 58,
                    B.height - 56};
    const bool upscroll = settings.scrollDirection == static_cast<int32_t>(ScrollDirection::Upscroll);
    layout.receptorY = upscroll ? B.y + 58 : B.y + B.height - 58;
    layout.spawnY = upscroll ? B.y + B.height - 42 : B.y + 42;
    layout.laneWidth = B.width * 0.25f;
    layout.junkUnit = std::min((B.height - 138) * 0.125f, 58.0f);
    return layout;
}

}  // namespace kestrove
