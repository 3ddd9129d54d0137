/*
 * Runs the play half of an online match: it turns a "started" state into gameplay, sends local
 * presses, bursts and intro skips to the server, and feeds the other player's events into the
 * local Match. While the relay runs, stepPlayPoll asks for the state at short intervals; a reply
 * is applied to the lobby, filtered by sequence number and handed to the opponent and skip
 * handlers. Skip replies take the same path, so an event may arrive by either route and still
 * count once. queueOnlineFinish reports the result and resets the lobby, which ends the relay.
 */
#include "online/online_match_play.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/input_actions.h"
#include "core/number_text.h"
#include "online/lobby_chart.h"

namespace kestrove {

namespace {

// onlineMatch is set by startOnlineMatchPlay and cleared by resetOnlineMatch, so the send
// functions do nothing outside an online play.
bool relayRuns(const OnlineLobbyContext& context) {
    return context.lobby.onlineMatch && context.account.loggedIn && !context.lobby.matchId.empty();
}

// Starts a counted, non-unique relay job whose completion only reports a failure.
void startRelayJob(OnlineLobbyContext& context, const char* prefix, OnlineWork work, LobbyDone done) {
    // The counter gives each job its own name, so quick presses do not refuse one another. A
    // report that lands after a reset is still dropped by lobbyCompletion.
    startOnlineJob(context.jobs, countedJobName(prefix, context.jobCounter), std::move(work),
                   lobbyCompletion(context, done), false);
}

void onMatchInputDone(OnlineLobbyContext& context, const OnlineResult& result) {
    if (!result.ok) context.statusLine = "Online input: " + result.message;
}

void onBurstDone(OnlineLobbyContext& context, const OnlineResult& result) {
    if (!result.ok) context.statusLine = "Online burst: " + result.message;
}

// A poll and a skip reply may carry the same events, and a reply may repeat a
// row; each event is applied once, by its rising sequence number.
OnlineMatchState takeFreshEvents(OnlineLobbyState& lobby, OnlineMatchState state) {
    // With 7 applied, rows 6, 7, 8, 8, 9 leave 8 and 9. The mark rises with each row taken, so
    // rows must come in ascending order: after a 9, an 8 is skipped for good.
    std::vector<OnlineMatchEvent> fresh;
    for (OnlineMatchEvent& event : state.events) {
        if (event.seq <= lobby.appliedEventSeq) continue;
        lobby.appliedEventSeq = event.seq;
        fresh.push_back(std::move(event));
    }
    state.events = std::move(fresh);
    return state;
}

void applyRelayedEvents(OnlineLobbyContext& context, const OnlineMatchState& state) {
    // Filtered once for both handlers, which do not look for repeats themselves. Filtering raises
    // appliedEventSeq, so a second pass over the same state would find nothing left.
    const OnlineMatchState fresh = takeFreshEvents(context.lobby, state);
    applyOpponentEvents(context, fresh, ownSlotNumber(context.lobby));
    applySkipEvents(context, fresh);
}

void onPlayPollDone(OnlineLobbyContext& context, const OnlineResult& result) {
    if (!context.lobby.onlineMatch) return;
    if (!result.ok) {
        context.statusLine = "Online sync: " + result.message;
        return;
    }
    const OnlineMatchState state = parseMatchState(result);
    applyMatchState(context, state);
    // Events that come with a closing state are not applied. The text passed here shows only if
    // the server gave no reason.
    if (state.matchStatus == "closed" || state.opponentDisconnected) {
        closeOnlineMatch(context, state, "Online opponent disconnected.");
        return;
    }
    applyRelayedEvents(context, state);
}

void onSkipRequestDone(OnlineLobbyContext& context, const OnlineResult& result, bool request) {
    if (!result.ok) {
        context.statusLine = "Online skip failed: " + result.message;
        return;
    }
    const OnlineMatchState state = parseMatchState(result);
    applyMatchState(context, state);
    // The reply's event log may hold presses no poll will send again (since moved past them).
    applyRelayedEvents(context, state);
    // Only the asking side is marked as waiting; for an accept, the jump comes with the
    // skip_accept event.
    if (request) {
        context.lobby.skipRequested = true;
        context.statusLine = "Skip request sent. Waiting for the other player.";
    }
}

// LobbyDone is a plain function pointer and cannot carry the request flag, so each value has its
// own function.
void onSkipAskDone(OnlineLobbyContext& context, const OnlineResult& result) { onSkipRequestDone(context, result, true); }
void onSkipAcceptDone(OnlineLobbyContext& context, const OnlineResult& result) {
    onSkipRequestDone(context, result, false);
}

void clearSkip(OnlineLobbyState& lobby) {
    lobby.skipRequested = false;
    lobby.skipOffered = false;
    lobby.offeredSkipTime = 0;
}

}  // namespace

// Match sides count from 0 and slots from 1: slot 2 is side 1, slot 1 is side 0. A slot still at 0
// counts as the first player, here and in ownSlotNumber.
int onlineLocalSide(const OnlineLobbyState& lobby) { return lobby.slot == 2 ? 1 : 0; }

int ownSlotNumber(const OnlineLobbyState& lobby) { return lobby.slot == 2 ? 2 : 1; }

// Both ends of the window are inclusive. It is measured from the local match clock, so a press
// that spent too long on the way falls before it and is refused.
bool isRelayedPressTimeUsable(double time, double clock) {
    return std::isfinite(time) && time >= clock - kRelayedPressLateSeconds &&
           time <= clock + kRelayedPressEarlySeconds;
}

bool startOnlineMatchWhenReady(OnlineLobbyContext& context, const OnlineMatchState& state) {
    // A late "started" reply (the start request's, after a poll began the play) changes nothing.
    if (context.lobby.onlineMatch) return false;
    // The chart is received from the state at hand, so the start does not depend on an earlier
    // poll having brought it.
    const std::optional<SongRecord> song = receiveLobbyChart(context, state);
    if (!song) {
        if (context.shell.errorSound) context.shell.errorSound();
        return false;
    }
    std::string error;
    const std::optional<Chart> chart = context.library.loadChartForEntry(*song, &error);
    if (!chart) {
        context.statusLine = error.empty() ? "Could not load transferred online map." : error;
        if (context.shell.errorSound) context.shell.errorSound();
        return false;
    }
    const std::string message = "Online map ready: " + song->title + ". Slot " +
                                formatInt(ownSlotNumber(context.lobby)) + " / input delay " +
                                formatInt(context.settings.onlineInputDelayMs) + "ms.";
    return startOnlineMatchPlay(context, *song, *chart, message);
}

bool startOnlineMatchPlay(OnlineLobbyContext& context, const SongRecord& song, const Chart& chart,
                          const std::string& message) {
    OnlineLobbyState& lobby = context.lobby;
    // Set first, so the shell's start can add what the player should know
    // about the play (a missing music file).
    context.statusLine = message;
    // The slot must already be applied, as it picks the side the local player gets.
    if (context.shell.startPlay) context.shell.startPlay(song, chart, onlineLocalSide(lobby));
    // From here relayRuns lets presses out, stepPlayPoll takes over and stepSongSelectPoll stops.
    lobby.onlineMatch = true;
    lobby.inLobby = true;
    lobby.started = true;
    // The play's events are read from the start; the lobby's were taken over already.
    lobby.since = 0;
    // Lowered together with since: left at 12, it would make takeFreshEvents drop the play's
    // events 1 to 12.
    lobby.appliedEventSeq = 0;
    lobby.playPollTimer = 0;
    lobby.lobbyPollTimer = 0;
    clearSkip(lobby);
    return true;
}

void sendMatchInput(OnlineLobbyContext& context, Direction direction, NoteKind kind, double songTime) {
    if (!relayRuns(context)) return;
    // The song time travels with the press, so it can be judged by when it was made and not by
    // when it arrived.
    startRelayJob(context, "input-",
                  [client = context.services.client, backend = context.services.backend,
                   token = context.account.token, matchId = context.lobby.matchId, direction, kind, songTime] {
                      return client.postMatchInput(backend.host, backend.port, token, matchId, direction, kind,
                                                   songTime);
                  },
                  onMatchInputDone);
}

void sendMatchBurst(OnlineLobbyContext& context) {
    if (!relayRuns(context)) return;
    startRelayJob(context, "burst-",
                  [client = context.services.client, backend = context.services.backend,
                   token = context.account.token, matchId = context.lobby.matchId] {
                      return client.postMatchBurst(backend.host, backend.port, token, matchId);
                  },
                  onBurstDone);
}

bool stepPlayPoll(OnlineLobbyContext& context, float frameSeconds) {
    if (!relayRuns(context)) return false;
    OnlineLobbyState& lobby = context.lobby;
    lobby.playPollTimer += frameSeconds;
    if (lobby.playPollTimer < kPlayPollSeconds) return false;
    // Frames of 0.04 s give 0.04, 0.08, 0.12: the third one polls and the extra 0.02 is dropped.
    // If the last poll is still pending, this one is refused and the next try waits a full
    // interval.
    lobby.playPollTimer = 0;
    return startOnlineJob(
        context.jobs, "play-poll",
        [client = context.services.client, backend = context.services.backend, token = context.account.token,
         matchId = lobby.matchId, since = lobby.since] {
            return client.getMatchState(backend.host, backend.port, token, matchId, since);
        },
        lobbyCompletion(context, onPlayPollDone), true);
}

void applyOpponentEvents(OnlineLobbyContext& context, const OnlineMatchState& state, int ownSlot) {
    Match& match = context.match;
    for (const OnlineMatchEvent& event : state.events) {
        // One's own events may come back in the list and are passed over, so only the other side
        // is driven from here. A slot other than 2 maps to side 0.
        if (event.slot == ownSlot) continue;
        const int side = event.slot == 2 ? 1 : 0;
        if (event.name == "burst") {
            // A burst has no time test; match.burst decides whether it counts, and the sound
            // follows only then.
            if (match.burst(side) && context.shell.burstSound) context.shell.burstSound();
        } else if (event.name == "input") {
            // A press the engine could no longer judge fairly (or a broken
            // time) would only corrupt the other side's run.
            if (!isRelayedPressTimeUsable(event.time, match.clock)) continue;
            // The relayed numbers are clamped before the cast: direction 5 becomes 3, kind -1
            // becomes 0. Passing event.time instead of the clock lets the press count for the
            // moment it was made.
            const HitResult hit = match.press(side, std::clamp(event.direction, 0, 3),
                                              static_cast<NoteKind>(std::clamp(event.kind, 0, 2)), event.time);
            if (context.shell.hitSound) context.shell.hitSound(hit);
        }
    }
}

void applySkipEvents(OnlineLobbyContext& context, const OnlineMatchState& state) {
    OnlineLobbyState& lobby = context.lobby;
    Match& match = context.match;
    const int ownSlot = ownSlotNumber(lobby);
    for (const OnlineMatchEvent& event : state.events) {
        if (event.name == "skip_request") {
            // One's own request read back only confirms the wait; taken for an offer, it could be
            // accepted by the player who made it.
            if (event.slot == ownSlot) {
                lobby.skipRequested = true;
                continue;
            }
            lobby.skipOffered = true;
            lobby.offeredSkipTime = event.time;
            context.statusLine = "Other player wants to skip the intro. Press " +
                                 keyName(context.settings.keyFor(InputAction::SkipIntro)) + " to accept.";
        } else if (event.name == "skip_accept") {
            // The slot is not tested, so one's own accept, read back from the log, moves the local
            // clock too; sendIntroSkip itself does not.
            if (canSkipIntro(match)) {
                double target = introSkipTarget(match);
                // With the clock at 3 and a local target of 12, an event time of 10 skips to 10
                // and 14 skips to 12; 2 is already past, so it is ignored and the target stays 12.
                if (event.time > match.clock) target = std::min(target, event.time);
                match.skipForwardTo(target);
                if (context.shell.clockJumped) context.shell.clockJumped();
                clearSkip(lobby);
                context.statusLine = "Both players skipped intro.";
                if (context.shell.menuSound) context.shell.menuSound();
            } else {
                // The intro can no longer be skipped: the clock stays, and the request and offer
                // are dropped so that no old prompt can be answered.
                clearSkip(lobby);
            }
        }
    }
}

bool sendIntroSkip(OnlineLobbyContext& context, bool accept) {
    if (!relayRuns(context)) return false;
    const OnlineLobbyState& lobby = context.lobby;
    // An accept repeats the time the other player offered, so both aim for the same point. An
    // offered time of 0 or less falls back to the local target, which a new request uses as well.
    const double songTime = accept && lobby.offeredSkipTime > 0 ? lobby.offeredSkipTime : introSkipTarget(context.match);
    startRelayJob(context, accept ? "skip-accept-" : "skip-request-",
                  [client = context.services.client, backend = context.services.backend,
                   token = context.account.token, matchId = lobby.matchId, accept, songTime] {
                      return client.postMatchSkip(backend.host, backend.port, token, matchId,
                                                  accept ? "accept" : "request", songTime);
                  },
                  accept ? onSkipAcceptDone : onSkipAskDone);
    context.statusLine = accept ? "Accepting skip..." : "Requesting skip...";
    return true;
}

void pressOnlineIntroSkip(OnlineLobbyContext& context) {
    if (!canSkipIntro(context.match)) return;
    // The offer is tested before one's own waiting request: when both players have asked, a
    // further press accepts instead of waiting on.
    if (context.lobby.skipOffered) sendIntroSkip(context, true);
    else if (context.lobby.skipRequested) context.statusLine = "Waiting for the other player to accept skip.";
    else sendIntroSkip(context, false);
}

std::string queueOnlineFinish(OnlineLobbyContext& context, int roundWinner) {
    // roundWinner counts sides from 1: in slot 2 the local side is 1, so a 2 is a win. A value for
    // neither side, such as 0, is sent as not won.
    const bool won = roundWinner == onlineLocalSide(context.lobby) + 1;
    std::string queued;
    if (context.account.loggedIn && !context.lobby.matchId.empty()) {
        OnlineAccount& account = context.account;
        std::string& status = context.statusLine;
        // No generation test: the lobby is reset right below, yet the Elo reply still counts.
        startOnlineJob(
            context.jobs, countedJobName("finish-", context.jobCounter),
            [client = context.services.client, backend = context.services.backend, token = account.token,
             matchId = context.lobby.matchId,
             won] { return client.postMatchFinish(backend.host, backend.port, token, matchId, won); },
            [&account, &status](OnlineResult result) {
                if (!result.ok) {
                    status = "Online finish failed: " + result.message;
                    return;
                }
                // Applied before the Elo is read, so the text shows the account as the reply
                // leaves it.
                account.applyResult(result);
                status = result.message + " Elo " + formatInt(account.elo) + ".";
            },
            false);
        queued = "Online finish queued.";
    }
    // The reset runs even when nothing was queued; the caller then gets an empty text.
    resetOnlineMatch(context);
    return queued;
}

}  // namespace kestrove
