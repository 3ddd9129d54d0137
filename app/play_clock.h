// How far one frame may move a play, and when the song music has to be put
// back in step with the match clock.
#pragma once

namespace kestrove {

// The most one frame may advance the match: after a stall (a slow save, the
// window being dragged) the notes do not jump ahead by the whole stall.
inline constexpr double kMaxMatchStep = 0.1;
// Played music further than this from where the clock puts it is resynced.
inline constexpr double kMusicDriftLimit = 0.04;

// The frame's duration bounded to 0..kMaxMatchStep (NaN gives 0).
double boundedMatchStep(double frameSeconds);

// True when the bound cut the frame, so the music ran ahead of the match.
bool matchStepWasCut(double frameSeconds);

// True when a playing stream's position (file seconds) is more than the
// drift limit away from where the clock puts it, while that place lies
// inside the file (a stream held at its end is not out of step).
bool musicOutOfStep(double playedSeconds, double expectedSeconds, double lengthSeconds);

}  // namespace kestrove
