/*
 * Loads charts into the match, then feeds it input frame by frame. playSelectedChart and
 * startReplayPlayback share loadEntryChart, startPlay and noteMissingMusic, in that order, so a
 * chart that fails to load leaves the running match alone. During play, the poll functions turn
 * the frame's key presses into match.press calls, sounding the judgement and optionally recording
 * it; feedReplayInputs does the same from stored inputs. Presses go in before the match takes the
 * frame's step and held lanes after it, which is why the two use different input clocks.
 */
#include "app/play_start.h"

#include <filesystem>

#include "app/audio_manager.h"
#include "app/lane_input.h"
#include "content/chart_library.h"
#include "content/replay_store.h"
#include "core/input_actions.h"
#include "core/settings.h"
#include "engine/match.h"
#include "lan/lan_connection.h"

namespace kestrove {

namespace {

// The shared press loop: `afterSound` runs between the sound and the
// recording, `afterRecord` last.
// `keysSide` names whose bindings are read, `side` whose board they play.
void pollSide(Match& match, AudioManager& audio, const Settings& settings, int side, int keysSide,
              ReplayStore* replays, double frameSeconds, const LaneInputCallback& afterSound,
              const LaneInputCallback& afterRecord) {
    const InputFrame& frame = lentInputFrame();
    // Taken once, before any press, so that all presses of this frame are timed against the same
    // match clock.
    const InputClock clock = inputClockBeforeStep(match, frameSeconds, frame);
    for (const LanePress& press : lanePresses(settings, frame, clock, keysSide, false)) {
        // The kind is chosen as each press comes, after the presses before it.
        const std::optional<NoteKind> kind = battlePressKind(match, side, press);
        // A press without a kind is dropped whole: no judgement, sound, recording or callback.
        if (!kind) continue;
        const auto direction = static_cast<Direction>(press.lane);
        // The press's own time is judged, not the frame's, so a low frame rate does not shift the
        // judgement.
        audio.playJudgement(match.press(side, press.lane, *kind, press.time));
        if (afterSound) afterSound(direction, *kind, press.time);
        if (replays) replays->recordInput(side == 0 ? 0 : 1, direction, *kind, press.time);
        if (afterRecord) afterRecord(direction, *kind, press.time);
    }
}

}  // namespace

void noteMissingMusic(const Match& match, std::string& status) {
    const std::filesystem::path music = match.musicPath();
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be checked counts as missing. A
    // chart without music is left without a note.
    if (music.empty() || std::filesystem::exists(music, ec)) return;
    // Joins the note to what is already there: "Playing Song" becomes "Playing Song. Music file
    // not found: song.ogg.", and a status that already ends in a period gets just a space.
    if (!status.empty()) status += status.back() == '.' ? " " : ". ";
    status += "Music file not found: " + music.filename().string() + ".";
}

std::optional<Chart> loadEntryChart(AudioManager& audio, const ChartLibrary& library, const SongRecord& entry,
                                    const char* fallback, std::string& status) {
    std::string error;
    std::optional<Chart> chart = library.loadChartForEntry(entry, &error);
    if (!chart) {
        // Status is written on failure alone; on success the caller sets its own.
        status = error.empty() ? fallback : error;
        HitResult miss;
        miss.judgement = Judgement::Miss;
        audio.playJudgement(miss);
    }
    return chart;
}

void startPlay(Match& match, AudioManager& audio, const Settings& settings, Chart chart, MatchMode mode,
               int localSide) {
    // The modifiers change this by-value copy before the match receives it, so the library's chart
    // keeps its notes.
    chart.applyModifiers(settings);
    match.setMode(mode);
    match.setScrollSpeed(settings.effectiveScrollSpeed());
    // With two players at one keyboard no side may be played automatically, so the setting is
    // overridden here.
    match.setAutoplay(settings.autoplay && mode != MatchMode::LocalMultiplayer);
    match.setNoFail(settings.noFail);
    match.setLocalSide(localSide);
    match.setBattleJunkEnabled(settings.battleJunkEnabled);
    match.loadChart(chart);
    match.setBotSkill(settings.botSkill);
    match.setBotPersonality(static_cast<BotPersonality>(settings.botPersonality));
    audio.setPitch(settings.playbackRate);
    // Reads the music from the match, so it has to follow loadChart.
    audio.loadSongMusic(match);
    audio.resetMusic();
    audio.playStart();
}

bool playSelectedChart(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                       const SongRecord& entry, MatchMode mode, std::string& status) {
    std::optional<Chart> chart = loadEntryChart(audio, library, entry, "Could not load selected chart.", status);
    if (!chart) return false;
    startPlay(match, audio, settings, std::move(*chart), mode, 0);
    status = "Playing " + entry.title;
    // Appends to the status, so it must run after the line that sets it.
    noteMissingMusic(match, status);
    return true;
}

bool startReplayPlayback(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                         const SongRecord& entry, const Replay& replay, std::string& status) {
    std::optional<Chart> chart =
        loadEntryChart(audio, library, entry, "Could not load selected chart for replay.", status);
    if (!chart) return false;
    // Replays run as Singleplayer whatever mode song select is in. The current settings still
    // apply to the chart and playback.
    startPlay(match, audio, settings, std::move(*chart), MatchMode::Singleplayer, 0);
    status = "Replaying " + entry.title + " - " + replay.timestamp;
    noteMissingMusic(match, status);
    return true;
}

void pollLocalLaneKeys(Match& match, AudioManager& audio, const Settings& settings, int side, ReplayStore* replays,
                       double frameSeconds) {
    pollSide(match, audio, settings, side, side, replays, frameSeconds, nullptr, nullptr);
}

void pollLaneKeys(Match& match, AudioManager& audio, const Settings& settings, LanConnection& lan, int side,
                  ReplayStore* replays, double frameSeconds) {
    const bool playerTwo = side != 0;
    // The LAN send is passed as afterSound, so it goes out before the press is recorded. playerTwo
    // tells the peer which board the press belongs to, while the bindings read stay those of
    // networkPlayKeysSide.
    pollSide(match, audio, settings, side, networkPlayKeysSide(), replays, frameSeconds,
             [&lan, playerTwo](Direction direction, NoteKind kind, double time) {
                 lan.sendInput(playerTwo, direction, kind, time);
             },
             nullptr);
}

void pollLaneKeysWithCallback(Match& match, AudioManager& audio, const Settings& settings, int side,
                              ReplayStore* replays, double frameSeconds, const LaneInputCallback& onInput) {
    // Passed as afterRecord, so the callback sees a press once it has been judged, sounded and
    // recorded.
    pollSide(match, audio, settings, side, networkPlayKeysSide(), replays, frameSeconds, nullptr, onInput);
}

void pollSoloDanceKeys(Match& match, AudioManager& audio, const Settings& settings, ReplayStore* replays,
                       double frameSeconds) {
    const InputFrame& frame = lentInputFrame();
    const InputClock clock = inputClockBeforeStep(match, frameSeconds, frame);
    // Needs no battlePressKind: each press is a Dance press on side 0, so none is dropped.
    for (const LanePress& press : lanePresses(settings, frame, clock, 0, true)) {
        audio.playJudgement(match.press(0, press.lane, NoteKind::Dance, press.time));
        if (replays) replays->recordInput(0, static_cast<Direction>(press.lane), NoteKind::Dance, press.time);
    }
}

void feedReplayInputs(Match& match, AudioManager& audio, const std::vector<ReplayInput>& inputs, size_t& nextIndex,
                      double songTime) {
    // The slack lets an input land in the frame whose clock rounds just short of it.
    while (nextIndex < inputs.size() && inputs[nextIndex].time <= songTime + 0.0005) {
        const ReplayInput& input = inputs[nextIndex];
        // Judged at the recorded time, not songTime, so the result does not depend on the frame
        // rate of the playback.
        audio.playJudgement(match.press(input.player, static_cast<int>(input.direction), input.kind, input.time));
        ++nextIndex;
    }
}

void feedHeldLanes(Match& match, const Settings& settings, int side, double frameSeconds) {
    feedHeldLanes(match, settings, side, side, frameSeconds);
}

void feedHeldLanes(Match& match, const Settings& settings, int side, int keysSide, double frameSeconds) {
    const InputFrame& frame = lentInputFrame();
    // Uses the clock after the step, because the match has already advanced by this frame; the one
    // used for presses would place the releases a frame off.
    const HeldLanes held = heldLanes(settings, frame, inputClockAfterStep(match, frameSeconds, frame), keysSide);
    match.updateHolds(side, held.dance, held.attack, held.defense, held.released);
}

void feedAllLanesHeld(Match& match, int side) {
    const LaneFlags all{true, true, true, true};
    // No release moments are passed, since nothing is let go.
    match.updateHolds(side, all, all, all);
}

}  // namespace kestrove
