/*
 * Advances the match by one frame and feeds it from the keyboard, a replay, a LAN link or the
 * online relay. stepGameplay first settles the quit dialog, pausing, restarting and the intro
 * skip, then feeds presses, updates the match, feeds holds and brings the music and metronome into
 * line with the match clock. feedInput and feedHolds pick their source by the same tests in the
 * same order, so a new kind of play needs a branch in both. The helpers use app.play without
 * testing it and rely on stepGameplay having done so.
 */
#include "app/gameplay_flow.h"

#include <cmath>

#include "app/end_of_play.h"
#include "app/online_flow.h"
#include "app/menu_input.h"
#include "app/music_sync.h"
#include "app/play_clock.h"
#include "app/play_start.h"
#include "ui/intro_prompts.h"
#include "ui/pause_menu.h"
#include "platform/rl/raylib.h"

namespace kestrove {

namespace {

// The dialog over a battle or network play. True when it kept the Escape key
// for itself this frame (open, or just cancelled), so the play does not pause.
bool stepQuitConfirm(AppState& app) {
    Play& play = *app.play;
    if (!play.quitConfirmOpen) return false;
    bool confirm = false;
    // A click picks a row and confirms it in one go, and it wins over a back key pressed in the
    // same frame.
    if (const std::optional<int> clicked = clickedRow(quitConfirmLayout())) {
        play.quitConfirmRow = *clicked;
        confirm = true;
    }
    if (!confirm && app.settings.actionPressed(InputAction::MenuBack)) {
        play.quitConfirmOpen = false;
        app.statusLine = "Quit cancelled.";
        app.audio.playMenu();
        return true;
    }
    if (!confirm) {
        if (app.settings.actionPressed(InputAction::MenuLeft) || app.settings.actionPressed(InputAction::MenuRight) ||
            app.settings.actionPressed(InputAction::MenuUp) || app.settings.actionPressed(InputAction::MenuDown)) {
            // With only two rows any direction key means the other one: row 0 quits, row 1 plays
            // on.
            play.quitConfirmRow = play.quitConfirmRow == 0 ? 1 : 0;
            app.audio.playMenu();
        } else if (const int step = wheelStep(); step != 0) {
            stepIndexByWheel(play.quitConfirmRow, 2, step);
            app.audio.playMenu();
        }
    }
    if (confirm || app.settings.actionPressed(InputAction::MenuSelect)) {
        if (play.quitConfirmRow == 0) {
            quitMatch(app, "Match quit.");
        } else {
            play.quitConfirmOpen = false;
            app.statusLine = "Quit cancelled.";
            app.audio.playMenu();
        }
    }
    return true;
}

// A LAN play whose link has dropped is fed like a local play of its mode,
// and an online play whose relay has stopped (a lost login) likewise.
bool lanMatchConnected(AppState& app) { return app.play->kind == PlayKind::Lan && app.lan.isConnected(); }
bool onlineRelayRuns(AppState& app) { return app.play->kind == PlayKind::Online && onlinePlayRuns(app); }

void burstIfPressed(AppState& app, InputAction action, int side) {
    // The sound follows only a burst the match accepted, not every press of the key.
    if (app.settings.actionPressed(action) && app.match.burst(side)) app.audio.playBurst();
}

void feedInput(AppState& app) {
    Play& play = *app.play;
    if (onlineRelayRuns(app)) {
        feedOnlineInput(app);
    } else if (play.kind == PlayKind::Replay && play.replay) {
        // Recorded inputs are fed up to the time this frame's step leads to. The step is bounded
        // just as the one given to match.update, so a long frame does not pull in inputs from
        // beyond it. replayNextInput keeps the place between frames.
        feedReplayInputs(app.match, app.audio, play.replay->inputs, play.replayNextInput,
                         app.match.clock + boundedMatchStep(frameSeconds(app)));
    } else if (lanMatchConnected(app)) {
        const int side = play.localSide;
        // The side whose keys are read and the side played can differ: the key comes from
        // networkPlayKeysSide, the burst goes to localSide. The peer hears of it only if the local
        // match accepted it.
        if (app.settings.actionPressed(networkPlayKeysSide() != 0 ? InputAction::P2Burst : InputAction::P1Burst) &&
            app.match.burst(side)) {
            app.lan.sendBurst(side != 0);
            app.audio.playBurst();
        }
        pollLaneKeys(app.match, app.audio, app.settings, app.lan, side, &app.replays, frameSeconds(app));
    } else if (app.match.mode == MatchMode::Singleplayer) {
        pollSoloDanceKeys(app.match, app.audio, app.settings, &app.replays, frameSeconds(app));
    } else {
        burstIfPressed(app, InputAction::P1Burst, 0);
        // Side 1 has keys of its own only with two local players; in a bot battle they are not
        // read.
        if (app.match.mode == MatchMode::LocalMultiplayer) burstIfPressed(app, InputAction::P2Burst, 1);
        pollLocalLaneKeys(app.match, app.audio, app.settings, 0, &app.replays, frameSeconds(app));
        if (app.match.mode == MatchMode::LocalMultiplayer) {
            pollLocalLaneKeys(app.match, app.audio, app.settings, 1, &app.replays, frameSeconds(app));
        }
    }
}

void feedHolds(AppState& app) {
    const Play& play = *app.play;
    if (onlineRelayRuns(app)) {
        feedOnlineHolds(app);
    } else if (play.kind == PlayKind::Replay && play.replay) {
        feedAllLanesHeld(app.match, 0);
    } else if (lanMatchConnected(app)) {
        feedHeldLanes(app.match, app.settings, play.localSide, networkPlayKeysSide(), frameSeconds(app));
        // The peer's held keys are not read here, so its side counts as holding every lane; with
        // localSide 0 that is side 1.
        feedAllLanesHeld(app.match, play.localSide == 0 ? 1 : 0);
    } else {
        // Autoplay holds side 0's lanes itself, except with two local players, where both sides
        // are read from the keys.
        if (app.settings.autoplay && app.match.mode != MatchMode::LocalMultiplayer) {
            feedAllLanesHeld(app.match, 0);
        } else {
            feedHeldLanes(app.match, app.settings, 0, frameSeconds(app));
        }
        if (app.match.mode == MatchMode::LocalMultiplayer) feedHeldLanes(app.match, app.settings, 1, frameSeconds(app));
        if (app.match.mode == MatchMode::BotBattle) feedAllLanesHeld(app.match, 1);
    }
}

void soundMetronome(AppState& app) {
    if (!app.settings.metronomeEnabled || app.match.roundWinner != 0) return;
    if (app.match.clock < app.match.audioLeadIn()) return;
    // The small addition absorbs rounding just below a beat: 3.99995 becomes 4.00005 and counts as
    // beat 4 instead of clicking a frame late.
    const int beat = static_cast<int>(std::floor(app.match.currentBeat() + 0.0001));
    int& lastBeat = app.play->metronomeLastBeat;
    // One click per beat number, however many frames the beat lasts. If a long frame goes from
    // beat 7 to 9, only 9 sounds.
    if (beat == lastBeat) return;
    // Every fourth beat gets the accent: 8 does, 9 to 11 do not.
    app.audio.playMetronome(beat % 4 == 0);
    lastBeat = beat;
}

void skipIntroIfAsked(AppState& app) {
    const bool clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT) &&
                         CheckCollisionPointRec(GetMousePosition(), skipIntroButtonRect());
    if (!app.settings.actionPressed(InputAction::SkipIntro) && !clicked) return;
    // While the relay runs the skip is handed to the online flow, and the match clock is not moved
    // here.
    if (onlineRelayRuns(app)) {
        pressOnlineSkip(app);
        return;
    }
    // The kind is tested, not the connection, so a LAN play has no skip even after its link has
    // dropped.
    if (app.play->kind == PlayKind::Lan || !canSkipIntro(app.match)) return;
    app.match.skipForwardTo(introSkipTarget(app.match));
    // The clock has jumped, so the song must be sought to match, and the metronome forgets the
    // beat it last sounded.
    app.audio.resyncMusic(app.match);
    app.play->metronomeLastBeat = kNoBeat;
    app.statusLine = "Skipped intro.";
    app.audio.playMenu();
}

}  // namespace

void keepMusicInStep(AppState& app, bool frameWasCut) {
    if (!app.audio.musicLoaded || app.match.roundWinner != 0) return;
    // In a cut frame the clock moved less than real time while the song ran on, so the song is
    // sought without measuring the drift.
    if (frameWasCut) {
        app.audio.resyncMusic(app.match);
        return;
    }
    if (!app.audio.musicPlaying) return;
    const double expected = musicFilePosition(app.match.clock, app.match.audioLeadIn(), app.audio.pitch);
    // Sought only when out of step, since a seek can be heard and one every frame would break up
    // the song.
    if (musicOutOfStep(GetMusicTimePlayed(app.audio.songMusic), expected, GetMusicTimeLength(app.audio.songMusic))) {
        app.audio.resyncMusic(app.match);
    }
}

void stepGameplay(AppState& app) {
    if (!app.play) {
        app.screen = Screen::MainMenu;
        return;
    }
    // The dialog holds back only the back key; the match goes on underneath while it is open.
    const bool dialogKeptInput = stepQuitConfirm(app);
    // Quitting in the dialog can leave this screen, and the play read below may then no longer be
    // there.
    if (app.screen != Screen::Gameplay) return;
    const PlayKind kind = app.play->kind;
    const bool networkPlay = kind == PlayKind::Lan || kind == PlayKind::Online;
    if (!dialogKeptInput && app.settings.actionPressed(InputAction::MenuBack)) {
        if (canPause(app.match.mode, kind == PlayKind::Lan, kind == PlayKind::Online)) {
            app.audio.pauseMusic();
            app.play->pauseRow = 0;
            app.screen = Screen::Pause;
            app.statusLine = "Paused.";
        } else {
            // A play that cannot be paused asks first, with the quitting row selected.
            app.play->quitConfirmOpen = true;
            app.play->quitConfirmRow = 0;
            app.statusLine = "Confirm quit match.";
            app.audio.playMenu();
        }
        return;
    }
    // One side of a network play cannot restart the match for both.
    if (!networkPlay && app.settings.actionPressed(InputAction::Restart)) restartPlay(app);
    skipIntroIfAsked(app);

    const double frame = frameSeconds(app);
    const double dt = boundedMatchStep(frame);
    feedInput(app);
    // Compared at the end of the step, so finishPlay runs on the frame the round gets its winner
    // and not on those after it.
    const int winnerBefore = app.match.roundWinner;
    app.match.update(dt);
    // Holds go in after the update and are left out once it has decided the round.
    if (app.match.roundWinner == 0) feedHolds(app);
    app.audio.updateMusic(app.match, true);
    keepMusicInStep(app, matchStepWasCut(frame));
    soundMetronome(app);
    if (winnerBefore == 0 && app.match.roundWinner != 0) finishPlay(app);
}

}  // namespace kestrove
