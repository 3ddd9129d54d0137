#include "app/app_state.h"

#include "platform/rl/raylib.h"

namespace kestrove {

float frameSeconds(const AppState& app) { return app.fixedFrameSeconds ? *app.fixedFrameSeconds : GetFrameTime(); }

PlayKind currentPlayKind(const AppState& app) {
    if (app.replayPlaybackActive && app.playbackReplay) return PlayKind::Replay;
    if (app.onlineLobby.onlineMatch) return PlayKind::Online;
    if (app.lanMatchActive) return PlayKind::Lan;
    switch (app.match.mode) {
        case MatchMode::BotBattle: return PlayKind::BotBattle;
        case MatchMode::LocalMultiplayer: return PlayKind::LocalTwoPlayer;
        default: return PlayKind::Solo;
    }
}

void markSongListStale(AppState& app) {
    app.songSelectCache.listDirty = true;
    app.songSelectCache.groupsDirty = true;
}

}  // namespace kestrove
