// One complete gameplay frame from the match and the settings: background,
// beat pulse, header, one board per side with notes, receptors, flashes, junk
// and HUD panels, the player messages, the judgement clusters, the progress
// bar and the end-of-round banner. Reads the match and changes nothing.
#pragma once

#include <string>
#include <vector>

#include "ui/board_layout.h"

namespace kestrove {

struct Match;
struct Settings;

// Texts the caller supplies: the top-right text (empty in ordinary play, the
// replay line during playback) and the modifier summary for the header
// (modifierSummary of the settings, with the bot flag in BotBattle).
struct GameplayCaptions {
    std::string topRight;
    std::string modSummary;
};

// Call between BeginDrawing and EndDrawing.
void drawGameplayScreen(const Match& match, const Settings& settings, const GameplayCaptions& captions);

// How wide a header line starting at (x, y) with the given height may run
// before it would pass under one of the first board's shown panels (board,
// health, side stats, burst); a large number when nothing is in its way. On
// small windows the fixed header would otherwise disappear behind the HUD.
float headerLineLimit(float x, float y, float height, const PlayerBoardLayout& first, const Settings& settings);

// The same from the right: how far left of `right` a right-aligned line may
// reach before it would pass over one of the board's shown panels.
float headerLineLimitFromRight(float right, float y, float height, const PlayerBoardLayout& board,
                               const Settings& settings);

// One placed header line: its text (already cut or wrapped to fit), top-left
// corner, size and the index of the line it came from.
struct GameplayHeaderLine {
    int source = 0;
    std::string text;
    Vector2 at{};
    int size = 18;
};
struct GameplayHeaderText {
    std::string text;
    int size = 18;
    float gapAfter = 26;  // to the next line's top
};

// Places the header's lines from (x, y) down. A line too wide for the room
// beside the board's panels wraps onto a second line (the rest cut with
// "..."); a line left with under 120 px there moves to a column right-aligned
// at windowWidth - 34, 58 px from the top, clear of the last board's panels;
// a line whose second row would lack that room is cut to one line.
std::vector<GameplayHeaderLine> layoutGameplayHeader(const std::vector<GameplayHeaderText>& lines, float x, float y,
                                                     float windowWidth, const PlayerBoardLayout& first,
                                                     const PlayerBoardLayout& last, const Settings& settings);

// The title of the end banner for a finished round; empty while it runs.
std::string endBannerTitle(const Match& match);
// The round result over a dim layer (nothing while the round runs).
void drawEndBanner(const Match& match);

}  // namespace kestrove
