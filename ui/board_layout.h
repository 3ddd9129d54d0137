// Where the gameplay boards sit: the notefield rectangles of a frame and one
// side's board geometry (HUD panels, receptor and spawn lines, lane width).
// Pure: computed from the window size and the settings, so tests and drawing
// agree.
#pragma once

#include "engine/match_types.h"
#include "platform/rl/raylib.h"

namespace kestrove {

struct Settings;

struct PlayerBoardLayout {
    Rectangle board{};
    Rectangle health{};
    Rectangle score{};
    Rectangle sideStats{};
    Rectangle burst{};
    float receptorY = 0;
    float spawnY = 0;
    float laneWidth = 0;
    float junkUnit = 0;  // sets the height of landed-junk blocks

    float laneLeft(int lane) const { return board.x + lane * laneWidth; }
    float laneCenter(int lane) const { return board.x + (lane + 0.5f) * laneWidth; }
};

// The notefield rectangles of a frame: one centred board in Singleplayer,
// two boards around the middle in every other mode. Both move with the
// notefield offset; nothing is clamped for small windows.
// Width and height of one notefield: min(0.22 W, 360) by min(0.62 H, 560), lower
// on short windows so the messages under it clear the progress bar.
Vector2 notefieldSize(int width, int height);

// The song progress bar along the bottom: 0.18 W from the left, 0.64 W wide,
// 28 px above the bottom and 7 px high.
Rectangle songProgressBar(int width, int height);

struct GameplayBoards {
    Rectangle first{};
    Rectangle second{};
    bool twoSided = false;
};
GameplayBoards gameplayBoards(int width, int height, const Settings& settings, MatchMode mode);

// One side's geometry from its board: the HUD panels follow the board and add
// their own offsets; the side columns sit right of the board when onRight.
PlayerBoardLayout playerBoardLayout(Rectangle board, bool onRight, const Settings& settings);

}  // namespace kestrove
