// The eleven quick mods of song select (the play options of the settings
// screen's Mods category) and the one-line summary of the active modifiers
// that song select's status line and the gameplay header show.
#pragma once

#include <string>

#include "core/settings.h"
#include "engine/match.h"

namespace kestrove {

// Cells in order: rate, offset, lane mod, chart filter, density, autoplay,
// no fail, battle junk, bot skill, bot style, controller layout.
inline constexpr int kQuickModCount = 11;

// The text of one cell ("Playback Rate: 1.00x"); empty for a row outside 0..10.
std::string quickModCellText(const Settings& settings, int row);

// Steps one quick mod: a negative delta steps down, any other delta up; the
// numbers stop at their bounds, the names wrap, the flags toggle. The new value
// is pushed to the running match at once; for row 0 the caller also sets the
// music pitch to the new rate (the audio manager lives with the shell). Saves
// nothing; false, with nothing changed, for a row outside 0..10.
bool changeQuickMod(Settings& settings, Match& match, int row, int delta);

// The active modifiers joined by " / " ("Rate 1.25x / Mirror / No Fail"), or
// "No mods". The bot style is named only with includeBotStyle.
std::string modifierSummary(const Settings& settings, bool includeBotStyle);

}  // namespace kestrove
