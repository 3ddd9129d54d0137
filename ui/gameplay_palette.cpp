/*
 * Turns the settings and a game value such as a lane, note kind or combo count into one concrete
 * colour. gameplayPalette copies a row of a constant theme table, and callers hand that copy back
 * to noteColor, laneColor and comboColor, so one lookup can serve a whole frame. noteColor chooses
 * by kind and then defers to laneColor, which holds the only switch over the lane palette setting.
 */
#include "ui/gameplay_palette.h"

#include "core/options.h"
#include "core/settings.h"

namespace kestrove {

namespace {

// Neon, Sakura, Voltage, Mono.
constexpr std::array<GameplayPalette, 4> kThemes{{
    {{13, 18, 23, 255}, {18, 24, 30, 255}, {24, 31, 39, 255}, {221, 224, 229, 230}, {170, 176, 181, 190},
     {232, 28, 35, 255}, {34, 98, 242, 255}, {92, 220, 160, 255},
     {{{232, 28, 35, 255}, {44, 119, 255, 255}, {92, 220, 160, 255}, {245, 190, 68, 255}}}},
    {{19, 18, 24, 255}, {31, 27, 36, 255}, {45, 36, 50, 255}, {245, 232, 238, 230}, {187, 169, 180, 190},
     {242, 93, 126, 255}, {106, 211, 198, 255}, {242, 117, 156, 255},
     {{{242, 93, 126, 255}, {106, 211, 198, 255}, {180, 135, 255, 255}, {245, 190, 68, 255}}}},
    {{15, 18, 14, 255}, {23, 30, 24, 255}, {34, 44, 35, 255}, {235, 240, 221, 230}, {171, 184, 158, 190},
     {255, 92, 76, 255}, {67, 177, 255, 255}, {221, 240, 77, 255},
     {{{255, 92, 76, 255}, {221, 240, 77, 255}, {67, 177, 255, 255}, {237, 124, 255, 255}}}},
    {{14, 15, 16, 255}, {25, 27, 29, 255}, {39, 42, 45, 255}, {238, 238, 232, 230}, {170, 172, 168, 190},
     {240, 95, 95, 255}, {130, 205, 255, 255}, {238, 238, 232, 255},
     {{{240, 95, 95, 255}, {238, 238, 232, 255}, {130, 205, 255, 255}, {180, 186, 191, 255}}}},
}};

// Same lane order as GameplayPalette::laneColors. This table and the next replace the theme's lane
// colours, so they look alike in all themes.
constexpr std::array<Color, 4> kHighContrastLanes{{{255, 66, 66, 255}, {80, 155, 255, 255}, {255, 235, 72, 255},
                                                   {60, 235, 135, 255}}};
constexpr std::array<Color, 4> kSoftLanes{{{235, 133, 157, 255}, {141, 195, 232, 255}, {158, 224, 190, 255},
                                           {238, 202, 124, 255}}};

// Lanes -1 and 4 both give 0, so the result can index a four-entry table without another check.
int laneIndex(int lane) { return lane >= 0 && lane < 4 ? lane : 0; }

}  // namespace

GameplayPalette gameplayPalette(const Settings& settings) {
    const int theme = settings.theme;
    // std::array's operator[] does not check its index, so the range test has to come first.
    return kThemes[theme >= 0 && theme < 4 ? theme : 0];
}

Color judgementColor(Judgement judgement) {
    switch (judgement) {
        case Judgement::Empty: return {105, 113, 125, 180};
        case Judgement::Miss: return {232, 28, 35, 255};
        case Judgement::Bad: return {255, 130, 73, 255};
        case Judgement::Good: return {245, 190, 68, 255};
        case Judgement::Great: return {153, 135, 255, 255};
        case Judgement::Perfect: return {92, 220, 160, 255};
        case Judgement::Marvelous: return {108, 231, 255, 255};
    }
    return {221, 224, 229, 230};
}

Color laneColor(const GameplayPalette& palette, const Settings& settings, int lane, Color actionFallback) {
    switch (static_cast<LanePalette>(settings.lanePalette)) {
        case LanePalette::Action: return actionFallback;
        case LanePalette::HighContrast: return kHighContrastLanes[laneIndex(lane)];
        case LanePalette::Soft: return kSoftLanes[laneIndex(lane)];
        // Classic shares the return below with setting values that match no case, so an unknown
        // number also gets the theme's lane colours.
        case LanePalette::Classic: break;
    }
    return palette.laneColors[laneIndex(lane)];
}

Color noteColor(const GameplayPalette& palette, const Settings& settings, int lane, NoteKind kind) {
    // The dance colour covers each kind except Attack and Defense. The choice shows only under the
    // Action palette, because laneColor otherwise ignores its fallback.
    Color byKind = palette.danceNote;
    if (kind == NoteKind::Attack) byKind = palette.attackNote;
    if (kind == NoteKind::Defense) byKind = palette.defenseNote;
    return laneColor(palette, settings, lane, byKind);
}

Color comboColor(const GameplayPalette& palette, const Settings& settings, int combo) {
    if (!settings.comboColors || combo < 100) return palette.text;
    // The higher threshold is tested first, or a combo of 620 would stop at the 250 branch.
    if (combo >= 500) return {108, 231, 255, 255};
    if (combo >= 250) return palette.danceNote;
    return {245, 190, 68, 255};
}

}  // namespace kestrove
