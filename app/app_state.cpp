/*
 * Answers small questions about the shared AppState from its optional members, and flags the
 * song-select cache when the library has changed.
 */
#include "app/app_state.h"

#include "platform/rl/raylib.h"

namespace kestrove {

float frameSeconds(const AppState& app) { return app.fixedFrameSeconds ? *app.fixedFrameSeconds : GetFrameTime(); }

PlayKind currentPlayKind(const AppState& app) { return app.play ? app.play->kind : PlayKind::Solo; }

void markSongListStale(AppState& app) {
    app.songSelectCache.listDirty = true;
    app.songSelectCache.groupsDirty = true;
}

}  // namespace kestrove
