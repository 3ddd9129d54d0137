/*
 * Replaces or drops the optional play record in AppState and keeps the replay recording and music
 * in line with it. A new play and a restart both go through beginPlay, while a next round swaps
 * the record directly so that no recording starts. A PlayStart carries over what survives a
 * replacement; the rest falls back to the defaults of Play.
 */
#include "app/play_record.h"

#include <utility>

#include "app/app_state.h"

namespace kestrove {

namespace {

void replaceRecord(AppState& app, PlayStart start) {
    Play play;
    play.kind = start.kind;
    play.song = std::move(start.song);
    play.replay = std::move(start.replay);
    play.localSide = start.localSide;
    // Only a solo play has a result to save, so the other kinds begin with it marked as handled.
    play.resultHandled = play.kind != PlayKind::Solo;
    app.play = std::move(play);
}

// The same play again: what the record began with, nothing it gathered since.
PlayStart startOf(const Play& play) {
    PlayStart start;
    start.kind = play.kind;
    start.song = play.song;
    start.replay = play.replay;
    start.localSide = play.localSide;
    return start;
}

// Watching a replay records nothing, and neither does autoplay except with
// two players on one keyboard, where it plays no side.
bool wantsRecording(const AppState& app) {
    if (app.play->kind == PlayKind::Replay) return false;
    return !(app.settings.autoplay && app.match.mode != MatchMode::LocalMultiplayer);
}

void restartSound(AppState& app) {
    app.audio.resetMusic();
    app.audio.playStart();
}

}  // namespace

PlayKind playKindFor(MatchMode mode) {
    switch (mode) {
        case MatchMode::BotBattle: return PlayKind::BotBattle;
        case MatchMode::LocalMultiplayer: return PlayKind::LocalTwoPlayer;
        default: return PlayKind::Solo;
    }
}

PlayStart songPlayStart(PlayKind kind, SongRecord song) {
    PlayStart start;
    start.kind = kind;
    start.song = std::move(song);
    return start;
}

PlayStart replayPlayStart(SongRecord song, Replay replay) {
    PlayStart start = songPlayStart(PlayKind::Replay, std::move(song));
    start.replay = std::move(replay);
    return start;
}

void beginPlay(AppState& app, PlayStart start) {
    // The id and title are copied out first because the next step moves the song out of start.
    const std::string chartId = start.song ? start.song->id : start.unlistedChartId;
    const std::string chartTitle = start.song ? start.song->title : start.unlistedChartTitle;
    // Must come before wantsRecording, which reads the kind from the new app.play.
    replaceRecord(app, std::move(start));
    app.replays.cancelRecording();
    if (!chartId.empty() && wantsRecording(app)) app.replays.beginRecording(chartId, chartTitle, app.match.mode);
}

void restartPlay(AppState& app) {
    if (!app.play) return;
    app.match.restart();
    restartSound(app);
    // startOf copies the song and replay, so the old record can be replaced safely while its
    // successor is built from it.
    beginPlay(app, startOf(*app.play));
}

void beginNextRound(AppState& app) {
    if (!app.play) return;
    app.match.nextRound();
    restartSound(app);
    replaceRecord(app, startOf(*app.play));
    // Set after replaceRecord, which would leave it false for a solo play.
    app.play->resultHandled = true;
    app.replays.cancelRecording();
}

void endPlay(AppState& app) {
    app.audio.stopMusic();
    app.replays.cancelRecording();
    app.play.reset();
}

}  // namespace kestrove
