// The colours of the gameplay screen: twelve per theme, the fixed lane tables
// and the judgement colours, and the rules that pick a note's or a lane's
// colour from the lane palette setting.
#pragma once

#include <array>

#include "engine/chart.h"
#include "platform/rl/raylib.h"

namespace kestrove {

struct Settings;

struct GameplayPalette {
    Color background{};
    Color panel{};
    Color panelRaised{};
    Color text{};
    Color textDim{};
    Color attackNote{};
    Color defenseNote{};
    Color danceNote{};  // also the screen's accent
    std::array<Color, 4> laneColors{};  // Left, Down, Up, Right
};

// The colour with its alpha byte replaced (colorWithAlpha takes an opacity).
inline Color withAlphaByte(Color color, unsigned char alpha) {
    color.a = alpha;
    return color;
}

// The palette of Settings::theme; any value outside the themes gives Neon.
GameplayPalette gameplayPalette(const Settings& settings);

// Fixed colour of a judgement, whatever the theme; a neutral text colour for
// a value outside the enumeration.
Color judgementColor(Judgement judgement);

// A note's colour: by its kind with the Action palette, else by lane. A lane
// outside 0..3 takes the Left lane's colour.
Color noteColor(const GameplayPalette& palette, const Settings& settings, int lane, NoteKind kind);
// The colour of a lane where there is no note kind (receptors, landed junk,
// key cells): the Action palette uses `actionFallback`.
Color laneColor(const GameplayPalette& palette, const Settings& settings, int lane, Color actionFallback);

// Colour of a combo count: with comboColors, 500+ cyan, 250..499 the accent,
// 100..249 gold, below 100 the text colour; without it always the text colour.
Color comboColor(const GameplayPalette& palette, const Settings& settings, int combo);

}  // namespace kestrove
