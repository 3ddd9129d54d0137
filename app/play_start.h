// Starting a play and feeding the match during it: a library entry or a
// replay's chart started with the play options, the lane keys of a side
// turned into presses (sounded, recorded, and sent to a LAN or online peer),
// recorded replay inputs pressed when they come due, and the held lanes that
// keep hold notes alive. The engine cannot reach the audio manager, so these
// are free functions of the shell rather than members of the match.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/replay_file.h"
#include "engine/chart.h"
#include "engine/match_types.h"

namespace kestrove {

struct AudioManager;
struct ChartLibrary;
struct LanConnection;
struct Match;
struct ReplayStore;
struct Settings;
struct SongRecord;

// Whose bindings the local player of a network match (LAN or online) plays
// with: player one's on either machine, since each player sits alone at
// their own keyboard; the side (host or slot) still decides which board is
// theirs and what is sent.
constexpr int networkPlayKeysSide() { return 0; }

// Called for every local press handed to the match: (lane, kind, song time).
using LaneInputCallback = std::function<void(Direction, NoteKind, double)>;

// Applies the play options to the chart, configures and loads the match
// (autoplay never in LocalMultiplayer) and prepares the music and the start
// sound. The music itself starts when the clock reaches the lead-in.
void startPlay(Match& match, AudioManager& audio, const Settings& settings, Chart chart, MatchMode mode,
               int localSide);

// Ends the play-start status with "Music file not found: <name>." when the
// match's chart names a music file that is not there: the play runs on the
// clock in silence, and the player should know why.
void noteMissingMusic(const Match& match, std::string& status);

// Loads the entry's chart; on failure the status names the reason (the
// loader's, else `fallback`), the Miss beep sounds, and none comes back.
std::optional<Chart> loadEntryChart(AudioManager& audio, const ChartLibrary& library, const SongRecord& entry,
                                    const char* fallback, std::string& status);

// Loads the entry's chart and starts it on side 0: status "Playing <title>".
// On failure the match is untouched, the status names the reason and the
// Miss beep sounds; false.
bool playSelectedChart(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                       const SongRecord& entry, MatchMode mode, std::string& status);

// The same for watching a replay, always in Singleplayer: status
// "Replaying <title> - <timestamp>". The caller resets its input index.
bool startReplayPlayback(Match& match, AudioManager& audio, const Settings& settings, const ChartLibrary& library,
                         const SongRecord& entry, const Replay& replay, std::string& status);

// This frame's lane presses of one side in battle play (kind by
// battlePressKind), in the order they happened: each pressed at the match
// clock of its moment (lane_input's clockTimeOf), sounded, and recorded when
// a store is given. `frameSeconds` is the frame's duration, which the match
// is about to be advanced by.
void pollLocalLaneKeys(Match& match, AudioManager& audio, const Settings& settings, int side, ReplayStore* replays,
                       double frameSeconds);
// The same for the local player of a LAN match, on player one's keys
// (networkPlayKeysSide) whatever the side, sending every press with its time
// to the peer.
void pollLaneKeys(Match& match, AudioManager& audio, const Settings& settings, LanConnection& lan, int side,
                  ReplayStore* replays, double frameSeconds);
// The same for the local player of an online match, on player one's keys
// whatever the slot, handing every press to the callback last.
void pollLaneKeysWithCallback(Match& match, AudioManager& audio, const Settings& settings, int side,
                              ReplayStore* replays, double frameSeconds, const LaneInputCallback& onInput);
// Solo play: player one's dance keys pressed as Dance, timed, sounded and
// recorded the same way.
void pollSoloDanceKeys(Match& match, AudioManager& audio, const Settings& settings, ReplayStore* replays,
                       double frameSeconds);

// Presses every recorded input due by the song time (0.5 ms of slack) at its
// own recorded time, sounding each; `nextIndex` moves past them. Pass the
// clock the frame's step reaches, so an input is pressed before the step that
// passes it, as it was when recorded.
void feedReplayInputs(Match& match, AudioManager& audio, const std::vector<ReplayInput>& inputs, size_t& nextIndex,
                      double songTime);

// The side's held attack and defense keys and player one's held dance keys
// (for either side) to the match's hold bookkeeping, with the moments keys
// were let go within the frame; called once the match took the frame's step.
void feedHeldLanes(Match& match, const Settings& settings, int side, double frameSeconds);
// The same with the attack and defense keys of `keysSide` (a network player).
void feedHeldLanes(Match& match, const Settings& settings, int side, int keysSide, double frameSeconds);
// Every lane of every kind held: sides played automatically.
void feedAllLanesHeld(Match& match, int side);

}  // namespace kestrove
