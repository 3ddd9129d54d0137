/*
 * Checks the audio manager's sound slots, volumes, song music and preview by calling it directly
 * and reading back its flags, frame counts and stream positions. The fixtures build on each other:
 * the first opens a device on a null driver, the next halts mixing so that positions stay put, and
 * the last adds a match whose clock the tests set by hand. Sounds are told apart by length, as
 * each expected file or tone has a known number of frames. The device must be open before sounds
 * load and must outlive them, except in the last test, which runs without one.
 */
#include "app/audio_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio_test_support.h"
#include "platform/rl/rl_audio_device.h"
#include "test_support/temp_dir.h"

// The system's audio drivers keep allocations for the life of the process;
// they are not the game's leaks. Weak, so another test file may say the same.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove {
namespace {

namespace fs = std::filesystem;

Sound& slot(AudioManager& audio, SoundSlot s) { return audio.sounds[static_cast<size_t>(s)]; }

// The fraction is dropped, not rounded: 0.056 s is 2469.6 frames and gives 2469.
unsigned int toneFrames(float seconds) { return static_cast<unsigned int>(seconds * 44100.0f); }

struct HeadlessAudio : ::testing::Test {
    void SetUp() override {
        // Set before the device opens, because OpenAL Soft chooses its driver then; the null
        // driver needs no sound hardware.
        setenv("ALSOFT_DRIVERS", "null", 1);
        InitAudioDevice();
        ASSERT_TRUE(IsAudioDeviceReady());
    }
    void TearDown() override {
        // The manager lets go of its sounds and streams while the device that holds them is still
        // open.
        audio.shutdown();
        CloseAudioDevice();
    }
    // The length is what later checks recognise: at 44100 frames per second, 0.1 s reads back as
    // 4410 frames.
    fs::path wav(const std::string& name, double seconds) {
        const fs::path path = dir.path / name;
        test::writeWav(path, test::sineSamples(seconds, 440), 1);
        return path;
    }
    TempDir dir;
    AudioManager audio;
};

TEST_F(HeadlessAudio, NothingPlaysBeforeTheDefaultSoundsExist) {
    audio.playMenu();
    audio.playJudgement(HitResult{});
    EXPECT_FALSE(audio.soundsReady);
    EXPECT_EQ(audio.liveSounds, 0);

    audio.generateDefaultSounds();
    audio.generateDefaultSounds();  // once only
    ASSERT_TRUE(audio.soundsReady);
    // One live sound per slot after two calls shows that the second neither added sounds nor left
    // any behind.
    EXPECT_EQ(audio.liveSounds, kSoundSlotCount);
    for (int i = 0; i < kSoundSlotCount; ++i) {
        EXPECT_TRUE(IsSoundValid(audio.sounds[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(audio.sounds[static_cast<size_t>(i)].frameCount, toneFrames(defaultTones()[static_cast<size_t>(i)].duration));
    }
    HitResult empty;
    empty.judgement = Judgement::Empty;
    // An Empty judgement has no sound of its own here and is heard as a miss.
    audio.playJudgement(empty);
    EXPECT_TRUE(IsSoundPlaying(slot(audio, SoundSlot::Miss)));
    audio.playMetronome(true);
    EXPECT_TRUE(IsSoundPlaying(slot(audio, SoundSlot::MetronomeDownbeat)));
    EXPECT_FALSE(IsSoundPlaying(slot(audio, SoundSlot::Metronome)));
}

TEST_F(HeadlessAudio, SoundPackFilesPresetAndReapplyingAddsNothing) {
    AssetPack pack;
    pack.type = AssetType::Sfx;
    pack.id = "clicks";
    pack.name = "Clicks";
    pack.style["preset"] = "Soft";
    // "hit" serves the judgements that have no file of their own, while "perfect" overrides it for
    // its slot: 0.2 s is 8820 frames against 4410. The missing file and the unknown key must not
    // add a sound.
    pack.files = {{"hit", wav("hit.wav", 0.1)},
                  {"perfect", wav("perfect.wav", 0.2)},
                  {"tick", dir.path / "missing.wav"},
                  {"unknown", wav("other.wav", 0.3)}};
    // The second round replaces sounds that are already loaded; a live count that grew would mean
    // the old ones were not released.
    for (int round = 0; round < 2; ++round) {
        audio.applySfxPack(pack);
        EXPECT_EQ(audio.liveSounds, kSoundSlotCount) << round;
        EXPECT_EQ(slot(audio, SoundSlot::Perfect).frameCount, 8820u);
        for (SoundSlot s : {SoundSlot::Marvelous, SoundSlot::Great, SoundSlot::Good}) {
            EXPECT_EQ(slot(audio, s).frameCount, 4410u);
        }
        // The soft preset's menu tone; the metronome keeps its default tone.
        EXPECT_EQ(slot(audio, SoundSlot::Menu).frameCount, toneFrames(0.050f));
        EXPECT_EQ(slot(audio, SoundSlot::Metronome).frameCount, toneFrames(0.038f));
    }

    // Another type, a preset that only begins like one, or no pack: defaults.
    AssetPack board = pack;
    // The copy keeps the files and the preset, so the type alone must turn it away.
    board.type = AssetType::BoardSkin;
    AssetPack softer;
    softer.type = AssetType::Sfx;
    softer.style["preset"] = "softer";
    for (const std::optional<AssetPack>& other : {std::optional<AssetPack>(board), std::optional<AssetPack>(softer),
                                                  std::optional<AssetPack>()}) {
        audio.applySfxPack(other);
        EXPECT_EQ(audio.liveSounds, kSoundSlotCount);
        EXPECT_EQ(slot(audio, SoundSlot::Menu).frameCount, toneFrames(0.040f));
        EXPECT_EQ(slot(audio, SoundSlot::Perfect).frameCount, toneFrames(0.056f));
    }
    EXPECT_FALSE(audio.loadSoundFile(SoundSlot::Bad, dir.path));
    EXPECT_FALSE(audio.loadSoundFile(SoundSlot::Bad, ""));
    audio.unloadSounds();
    EXPECT_EQ(audio.liveSounds, 0);
    EXPECT_FALSE(audio.soundsReady);
}

// A slot filled before the defaults existed is released, not dropped.
TEST_F(HeadlessAudio, DefaultsReleaseSoundsLoadedBeforeThem) {
    ASSERT_TRUE(audio.loadSoundFile(SoundSlot::Bad, wav("bad.wav", 0.1)));
    EXPECT_EQ(audio.liveSounds, 1);
    audio.generateDefaultSounds();
    EXPECT_EQ(audio.liveSounds, kSoundSlotCount);
    // The loaded file had 4410 frames and the default tone has 3307, so the count tells which one
    // holds the slot.
    EXPECT_EQ(slot(audio, SoundSlot::Bad).frameCount, toneFrames(0.075f));
    audio.applySfxPreset("metallic");
    EXPECT_EQ(audio.liveSounds, kSoundSlotCount);
    EXPECT_EQ(slot(audio, SoundSlot::Menu).frameCount, toneFrames(0.030f));
}

TEST_F(HeadlessAudio, VolumesAreClampedAndMutedFromTheSettings) {
    audio.setVolumes(1.7f, -2.0f, 0.5f);
    EXPECT_FLOAT_EQ(audio.musicVolume, 1.0f);
    EXPECT_FLOAT_EQ(audio.sfxVolume, 0.0f);
    EXPECT_FLOAT_EQ(audio.judgementVolume, 0.5f);
    Settings settings;
    settings.musicVolume = 0.4f;
    settings.muteSfx = true;
    applyAudioSettings(audio, settings);
    EXPECT_FLOAT_EQ(audio.musicVolume, 0.4f);
    EXPECT_FLOAT_EQ(audio.sfxVolume, 0.0f);
    // Muting effects sets only the effects volume to 0; judgement sounds keep their own.
    EXPECT_FLOAT_EQ(audio.judgementVolume, settings.judgementVolume);
    // Pitch is held within 0.5 to 2.0, so 3.0 and 0.2 end at the two limits.
    audio.setPitch(3.0f);
    EXPECT_FLOAT_EQ(audio.pitch, 2.0f);
    audio.setPitch(0.2f);
    EXPECT_FLOAT_EQ(audio.pitch, 0.5f);
}

// The device's mixing stands still, so a stream stays where its last seek
// put it: what a call decided is read back exactly, however long the test
// took between the call and the read.
struct HeldMixing : HeadlessAudio {
    void SetUp() override {
        // The device has to be open before its mixing can be held. A skip here leaves out the test
        // body, but TearDown still runs and closes the device.
        HeadlessAudio::SetUp();
        if (!rl::holdAudioMixing(true)) GTEST_SKIP() << "the audio device cannot be held";
    }
    void TearDown() override {
        rl::holdAudioMixing(false);
        HeadlessAudio::TearDown();
    }
};

// A seek lands on the nearest sample frame and the position is read in single precision.
constexpr float kSeekPrecision = 1e-4f;

struct SongMusic : HeldMixing {
    void loadSong(double leadIn, float rate = 1.0f) {
        Chart chart;
        chart.musicPath = wav("song.wav", 20.0);
        chart.audioLeadIn = leadIn;
        chart.firstNoteTime = 5;
        chart.lastNoteTime = 18;
        match.loadChart(chart);
        audio.setPitch(rate);
        audio.loadSongMusic(match);
        audio.resetMusic();
        ASSERT_TRUE(audio.musicLoaded);
    }
    // Stands for one frame of play at a chosen match time, so tests can jump forwards or back
    // without waiting.
    void frameAt(double clock) {
        match.clock = clock;
        audio.updateMusic(match, true);
    }
    Match match;
};

TEST_F(SongMusic, StartsAtTheLeadInAndStopsOnAJumpBack) {
    loadSong(1.5);
    frameAt(0.0);
    frameAt(1.49);
    EXPECT_FALSE(audio.musicPlaying);
    frameAt(1.5);
    EXPECT_TRUE(audio.musicPlaying);
    EXPECT_TRUE(IsMusicStreamPlaying(audio.songMusic));
    frameAt(12.0);
    // A slip back of 0.2 s is tolerated and the music plays on; the jump from 11.8 to 0 below
    // counts as a restart and stops it.
    frameAt(11.8);
    EXPECT_TRUE(audio.musicPlaying);
    frameAt(0.0);  // restart
    EXPECT_FALSE(audio.musicPlaying);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.songMusic));
    frameAt(1.6);
    EXPECT_TRUE(audio.musicPlaying);
    // The clock is 0.1 s past the lead-in, so the stream must be near its beginning and not where
    // it stopped before the restart.
    EXPECT_LT(GetMusicTimePlayed(audio.songMusic), 0.5f);
}

TEST_F(SongMusic, StopsPastTheChartEndAndAfterTheRoundEnded) {
    loadSong(0.0);
    frameAt(1.0);
    frameAt(20.05);  // end is 18 + 2 s
    EXPECT_TRUE(audio.musicPlaying);
    frameAt(20.06);
    EXPECT_FALSE(audio.musicPlaying);

    // Passing the end is no lasting stop: a clock back inside the chart starts the music again.
    frameAt(0.5);
    EXPECT_TRUE(audio.musicPlaying);
    match.endRound(1, RoundEndReason::ChartComplete);
    frameAt(0.6);
    // The check comes after two frames, so the music has to be silent by the second one, not
    // necessarily in the first.
    frameAt(0.7);
    EXPECT_FALSE(audio.musicPlaying);
    match.reset(true);
    frameAt(0.1);
    EXPECT_TRUE(audio.musicPlaying);
    audio.updateMusic(match, false);
    EXPECT_FALSE(audio.musicPlaying);
}

TEST_F(SongMusic, ResyncLandsWhereTheNotesAreAtAnyRate) {
    for (const float rate : {1.0f, 1.5f}) {
        loadSong(1.5, rate);
        match.clock = 9.5;
        audio.resyncMusic(match);
        EXPECT_TRUE(audio.musicPlaying);
        // Song position is the clock less the lead-in, times the rate: 9.5 - 1.5 = 8 s at rate 1,
        // and 12 s into the file at rate 1.5.
        EXPECT_NEAR(GetMusicTimePlayed(audio.songMusic), 8.0 * rate, kSeekPrecision) << rate;
        EXPECT_DOUBLE_EQ(audio.lastSongTime, 9.5);
        // This is before the lead-in of 1.5 s, where a resync has to stop the music instead of
        // seeking to a negative position.
        match.clock = 1.0;
        audio.resyncMusic(match);
        EXPECT_FALSE(audio.musicPlaying) << rate;
    }
}

TEST_F(SongMusic, LoadingASongUnloadsThePreviewAndAMissingFileStaysSilent) {
    audio.startPreview(wav("preview.wav", 8.0), 2.0, 3.0);
    ASSERT_TRUE(audio.previewLoaded);
    loadSong(1.0);
    EXPECT_FALSE(audio.previewLoaded);
    Chart silent;
    silent.musicPath = dir.path / "missing.ogg";
    match.loadChart(silent);
    audio.loadSongMusic(match);
    EXPECT_FALSE(audio.musicLoaded);
    frameAt(5.0);
    EXPECT_FALSE(audio.musicPlaying);
    // The clock is followed even with no music loaded.
    EXPECT_DOUBLE_EQ(audio.lastSongTime, 5.0);
}

TEST_F(HeldMixing, PreviewPlaysAndLoopsItsWindow) {
    const fs::path file = wav("preview.wav", 8.0);
    audio.startPreview(file, 3.0, 2.0);
    ASSERT_TRUE(audio.previewPlaying);
    EXPECT_NEAR(GetMusicTimePlayed(audio.previewMusic), 3.0f, kSeekPrecision);

    // The same window plays on; a start 2 ms away restarts it.
    SeekMusicStream(audio.previewMusic, 4.0f);
    audio.startPreview(file, 3.0005, 2.0);
    EXPECT_NEAR(GetMusicTimePlayed(audio.previewMusic), 4.0f, kSeekPrecision);
    audio.startPreview(file, 3.002, 2.0);
    EXPECT_NEAR(GetMusicTimePlayed(audio.previewMusic), 3.002f, kSeekPrecision);

    // The window now runs from 3.002 to 5.002 s, so 5.01 is past its end and the update seeks back
    // to the start. The second update finds the position inside the window and leaves it alone.
    SeekMusicStream(audio.previewMusic, 5.01f);
    audio.updatePreview();
    EXPECT_NEAR(GetMusicTimePlayed(audio.previewMusic), 3.002f, kSeekPrecision);
    audio.updatePreview();
    EXPECT_NEAR(GetMusicTimePlayed(audio.previewMusic), 3.002f, kSeekPrecision);

    audio.stopPreview();
    EXPECT_FALSE(audio.previewPlaying);
    EXPECT_FALSE(IsMusicStreamPlaying(audio.previewMusic));
    // An update after a stop starts the preview again from the window's start, so stopping lasts
    // only while no update is called.
    audio.updatePreview();
    EXPECT_TRUE(audio.previewPlaying);
    EXPECT_NEAR(GetMusicTimePlayed(audio.previewMusic), 3.002f, kSeekPrecision);

    // A window of 0.25 s plays on past its end.
    audio.startPreview(file, 3.0, 0.25);
    // The window would end at 3.25 s, yet the update does not send 3.5 back to 3.0; the check at
    // 3.49 leaves room for seek rounding.
    SeekMusicStream(audio.previewMusic, 3.5f);
    audio.updatePreview();
    EXPECT_GE(GetMusicTimePlayed(audio.previewMusic), 3.49f);

    // A failed load also drops the preview that was loaded before.
    audio.startPreview(dir.path / "missing.ogg", 0, 0);
    EXPECT_FALSE(audio.previewLoaded);
}

// A plain test without the fixture, so no device is opened. The song file does exist, which leaves
// the missing device as the reason that nothing loads.
TEST(AudioWithoutDevice, EverythingIsHarmlessAndSilent) {
    ASSERT_FALSE(IsAudioDeviceReady());
    TempDir dir;
    test::writeWav(dir.path / "song.wav", test::sineSamples(1.0, 440), 1);
    AudioManager audio;
    audio.generateDefaultSounds();
    // Ready means that the defaults were set up, not that sounds exist: the flag is true while the
    // live count stays 0.
    EXPECT_TRUE(audio.soundsReady);
    EXPECT_EQ(audio.liveSounds, 0);
    audio.playMenu();
    Match match;
    Chart chart;
    chart.musicPath = dir.path / "song.wav";
    match.loadChart(chart);
    audio.loadSongMusic(match);
    EXPECT_FALSE(audio.musicLoaded);
    audio.startPreview(dir.path / "song.wav", 0, 1);
    EXPECT_FALSE(audio.previewLoaded);
    audio.shutdown();
}

}  // namespace
}  // namespace kestrove
