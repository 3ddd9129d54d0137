// One complete gameplay frame from the match and the settings: background,
// beat pulse, header, one board per side with notes, receptors, flashes, junk
// and HUD panels, the player messages, the judgement clusters, the progress
// bar and the end-of-round banner. Reads the match and changes nothing.
#pragma once

#include <string>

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

// The title of the end banner for a finished round; empty while it runs.
std::string endBannerTitle(const Match& match);
// The round result over a dim layer (nothing while the round runs).
void drawEndBanner(const Match& match);

}  // namespace kestrove
