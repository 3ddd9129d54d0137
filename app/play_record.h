// The play in progress: what lives exactly as long as one play, from its
// start (song select, a replay, a LAN chart, an online match start) through
// its results screen. The shell holds it as one optional record; a new play,
// a restart and the next round of a set replace it whole, and leaving the
// play for a menu drops it whole, so no play ever sees an earlier one's
// dialog, rows, flags or replay cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "content/replay_file.h"
#include "content/song_record.h"
#include "engine/match_types.h"

namespace kestrove {

struct AppState;

inline constexpr int kNoBeat = std::numeric_limits<int>::min();

// What kind of play runs, stored once when it begins: it decides what feeds
// each side, what may pause or restart, and what the end of play keeps.
enum class PlayKind : int32_t { Solo = 0, Replay = 1, BotBattle = 2, LocalTwoPlayer = 3, Lan = 4, Online = 5 };

// The kind of a play song select starts in its play mode.
PlayKind playKindFor(MatchMode mode);

struct Play {
    PlayKind kind = PlayKind::Solo;
    std::optional<SongRecord> song;  // the library entry; none for a LAN chart that could not be stored
    std::optional<Replay> replay;    // the replay played back (kind Replay)
    size_t replayNextInput = 0;      // index of the next recorded input to feed
    int localSide = 0;               // the local player's side in LAN and online plays
    // The solo play's end-of-play saving is done, or the play wants none.
    bool resultHandled = false;
    int metronomeLastBeat = kNoBeat;
    bool quitConfirmOpen = false;
    int quitConfirmRow = 0;
    int pauseRow = 0;
    int resultsRow = 0;
};

// What a new play begins with; everything else of the record starts afresh.
struct PlayStart {
    PlayKind kind = PlayKind::Solo;
    std::optional<SongRecord> song;
    std::optional<Replay> replay;
    int localSide = 0;
    // What the replay recording is filed under when there is no library
    // entry (a LAN chart that could not be stored).
    std::string unlistedChartId;
    std::string unlistedChartTitle;
};

// A play of a library song of that kind; watching one of its replays.
PlayStart songPlayStart(PlayKind kind, SongRecord song);
PlayStart replayPlayStart(SongRecord song, Replay replay);

// These four are the only writers of the record as a whole. Each expects the
// match to hold the play's chart already (started by `startPlay`).
//
// A new play: the record made from `start`, the recording of anything
// earlier cancelled and a fresh one begun, except for a replay and for an
// autoplay run outside LocalMultiplayer.
void beginPlay(AppState& app, PlayStart start);
// The same play from its first note: match, music and recording restarted,
// the record afresh with its kind, song, replay and side.
void restartPlay(AppState& app);
// The next round of the set: the match's next round with the start sound,
// the record afresh; later rounds store no solo score and record no replay.
void beginNextRound(AppState& app);
// The player leaves the play for a menu: music stopped, recording cancelled,
// the record dropped. Safe without a play.
void endPlay(AppState& app);

}  // namespace kestrove
