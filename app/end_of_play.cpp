/*
 * Closes a play and moves the player on from it. finishPlay saves by kind of play and switches to
 * Results; the play record stays in app.play, where the pause and results steps keep their
 * selected rows and read the kind and song, until a choice ends or replaces it. Saving follows a
 * fixed order, local records first and the upload after them, with the status text built from what
 * each write returned. Leaving also drops the LAN link or the online match where one is involved.
 */
#include "app/end_of_play.h"

#include <vector>

#include "app/lan_flow.h"
#include "app/menu_input.h"
#include "app/online_flow.h"
#include "app/play_start.h"
#include "online/online_match_play.h"
#include "online/score_upload.h"
#include "ui/pause_menu.h"
#include "ui/results_screen.h"
#include "content/chart_display_name.h"
#include "core/text.h"
#include "platform/rl/raylib.h"

namespace kestrove {

namespace {

// Puts ", " between parts and `last` before the final one: score, profile, replay with " and "
// become "score, profile and replay". One part stands alone, and no parts give an empty text.
std::string joinParts(const std::vector<std::string>& parts, const std::string& last) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? last : ", ";
        text += parts[i];
    }
    return text;
}

// Needs app.play with a song, which finishPlay checks before the call.
void finishSoloPlay(AppState& app) {
    Play& play = *app.play;
    const SongRecord& song = *play.song;
    const PlayerState& one = app.match.players[0];
    // Winning the round is not enough: a player left with 0 health has not cleared the chart.
    const bool cleared = app.match.roundWinner == 1 && one.health > 0;
    const bool autoplay = app.settings.autoplay;
    // Both start as true so that a write that was not wanted, such as the score of a failed run,
    // does not count as a failed one.
    bool scoreSaved = true;
    bool profileSaved = true;
    if (cleared && !autoplay) {
        app.library.addScore(song, one.score, one.maxCombo, one.health);
        scoreSaved = app.library.saveScores();
    }
    if (!autoplay) {
        app.profiles.recordResult(song, MatchMode::Singleplayer, one);
        profileSaved = app.profiles.save();
    }
    // Keeps finishPlay from storing the same solo play a second time.
    play.resultHandled = true;
    if (autoplay) {
        app.replays.cancelRecording();
        app.statusLine = "Autoplay run not saved.";
        return;
    }
    // Read before finishRecording, so that a missing replay afterwards can be told apart from a
    // play that was never recorded.
    const bool replayWanted = app.replays.recording.has_value();
    const std::optional<Replay> written = app.replays.finishRecording(one);
    app.statusLine = soloSaveStatus(cleared, scoreSaved, profileSaved, replayWanted, written.has_value());
    // The upload's own status would claim a local save; it goes out only when that save succeeded.
    if (scoreSaved && profileSaved && (!replayWanted || written)) {
        startSoloUpload(app.jobs, app.services, app.account, app.jobCounter,
                        soloPlayUpload(app.account.token, song, app.match, cleared, written), cleared,
                        app.statusLine);
    }
}

// Stores a battle from the local player's side. An autoplay run that counts as such keeps nothing
// and uploads nothing; otherwise failed profile and replay writes collect in notes, which end up
// behind the result and the summary text.
void finishBattlePlay(AppState& app, PlayKind kind) {
    const std::optional<SongRecord>& song = app.play->song;
    const VersusPlayEnd end{app.match.mode, kind == PlayKind::Lan, app.play->localSide, kind == PlayKind::Online,
                            ownSlotNumber(app.onlineLobby)};
    // The local player is not always players[0], so the score, combo, health and replay below are
    // taken from this side.
    const int side = versusLocalSide(end);
    const PlayerState& local = app.match.players[static_cast<size_t>(side)];
    const bool noSave = versusAutoplayCounts(app.settings.autoplay, end);
    // Without a library song the match title serves as both id and name.
    const std::string chartId = song ? song->id : app.match.title();
    const std::string chartTitle = song ? chartDisplayName(*song) : app.match.title();
    std::string notes;
    bool summarySaved = false;
    if (noSave) {
        app.replays.cancelRecording();
    } else {
        app.profiles.recordPlay(chartId, chartTitle, app.match.mode, local.score, local.maxCombo, local.health);
        if (!app.profiles.save()) notes += " Could not save the profile.";
        const bool replayWanted = app.replays.recording.has_value();
        const std::optional<Replay> written = app.replays.finishRecording(local);
        if (!written && replayWanted) notes += " Could not save the replay.";
        const SongRecord* entry = song ? &*song : nullptr;
        startVersusUpload(app.jobs, app.services, app.account, app.jobCounter,
                          versusPlayUpload(app.account.token, entry, app.match, end, written), false, app.statusLine);
        summarySaved = app.replays.addMatchSummary(chartId, chartTitle, app.match.mode, app.match.roundStats).has_value();
    }
    std::string status = resultBannerText(app.match);
    if (noSave) status += ". Autoplay play not saved.";
    else if (summarySaved) status += ". Match summary saved.";
    else status += ". Could not save the match summary.";
    // Replaces the whole line, including anything the upload start wrote to it, so text to be
    // added must come after this call.
    app.statusLine = status + notes;
}

void backToSongSelect(AppState& app, const char* message) {
    endPlay(app);
    app.screen = Screen::SongSelect;
    app.songSelectReopened = true;
    app.statusLine = message;
}

// The LAN link goes with the play: nothing on the main menu keeps it.
void backToMainMenu(AppState& app, const char* message) {
    endPlay(app);
    stopLanLink(app);
    app.screen = Screen::MainMenu;
    app.statusLine = message;
}

}  // namespace

// Builds the full sentence when nothing failed, else sorts each wanted write into saved or failed.
// A cleared run with the score saved but the profile and a wanted replay failed gives "Score
// saved; could not save the profile or the replay."
std::string soloSaveStatus(bool cleared, bool scoreSaved, bool profileSaved, bool replayWanted, bool replaySaved) {
    if (scoreSaved && profileSaved && (!replayWanted || replaySaved)) {
        if (replaySaved) return cleared ? "Score and replay saved." : "Failed run saved with replay.";
        return cleared ? "Score saved." : "Failed run saved.";
    }
    std::vector<std::string> saved;
    std::vector<std::string> failed;
    // A failed run has no score to name, so its caller must pass scoreSaved as true; otherwise the
    // failed list could be empty here.
    if (cleared) (scoreSaved ? saved : failed).push_back("score");
    (profileSaved ? saved : failed).push_back("profile");
    if (replayWanted) (replaySaved ? saved : failed).push_back("replay");
    std::string text;
    if (!saved.empty()) text = joinParts(saved, " and ") + " saved; could not save the " + joinParts(failed, " or the ") + ".";
    else text = "could not save the " + joinParts(failed, " or the ") + ".";
    // The text starts with "score", "profile", "replay" or "could", so its first character is a
    // lower-case letter and the shift is valid: 's' becomes 'S'.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

bool canContinue(AppState& app) {
    if (!app.play || !app.play->song) return false;
    const PlayKind kind = app.play->kind;
    // A LAN client is refused by its role too, whatever kind the play has.
    return kind != PlayKind::Online && kind != PlayKind::Lan && app.lan.role() != LanRole::Client;
}

// Needs app.play. Solo plays pass the resultHandled guard, replays store nothing, and the
// remaining kinds go by the match mode.
void finishPlay(AppState& app) {
    const PlayKind kind = app.play->kind;
    if (kind == PlayKind::Solo && !app.play->resultHandled && app.play->song) finishSoloPlay(app);
    app.audio.stopMusic();
    if (kind == PlayKind::Replay) {
        app.statusLine = "Replay complete.";
    } else if (app.match.mode != MatchMode::Singleplayer) {
        finishBattlePlay(app, kind);
        // Appended after finishBattlePlay, which assigns the status line anew.
        if (kind == PlayKind::Online) app.statusLine += finishOnlinePlay(app);
    }
    app.screen = Screen::Results;
}

void quitMatch(AppState& app, const std::string& message) {
    // Asked while the play still exists, since endPlay comes next.
    const bool lanMatch = lanPlayRuns(app);
    endPlay(app);
    if (lanMatch || app.lan.role() != LanRole::None) stopLanLink(app);
    leaveOnlinePlay(app);
    app.screen = Screen::MainMenu;
    app.statusLine = message;
    app.audio.playMenu();
}

void stepPause(AppState& app) {
    if (!app.play) {
        app.screen = Screen::MainMenu;
        return;
    }
    const PlayKind kind = app.play->kind;
    // A match that may not pause goes straight back to play with its music, so this screen cannot
    // hold it up.
    if (!canPause(app.match.mode, kind == PlayKind::Lan, kind == PlayKind::Online)) {
        app.audio.resumeMusic();
        app.screen = Screen::Gameplay;
        app.statusLine = "Pause is disabled in bot battles and multiplayer.";
        return;
    }
    int& pauseRow = app.play->pauseRow;
    // Rows 0..3, with row 3 handled by the default case below; the bound and the switch have to
    // follow the menu's layout.
    pauseRow = clampIndex(pauseRow, 4);
    const std::optional<int> row = stepRowMenu(app, pauseRow, pauseMenuLayout());
    if (!row) return;
    switch (*row) {
        case 0:
            app.audio.resumeMusic();
            app.screen = Screen::Gameplay;
            app.statusLine = "Resumed.";
            break;
        case 1:
            restartPlay(app);
            app.screen = Screen::Gameplay;
            app.statusLine = "Restarted.";
            break;
        case 2: backToSongSelect(app, "Back to song select."); break;
        default: backToMainMenu(app, "Returned to main menu."); break;
    }
    app.audio.playMenu();
}

void stepResults(AppState& app) {
    if (!app.play) {
        app.screen = Screen::MainMenu;
        return;
    }
    int& resultsRow = app.play->resultsRow;
    resultsRow = clampIndex(resultsRow, 3);
    const std::optional<int> row = stepRowMenu(app, resultsRow, resultsLayout());
    if (!row) return;
    // Worked out before any branch below ends or replaces the play it looks at.
    const bool mayContinue = canContinue(app);
    // Row 0 leaves by the kind of match: a LAN match or link is closed first of all, then an
    // online match that is still open or lost its login, and what remains returns to song select.
    if (*row == 0) {
        if (lanPlayRuns(app) || app.lan.role() != LanRole::None) {
            backToMainMenu(app, "Match ended.");
        } else if (app.onlineLobby.onlineMatch || (app.play->kind == PlayKind::Online && !app.account.loggedIn)) {
            // The match could not be finished (the login was lost during it):
            // nothing online is left to go back to.
            endPlay(app);
            leaveOnlinePlay(app);
            app.screen = Screen::MainMenu;
            app.statusLine = "Online match ended.";
        } else {
            backToSongSelect(app, "Back to song select.");
        }
        app.audio.playMenu();
    } else if (*row == 1) {
        if (!mayContinue) {
            app.statusLine = "This match cannot be retried from results.";
            playRefusal(app);
        } else if (app.match.mode != MatchMode::Singleplayer && !app.match.setComplete) {
            beginNextRound(app);
            app.statusLine = "Round " + std::to_string(app.match.roundNumber) + ". Set P1 " +
                             std::to_string(app.match.playerRoundsWon) + " - Opponent " +
                             std::to_string(app.match.opponentRoundsWon) + ".";
            app.screen = Screen::Gameplay;
        } else {
            // A copy, because the original lies inside app.play, which beginPlay may replace while
            // the song is still needed.
            const SongRecord song = *app.play->song;
            // When the chart cannot be started, the results screen and its play stay as they are.
            if (playSelectedChart(app.match, app.audio, app.settings, app.library, song, app.playMode,
                                  app.statusLine)) {
                beginPlay(app, songPlayStart(playKindFor(app.playMode), song));
                app.screen = Screen::Gameplay;
            }
        }
    } else {
        backToMainMenu(app, "Returned to main menu.");
        app.audio.playMenu();
    }
}

}  // namespace kestrove
