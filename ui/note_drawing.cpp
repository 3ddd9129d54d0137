/*
 * Paints one side's notes and holds from state it only reads, and separately one landed-junk
 * block. drawNotes takes a single ScrollClock for the whole list, then turns each note's beat and
 * time into an offset, the offset into progress, and the progress into a y and an opacity. A hold
 * being held takes its own branch, where only the tail scrolls. Body, tail and glow are drawn
 * before the head so that the head stays on top.
 */
#include "ui/note_drawing.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "engine/match.h"
#include "ui/note_scroll.h"
#include "ui/note_shapes.h"
#include "ui/ui_kit.h"

namespace kestrove {

// Offset 8 lands on spawnY, 4 halfway and 0 on receptorY; the same formula serves boards whose
// receptors are above or below the spawn line.
float noteY(const PlayerBoardLayout& layout, double offset) {
    return layout.spawnY + (layout.receptorY - layout.spawnY) * noteProgress(offset);
}

// A lane of 60 gives 51.6 px; a lane of 80 would give 68.8, is capped to 62, and Mini 0.5 then
// makes it 47.1.
float noteHeadSize(float laneWidth, float mini) { return (1 - 0.48f * mini) * std::min(0.86f * laneWidth, 62.0f); }

void drawNotes(const Match& match, const PlayerState& side, const PlayerBoardLayout& layout, const Settings& settings) {
    const GameplayPalette palette = gameplayPalette(settings);
    const ScrollClock now = scrollClockOf(match);
    const float s = noteHeadSize(layout.laneWidth, settings.mini);
    for (const Note& note : side.notes) {
        const bool hold = note.isHold();
        // A judged hold stays in the picture until holdDone; other judged notes vanish at once.
        if (note.judged && !(hold && !note.holdDone)) continue;
        const int lane = static_cast<int>(note.lane);
        if (lane < 0 || lane > 3) continue;
        const float cx = layout.laneCenter(lane);
        const Color color = noteColor(palette, settings, lane, note.kind);

        if (hold && note.holdActive && !note.holdDone) {
            // The head stays on the receptor line while the lane is held.
            const float tailY = noteY(layout, noteScrollOffset(now, note.endBeat, note.endTime, settings));
            // The head no longer moves, so the fade is taken at a constant progress of 0.72 and
            // floored at 0.42 to keep a held lane visible under Hidden or Sudden.
            const float g = std::max(hiddenSuddenAlpha(0.72f, settings), 0.42f);
            const float ry = layout.receptorY;
            // The smaller y is the top whichever way the board scrolls, and the minimum height
            // keeps a stub when the tail reaches the line.
            DrawRectangleRounded({cx - 0.25f * s, std::min(tailY, ry), 0.5f * s, std::max(0.28f * s, std::fabs(tailY - ry))},
                                 0.45f, 8, colorWithAlpha(color, 0.48f * g));
            DrawCircleV({cx, tailY}, 0.25f * s, colorWithAlpha(color, 0.52f * g));
            if (settings.laneGlow) DrawCircleV({cx, ry}, 0.82f * s, colorWithAlpha(color, 0.22f * g));
            drawNoteShape({cx, ry}, lane, 0.92f * s, color, palette.text, g, settings.noteShape);
            continue;
        }

        const double offset = noteScrollOffset(now, note.beat, note.time, settings);
        // Notes from 8 to 8.5 wait on the spawn line, because progress is clamped to 0 there. A
        // hold dropped here loses its body and tail as well.
        if (offset > 8.5 || offset < -0.85) continue;
        const float progress = noteProgress(offset);
        const float y = layout.spawnY + (layout.receptorY - layout.spawnY) * progress;
        // Past the line a note dims quickly: offset -0.25 gives 0.55, and from about -0.42 on it
        // stays at 0.25.
        const float fade = offset < 0 ? std::max(1 + 1.8f * static_cast<float>(offset), 0.25f) : 1.0f;
        const float alpha = hiddenSuddenAlpha(progress, settings) * fade;
        if (alpha <= 0.02f) continue;
        if (hold) {
            const float tailY = noteY(layout, noteScrollOffset(now, note.endBeat, note.endTime, settings));
            DrawRectangleRounded({cx - 0.24f * s, std::min(tailY, y), 0.48f * s, std::max(0.2f * s, std::fabs(tailY - y))},
                                 0.45f, 8, colorWithAlpha(color, 0.36f * alpha));
            DrawCircleV({cx, tailY}, 0.24f * s, colorWithAlpha(color, 0.42f * alpha));
        }
        if (settings.laneGlow) DrawCircleV({cx, y}, 0.72f * s, colorWithAlpha(color, 0.16f * alpha));
        drawNoteShape({cx, y}, lane, s, color, palette.text, alpha, settings.noteShape);
    }
}

void drawJunkMarker(Rectangle r, int index, const GameplayPalette& palette, Color accent) {
    DrawRectangleRounded(r, 0.34f, 8, Color{0, 0, 0, 209});
    const Rectangle q{r.x + 3, r.y + 2, r.width - 6, r.height - 4};
    DrawRectangleRounded(q, 0.36f, 8, withAlphaByte(lerpColor(palette.panel, accent, index % 2 == 1 ? 0.1f : 0.18f), 255));
    DrawRectangleRoundedLinesEx(q, 0.36f, 8, 1.8f, withAlphaByte(lerpColor(palette.text, accent, 0.28f), 244));
    // The index shortens the stripe by 0, 7 or 14 px in turn, so stacked blocks differ; narrow
    // blocks keep 6 px.
    const float stripeWidth = std::max(q.width - 10 - (index % 3) * 7, 6.0f);
    DrawRectangleRounded({q.x + 5, q.y + q.height * 0.5f - 1.2f, stripeWidth, 2.4f}, 0.8f, 4, withAlphaByte(accent, 224));
    const float k = std::max(0.34f * q.height, 4.0f);
    const float r0 = q.x + q.width - 0.7f * k;
    const Vector2 tip[3] = {{r0, q.y + 2}, {q.x + q.width - 2, q.y + q.height * 0.5f}, {r0, q.y + q.height - 2}};
    fillTriangleFan(tip, 3, withAlphaByte(accent, 183));
    const float m = q.x + 9 + 5 * (index % 2);
    DrawLineEx({m, q.y + q.height - 3}, {m + 10, q.y + 3}, 1.2f, withAlphaByte(palette.text, 132));
}

}  // namespace kestrove
