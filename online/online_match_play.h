// Play of a started online match: the own presses and bursts go up as they
// happen, the other player's events come down with the 0.1 s poll and press
// the other side at the times they carry, both agree on an intro skip, and
// the round end reports a win or a loss.
#pragma once

#include <string>

#include "online/online_lobby.h"

namespace kestrove {

// How far a relayed press may lie from the local clock and still reach the
// engine: older than this behind, or this far ahead, it is dropped.
inline constexpr double kRelayedPressLateSeconds = 0.5;
inline constexpr double kRelayedPressEarlySeconds = 0.05;

// Own side: 1 (player two) in slot 2, else 0; own slot number 2 or 1.
int onlineLocalSide(const OnlineLobbyState& lobby);
int ownSlotNumber(const OnlineLobbyState& lobby);

// A relayed press time is finite and within clock - 0.5 s .. clock + 0.05 s.
bool isRelayedPressTimeUsable(double time, double clock);

// A "started" state: finds the shared chart and starts play, or reports why
// not with the error sound. A play already running is never started again.
bool startOnlineMatchWhenReady(OnlineLobbyContext& context, const OnlineMatchState& state);
// Starts the online play on a loaded chart with the message; always true.
bool startOnlineMatchPlay(OnlineLobbyContext& context, const SongRecord& song, const Chart& chart,
                          const std::string& message);

// One own lane press, sent as "input-<n>"; a failure shows "Online input: ...".
void sendMatchInput(OnlineLobbyContext& context, Direction direction, NoteKind kind, double songTime);
// One own burst that fired, sent as "burst-<n>".
void sendMatchBurst(OnlineLobbyContext& context);

// The 0.1 s play poll; true when one started this frame.
bool stepPlayPoll(OnlineLobbyContext& context, float frameSeconds);

// The other player's "input" and "burst" events pressed into the match, in
// reply order; own events and unusable press times are skipped.
void applyOpponentEvents(OnlineLobbyContext& context, const OnlineMatchState& state, int ownSlot);
// "skip_request" and "skip_accept" events.
void applySkipEvents(OnlineLobbyContext& context, const OnlineMatchState& state);

// Asks for (or accepts) the intro skip; false outside an online play.
bool sendIntroSkip(OnlineLobbyContext& context, bool accept);
// The skip key during an online play: accepts an offer, waits on an own
// request, or asks.
void pressOnlineIntroSkip(OnlineLobbyContext& context);

// The round ended with this winner: queues "finish-<n>" when logged in with
// a match and resets the lobby. Returns "Online finish queued." or "".
std::string queueOnlineFinish(OnlineLobbyContext& context, int roundWinner);

}  // namespace kestrove
