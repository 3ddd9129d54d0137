// The one owner of everything the game plays: the song music of the current
// play, kept in step with the match clock, the song-select preview, and the
// eleven sound slots (synthesized tones, optionally restyled by a sound pack).
// Main thread only; the layer mixes on its own thread and runs none of this.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/music_sync.h"
#include "app/synth_sounds.h"
#include "content/asset_catalog.h"
#include "core/settings.h"
#include "engine/match.h"
#include "platform/rl/raylib.h"

namespace kestrove {

struct AudioManager {
    Music songMusic{};
    Music previewMusic{};
    std::array<Sound, kSoundSlotCount> sounds{};
    bool soundsReady = false;
    bool musicLoaded = false;    // songMusic holds a playable stream
    bool musicPlaying = false;   // songMusic started and not stopped
    bool previewLoaded = false;
    bool previewPlaying = false;
    float musicVolume = 0.62f;
    float sfxVolume = 1.0f;
    float judgementVolume = 0.35f;
    float pitch = 1.0f;           // song pitch (the playback rate), 0.5..2
    double lastSongTime = 0;      // match clock seen by the last music call
    double previewStart = 0;      // seconds into the file
    double previewLength = 0;
    std::string musicPath;        // file of songMusic
    std::string previewPath;      // file of previewMusic
    // Sounds holding a layer buffer that this manager has not unloaded yet:
    // with a device 11 while the slots are ready, whatever packs were applied
    // and how often, and 0 after unloadSounds.
    int liveSounds = 0;

    AudioManager() = default;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Loads (does not start) the music of the match's chart, unloading the
    // preview and the previous song first. A missing file leaves play silent.
    void loadSongMusic(const Match& match);
    // Stops the song and forgets the clock (before a start or restart).
    void resetMusic();
    // Stops (and rewinds) the song, keeping lastSongTime.
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // After an intro skip: seeks to the file position of the clock at the
    // current pitch, or stops while that lies before the file's start.
    void resyncMusic(const Match& match);
    // Per-frame step: starts the song at the lead-in, stops it when inactive,
    // after the round ended, past the chart end or on a jump back.
    void updateMusic(const Match& match, bool active);
    // Song pitch from the playback rate, clamped to 0.5..2.
    void setPitch(float rate);

    // Plays a looping window of a file; the same file and window plays on.
    void startPreview(const std::filesystem::path& path, double start, double length);
    // Per-frame step of the preview: restarts a stopped one at its start and
    // loops a window longer than 0.25 s.
    void updatePreview();
    // Stops the preview and keeps it loaded.
    void stopPreview();

    void unloadMusic();
    void unloadPreview();
    void unloadSounds();
    // unloadMusic, unloadPreview, unloadSounds.
    void shutdown();

    // Clamps, stores and applies the three volumes to the streams and slots.
    void setVolumes(float music, float sfx, float judgement);

    // Every play call is silent until the default sounds exist.
    void playMenu();
    void playStart();
    void playBurst();
    // Marvelous to Bad their own slots; Miss and Empty the Miss slot.
    void playJudgement(const HitResult& result);
    void playMetronome(bool downbeat);

    // Replaces a slot's sound by a file's; false (slot kept) when the path is
    // no regular file or does not load.
    bool loadSoundFile(SoundSlot slot, const std::filesystem::path& path);

    // Fills all slots with the default tones, once.
    void generateDefaultSounds();
    // "arcade", "soft" or "metallic" (any case) retones slots Menu to Burst;
    // any other name changes nothing.
    void applySfxPreset(std::string_view name);
    // Rebuilds the slots from the defaults, then a sound-effect pack's preset
    // and files, then applies the volumes. Other pack types and no pack leave
    // the defaults.
    void applySfxPack(const std::optional<AssetPack>& pack);
};

// The settings' volumes (0 where muted) onto the audio manager.
void applyAudioSettings(AudioManager& audio, const Settings& settings);

}  // namespace kestrove
