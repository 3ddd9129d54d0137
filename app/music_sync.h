// The decisions behind the audio manager's streams, kept apart from the audio
// calls so they can be checked without a device: when the song music starts,
// stops or seeks against the match clock, when the song-select preview loops,
// and the volume and pitch rules.
#pragma once

#include <array>
#include <optional>

#include "app/synth_sounds.h"
#include "core/settings.h"
#include "engine/chart.h"

namespace kestrove {

// What the song music follows, read from the match each frame.
struct MusicClock {
    double clock = 0;        // match clock, seconds, lead-in included
    double leadIn = 0;       // clock time at which the music file starts
    double endTime = 0;      // last note + 2 s; 0 without a chart
    bool roundEnded = false; // the match's round end reason is not 0
};

struct MusicFrameDecision {
    bool stop = false;          // stop (and rewind) the stream
    bool updateStream = false;  // refill the stream's buffers
    bool start = false;         // start the stream from the top, after any stop
};

struct MusicResyncDecision {
    bool stop = false;
    bool start = false;                // start the stream before seeking
    std::optional<float> seekTo;       // file seconds
};

// The per-frame rule: stop while inactive, after the round ended or past the
// chart end + 0.05 s; stop on a clock jump back of more than 0.25 s; start
// once the clock reaches the lead-in. Nothing without a loaded stream.
MusicFrameDecision decideMusicFrame(bool loaded, bool playing, bool active, const MusicClock& clock,
                                    double lastSongTime);

// Where the music file is at this clock: (clock - leadIn) x rate, since the
// stream plays `rate` file seconds per clock second.
double musicFilePosition(double clock, double leadIn, float rate);

// After a skip: stop while the file position is negative, else (start and)
// seek there. Nothing without a loaded stream.
MusicResyncDecision decideMusicResync(bool loaded, bool playing, const MusicClock& clock, float rate);

// True when a preview window longer than 0.25 s has been played to its end
// and must seek back to its start (single-precision compare). Right after a
// seek the stream reports the seek target, so this stays false then.
bool previewWindowEnded(float playedSeconds, double previewStart, double previewLength);

// True when a request for this preview names the one already loaded (same
// path, start and length within 0.001 s), so the preview plays on.
bool isSamePreview(bool loaded, const std::string& loadedPath, double loadedStart, double loadedLength,
                   const std::string& path, double start, double length);

// 0..1; NaN gives 0.
float clampVolume(float volume);

// 0.5..2; NaN gives 1.
float clampPitch(float rate);

// The volume of every sound slot: Menu, Start, Burst at sfx; the judgement
// slots (Marvelous to Miss) at sfx x judgement; the metronome at sfx x 0.62
// and its downbeat at sfx x 0.72.
std::array<float, kSoundSlotCount> soundSlotVolumes(float sfx, float judgement);

struct AudioVolumes {
    float music = 0.62f;
    float sfx = 1.0f;
    float judgement = 0.35f;
};

// The settings' volumes, each 0 when its mute flag is set.
AudioVolumes volumesFromSettings(const Settings& settings);

// The slot a judgement sounds on: Miss and Empty share the Miss slot; values
// outside the enumeration sound on none.
std::optional<SoundSlot> judgementSoundSlot(Judgement judgement);

}  // namespace kestrove
