/*
 * Plays one song stream, one preview stream and a fixed set of sound slots through raylib. The
 * song follows the match: loadSongMusic opens it, then updateMusic asks decideMusicFrame each
 * frame what to do and carries out the answer, with lastSongTime passing the clock from one call
 * to the next. The loaded and ready flags record which handles may be used. Sound slots start as
 * synthesized tones that a pack's preset and files can replace, and whoever fills a slot first
 * unloads what it held and keeps liveSounds in step.
 */
#include "app/audio_manager.h"

#include <algorithm>
#include <system_error>

namespace kestrove {

namespace fs = std::filesystem;

namespace {

// raylib reports a failed load through a null buffer, so this is the test for a sound that exists
// and has to be unloaded.
bool holdsBuffer(const Sound& sound) { return sound.stream.buffer != nullptr; }

bool fileExists(const fs::path& path) {
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    return !path.empty() && fs::exists(path, ec) && !ec;
}

// A stream the layer opened but cannot play (no device, no source) still
// owns a decoder; it must be given back rather than dropped.
Music loadPlayableMusic(const std::string& path, bool& loaded) {
    Music music = LoadMusicStream(path.c_str());
    loaded = music.stream.buffer != nullptr;
    if (!loaded) {
        UnloadMusicStream(music);
        // An empty handle leaves the caller nothing that could be released a second time.
        music = Music{};
    }
    return music;
}

// What the music follows, read from the match.
MusicClock musicClockOf(const Match& match) {
    MusicClock clock;
    clock.clock = match.clock;
    clock.leadIn = match.audioLeadIn();
    clock.endTime = match.chartEndTime();
    // Reason 0 is taken as a round still running.
    clock.roundEnded = match.roundStats.reason != 0;
    return clock;
}

}  // namespace

void AudioManager::loadSongMusic(const Match& match) {
    unloadPreview();
    unloadMusic();
    const fs::path path = match.musicPath();
    if (!fileExists(path)) return;
    musicPath = path.string();
    songMusic = loadPlayableMusic(musicPath, musicLoaded);
    if (!musicLoaded) {
        // Keeps musicPath non-empty only while a stream is loaded.
        musicPath.clear();
        return;
    }
    // raylib sets a newly loaded stream to loop, but a song has to end once. Volume and pitch are
    // put on the new stream as well, since setVolumes and setPitch reach only a stream that is
    // already loaded.
    songMusic.looping = false;
    SetMusicVolume(songMusic, musicVolume);
    SetMusicPitch(songMusic, pitch);
}

void AudioManager::resetMusic() {
    stopMusic();
    // A clock left over from the previous run would make the next start look like a jump back in
    // updateMusic.
    lastSongTime = 0;
}

void AudioManager::stopMusic() {
    if (musicLoaded) StopMusicStream(songMusic);
    musicPlaying = false;
}

void AudioManager::pauseMusic() {
    // musicPlaying stays true through a pause. That is how resumeMusic tells a paused song, which
    // it continues, from a stopped one, which it leaves alone.
    if (musicLoaded && musicPlaying) PauseMusicStream(songMusic);
}

void AudioManager::resumeMusic() {
    if (musicLoaded && musicPlaying) ResumeMusicStream(songMusic);
}

void AudioManager::resyncMusic(const Match& match) {
    const MusicClock clock = musicClockOf(match);
    const MusicResyncDecision decision = decideMusicResync(musicLoaded, musicPlaying, clock, pitch);
    if (decision.stop) stopMusic();
    if (decision.start) {
        PlayMusicStream(songMusic);
        musicPlaying = true;
    }
    // Seeking comes last, so a song started just above also gets its position.
    if (decision.seekTo) SeekMusicStream(songMusic, *decision.seekTo);
    // The next updateMusic then measures from the clock after the skip, not from before it.
    lastSongTime = clock.clock;
}

void AudioManager::updateMusic(const Match& match, bool active) {
    const MusicClock clock = musicClockOf(match);
    const MusicFrameDecision decision = decideMusicFrame(musicLoaded, musicPlaying, active, clock, lastSongTime);
    // raylib refills a stream's buffers only in this call, so a playing song falls silent if
    // frames stop coming here.
    if (decision.updateStream) UpdateMusicStream(songMusic);
    if (decision.stop) stopMusic();
    if (decision.start) {
        PlayMusicStream(songMusic);
        musicPlaying = true;
    }
    lastSongTime = clock.clock;
}

void AudioManager::setPitch(float rate) {
    // Stored even without a song, so that loadSongMusic can give it to the next one.
    pitch = clampPitch(rate);
    if (musicLoaded) SetMusicPitch(songMusic, pitch);
}

void AudioManager::startPreview(const fs::path& path, double start, double length) {
    // Clamped before the comparison, so that a repeated request matches what was stored: a start
    // of -1 is kept as 0 and compared as 0 the next time.
    start = std::max(0.0, start);
    length = std::max(0.0, length);
    const std::string narrow = path.string();
    if (isSamePreview(previewLoaded, previewPath, previewStart, previewLength, narrow, start, length)) return;
    // The old preview goes before the new file is checked, so a missing or unplayable file ends in
    // silence rather than the previous song.
    unloadPreview();
    if (!fileExists(path)) return;
    previewMusic = loadPlayableMusic(narrow, previewLoaded);
    if (!previewLoaded) return;
    previewPath = narrow;
    previewStart = start;
    previewLength = length;
    previewMusic.looping = true;
    // Previews play at 55% of the music volume, so the default 0.62 gives 0.341. setVolumes
    // repeats this factor, and the two must stay equal.
    SetMusicVolume(previewMusic, musicVolume * 0.55f);
    PlayMusicStream(previewMusic);
    SeekMusicStream(previewMusic, static_cast<float>(previewStart));
    previewPlaying = true;
}

void AudioManager::updatePreview() {
    if (!previewLoaded) return;
    // This also restarts a preview that stopPreview ended. To keep one silent, the caller has to
    // stop calling this method too.
    if (!previewPlaying) {
        PlayMusicStream(previewMusic);
        SeekMusicStream(previewMusic, static_cast<float>(previewStart));
        previewPlaying = true;
    }
    UpdateMusicStream(previewMusic);
    if (previewWindowEnded(GetMusicTimePlayed(previewMusic), previewStart, previewLength)) {
        SeekMusicStream(previewMusic, static_cast<float>(previewStart));
    }
}

void AudioManager::stopPreview() {
    if (previewLoaded) StopMusicStream(previewMusic);
    previewPlaying = false;
}

void AudioManager::unloadMusic() {
    if (musicLoaded) {
        StopMusicStream(songMusic);
        UnloadMusicStream(songMusic);
    }
    songMusic = Music{};
    musicLoaded = false;
    musicPlaying = false;
    musicPath.clear();
}

void AudioManager::unloadPreview() {
    if (previewLoaded) {
        StopMusicStream(previewMusic);
        UnloadMusicStream(previewMusic);
    }
    // The empty handle and cleared flags mean a second call finds nothing to release, and the next
    // startPreview cannot match the old window.
    previewMusic = Music{};
    previewLoaded = false;
    previewPlaying = false;
    previewPath.clear();
    previewStart = 0;
    previewLength = 0;
}

void AudioManager::unloadSounds() {
    // Looks at each slot's buffer rather than soundsReady, because loadSoundFile can fill a slot
    // before the defaults exist.
    for (Sound& sound : sounds) {
        if (holdsBuffer(sound)) {
            UnloadSound(sound);
            --liveSounds;
        }
        sound = Sound{};
    }
    soundsReady = false;
}

// Must run while the audio device is still open, as the unload calls hand buffers back to it.
void AudioManager::shutdown() {
    unloadMusic();
    unloadPreview();
    unloadSounds();
}

void AudioManager::setVolumes(float music, float sfx, float judgement) {
    musicVolume = clampVolume(music);
    sfxVolume = clampVolume(sfx);
    judgementVolume = clampVolume(judgement);
    if (musicLoaded) SetMusicVolume(songMusic, musicVolume);
    if (previewLoaded) SetMusicVolume(previewMusic, musicVolume * 0.55f);
    // Before the slots are ready the volumes are only remembered; applySfxPack applies them once
    // it has filled the slots.
    if (!soundsReady) return;
    const std::array<float, kSoundSlotCount> volumes = soundSlotVolumes(sfxVolume, judgementVolume);
    for (size_t i = 0; i < sounds.size(); ++i) SetSoundVolume(sounds[i], volumes[i]);
}

void AudioManager::playMenu() {
    if (soundsReady) PlaySound(sounds[static_cast<size_t>(SoundSlot::Menu)]);
}

void AudioManager::playStart() {
    if (soundsReady) PlaySound(sounds[static_cast<size_t>(SoundSlot::Start)]);
}

void AudioManager::playBurst() {
    if (soundsReady) PlaySound(sounds[static_cast<size_t>(SoundSlot::Burst)]);
}

void AudioManager::playJudgement(const HitResult& result) {
    if (!soundsReady) return;
    // A judgement without a slot plays nothing.
    if (const std::optional<SoundSlot> slot = judgementSoundSlot(result.judgement)) {
        PlaySound(sounds[static_cast<size_t>(*slot)]);
    }
}

void AudioManager::playMetronome(bool downbeat) {
    if (!soundsReady) return;
    PlaySound(sounds[static_cast<size_t>(downbeat ? SoundSlot::MetronomeDownbeat : SoundSlot::Metronome)]);
}

bool AudioManager::loadSoundFile(SoundSlot slot, const fs::path& path) {
    const auto index = static_cast<size_t>(slot);
    if (path.empty() || index >= sounds.size()) return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ec) return false;
    // The new sound is loaded before the old one is released, so a file that fails to load leaves
    // the slot as it was. A replacement takes one from liveSounds and adds one, so 11 stays 11.
    const Sound loaded = LoadSound(path.string().c_str());
    if (!holdsBuffer(loaded)) return false;
    if (holdsBuffer(sounds[index])) {
        UnloadSound(sounds[index]);
        --liveSounds;
    }
    sounds[index] = loaded;
    ++liveSounds;
    return true;
}

void AudioManager::generateDefaultSounds() {
    // A rebuild therefore needs unloadSounds first, which clears soundsReady.
    if (soundsReady) return;
    const auto& tones = defaultTones();
    for (size_t i = 0; i < sounds.size(); ++i) {
        // A slot filled before the defaults existed must not be dropped unreleased.
        if (holdsBuffer(sounds[i])) {
            UnloadSound(sounds[i]);
            --liveSounds;
        }
        sounds[i] = synthesizeTone(tones[i].frequency, tones[i].duration, tones[i].gain, tones[i].slide);
        if (holdsBuffer(sounds[i])) ++liveSounds;
    }
    soundsReady = true;
}

void AudioManager::applySfxPreset(std::string_view name) {
    const auto tones = presetTones(name);
    if (!tones) return;
    // Covers just the slots the preset has tones for; later slots keep what they hold.
    for (size_t i = 0; i < tones->size(); ++i) {
        if (holdsBuffer(sounds[i])) {
            UnloadSound(sounds[i]);
            --liveSounds;
        }
        const ToneParams& tone = (*tones)[i];
        sounds[i] = synthesizeTone(tone.frequency, tone.duration, tone.gain, tone.slide);
        if (holdsBuffer(sounds[i])) ++liveSounds;
    }
}

void AudioManager::applySfxPack(const std::optional<AssetPack>& pack) {
    // Without this, generateDefaultSounds would return at once and the sounds of the previous pack
    // would remain in slots the new one does not fill.
    if (soundsReady) unloadSounds();
    generateDefaultSounds();
    if (pack && pack->type == AssetType::Sfx) {
        if (const auto preset = pack->style.find("preset"); preset != pack->style.end()) {
            applySfxPreset(preset->second);
        }
        // Files come after the preset and so win over it. A name may serve several slots, and each
        // loads its own copy, so unloading one slot does not take the sound from another. A file
        // that fails leaves the tone in place.
        for (const AssetFile& file : pack->files) {
            for (const SoundSlot slot : slotsForSfxFileName(file.key)) loadSoundFile(slot, file.path);
        }
    }
    // Freshly made sounds play at raylib's full volume until the stored volumes are put on them,
    // with or without a pack.
    setVolumes(musicVolume, sfxVolume, judgementVolume);
}

void applyAudioSettings(AudioManager& audio, const Settings& settings) {
    const AudioVolumes volumes = volumesFromSettings(settings);
    audio.setVolumes(volumes.music, volumes.sfx, volumes.judgement);
}

}  // namespace kestrove
