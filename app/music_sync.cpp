/*
 * Decides what the song and preview streams should do, as plain functions from clock and flags to
 * a decision, without touching an audio device. The caller carries a decision out and keeps the
 * state between frames, such as the last song time and whether the stream plays.
 */
#include "app/music_sync.h"

#include <algorithm>
#include <cmath>

namespace kestrove {

MusicFrameDecision decideMusicFrame(bool loaded, bool playing, bool active, const MusicClock& clock,
                                    double lastSongTime) {
    MusicFrameDecision decision;
    if (!loaded) return decision;
    // An endTime of 0 means no chart, so the end test is skipped; with endTime 60 the music stops
    // once the clock passes 60.05.
    if (!active || clock.roundEnded || (clock.endTime > 0 && clock.clock > clock.endTime + 0.05)) {
        decision.stop = true;
        return decision;
    }
    decision.updateStream = true;
    // A restart sets the clock back to 0; the stream must begin again from the
    // top when the clock reaches the lead-in.
    if (clock.clock < lastSongTime - 0.25) {
        decision.stop = true;
        // Clearing the local flag lets one decision hold both stop and start when the clock jumps
        // back to a point at or after the lead-in.
        playing = false;
    }
    if (!playing && clock.clock >= clock.leadIn) decision.start = true;
    return decision;
}

double musicFilePosition(double clock, double leadIn, float rate) {
    // With lead-in 2 and rate 1.5, clock 5 gives file second 4.5, and clock 1 gives -1.5, which is
    // before the file starts.
    return (clock - leadIn) * static_cast<double>(clampPitch(rate));
}

MusicResyncDecision decideMusicResync(bool loaded, bool playing, const MusicClock& clock, float rate) {
    MusicResyncDecision decision;
    if (!loaded) return decision;
    const double target = musicFilePosition(clock.clock, clock.leadIn, rate);
    if (target < 0) {
        decision.stop = true;
        return decision;
    }
    decision.start = !playing;
    decision.seekTo = static_cast<float>(target);
    return decision;
}

bool previewWindowEnded(float playedSeconds, double previewStart, double previewLength) {
    // Written as a negated comparison so a NaN length also counts as no window.
    if (!(previewLength > 0.25)) return false;
    return playedSeconds >= static_cast<float>(previewStart + previewLength);
}

bool isSamePreview(bool loaded, const std::string& loadedPath, double loadedStart, double loadedLength,
                   const std::string& path, double start, double length) {
    return loaded && loadedPath == path && std::fabs(loadedStart - start) < 0.001 &&
           std::fabs(loadedLength - length) < 0.001;
}

float clampVolume(float volume) {
    // std::clamp would pass NaN through, since each comparison with it is false.
    if (std::isnan(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

float clampPitch(float rate) {
    if (std::isnan(rate)) return 1.0f;
    return std::clamp(rate, 0.5f, 2.0f);
}

std::array<float, kSoundSlotCount> soundSlotVolumes(float sfx, float judgement) {
    const float hit = sfx * judgement;
    // With sfx 0.5 and judgement 0.4 the six judgement slots get 0.2, the metronome 0.31 and its
    // downbeat 0.36.
    return {sfx, sfx, hit, hit, hit, hit, hit, hit, sfx, sfx * 0.62f, sfx * 0.72f};
}

AudioVolumes volumesFromSettings(const Settings& settings) {
    AudioVolumes volumes;
    volumes.music = settings.muteMusic ? 0.0f : settings.musicVolume;
    volumes.sfx = settings.muteSfx ? 0.0f : settings.sfxVolume;
    volumes.judgement = settings.muteJudgement ? 0.0f : settings.judgementVolume;
    return volumes;
}

std::optional<SoundSlot> judgementSoundSlot(Judgement judgement) {
    switch (judgement) {
        case Judgement::Marvelous: return SoundSlot::Marvelous;
        case Judgement::Perfect: return SoundSlot::Perfect;
        case Judgement::Great: return SoundSlot::Great;
        case Judgement::Good: return SoundSlot::Good;
        case Judgement::Bad: return SoundSlot::Bad;
        case Judgement::Miss:
        case Judgement::Empty: return SoundSlot::Miss;
    }
    return std::nullopt;
}

}  // namespace kestrove
