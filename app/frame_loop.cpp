/*
 * Runs one displayed frame from input to present. The global keys, the online overlay and dropped
 * files come first, then the online jobs, chart scan and import polls, and after these the step of
 * the current screen and the drawing. That order lets a screen work on the library and song
 * selection as this frame's imports left them. The overlay and the screens share the same keys and
 * mouse, so app.overlayBusy and app.hub.open decide who gets them. Results reach the player
 * through app.statusLine, where the last writer before the drawing wins.
 */
#include "app/frame_loop.h"

#include <vector>

#include "app/collections_flow.h"
#include "app/end_of_play.h"
#include "app/gameplay_flow.h"
#include "app/settings_screens_flows.h"
#include "app/hub_overlay_input.h"
#include "app/lan_flow.h"
#include "app/menu_flows.h"
#include "app/rich_presence.h"
#include "app/online_flow.h"
#include "app/screen_draw.h"
#include "app/song_select_flow.h"
#include "core/text.h"
#include "online/avatars.h"
#include "platform/rl/raylib.h"

namespace kestrove {

namespace {

void handleGlobalKeys(AppState& app) {
    // The F3 and U keys stand down while the overlay has the input. F9 below has no such test, so
    // it reaches the toggle while the overlay is open too.
    if (!app.overlayBusy && IsKeyPressed(KEY_F3)) {
        app.settings.showPerformanceOverlay = !app.settings.showPerformanceOverlay;
        app.settings.save(app.settingsPath);
        app.statusLine = app.settings.showPerformanceOverlay ? "Performance overlay on." : "Performance overlay off.";
        app.audio.playMenu();
    }
    if (IsKeyPressed(KEY_F9)) {
        toggleOnlineOverlay(app.jobs, app.services, app.account, app.hub, app.overlayBusy, app.statusLine);
        app.audio.playMenu();
    }
    // U is also a letter the chat line can take, hence the overlay test, and the key does nothing
    // until an update is known.
    if (!app.overlayBusy && app.update.known && IsKeyPressed(KEY_U)) {
        pressUpdateKey(app.jobs, app.services, app.update, app.statusLine);
    }
}

void handleDroppedFiles(AppState& app) {
    if (!IsFileDropped()) return;
    FilePathList files = LoadDroppedFiles();
    if (app.hub.open) {
        // A refused drop still has to be loaded and unloaded: unloading frees raylib's list and
        // clears the drop, which IsFileDropped would otherwise report again next frame.
        UnloadDroppedFiles(files);
        app.statusLine = "Close the online overlay before dropping files.";
        return;
    }
    // The strings in the list belong to raylib, so they are copied into paths before the list is
    // unloaded.
    std::vector<std::filesystem::path> paths;
    for (unsigned int i = 0; i < files.count; ++i) paths.emplace_back(files.paths[i]);
    UnloadDroppedFiles(files);
    handleDroppedPaths(app, paths);
}

// Takes a dropped path that is no chart: an avatar image on the account
// screen, a replay file, an asset pack folder; false for anything else.
bool handleDroppedNonChart(AppState& app, const std::filesystem::path& path) {
    // An image dropped on another screen fails this test and goes on to the pack import and,
    // refused there, to the charts.
    if (app.screen == Screen::Account && isImagePath(path)) {
        app.avatarPath = path.string();
        app.statusLine = "Avatar image selected.";
    } else if (pathExtensionLower(path) == ".kvr") {
        std::string message;
        const std::optional<Replay> replay = app.replays.importReplay(path, &message);
        app.statusLine = replay ? "Replay imported: " + replay->chartTitle : message;
    } else if (AssetImportResult pack = app.assets.importFolder(path); pack.ok) {
        // The import attempt is itself the test for a pack. When it fails, its message is not
        // shown, because the path may still be a chart.
        app.statusLine = pack.message;
        if (pack.pack && pack.pack->type == AssetType::Sfx) {
            // An imported sound pack becomes the active one at once, and the choice is saved with
            // the settings.
            app.settings.activeSfxPack = pack.pack->id;
            app.audio.applySfxPack(app.assets.findById(pack.pack->id));
            app.settings.save(app.settingsPath);
            app.statusLine += " SFX pack is active.";
        }
    } else {
        return false;
    }
    return true;
}

void pollDroppedChartImports(AppState& app) {
    // Text comes back only when an import has something to report. The rows may then have changed,
    // so the song list is marked stale and the selection clamped before anything reads it.
    if (std::optional<std::string> done = pollDroppedCharts(app.droppedCharts, app.library, app.statusLine)) {
        markSongListStale(app);
        clampSongSelection(app);
        app.statusLine = std::move(*done);
    }
}

// The save a transferred chart's import asked for; only a failure is told.
void stepBackgroundLibrarySave(AppState& app) {
    std::string error;
    // An empty result and a true one both leave the status line alone; only false replaces it.
    if (const std::optional<bool> saved = stepWantedLibrarySave(app.library, &error); saved && !*saved) {
        app.statusLine = librarySaveFailureText(error.empty() ? "unknown error." : error);
    }
}

void keepMenuMusic(AppState& app) {
    if (!isPlayScreen(app.screen)) app.audio.updateMusic(app.match, false);
    // Runs every frame outside song select, so whichever way that screen was left, its preview,
    // the remembered chart id and the background go.
    if (!isSongSelectScreen(app.screen)) {
        app.audio.stopPreview();
        app.songSelect.previewChartId.clear();
        syncTexturePath(app.songSelectBackground, {});
    }
}

void stepScreen(AppState& app) {
    // One step runs per frame: if it switches screens, the new screen is drawn this frame and gets
    // its first step in the next.
    switch (app.screen) {
        case Screen::FirstRunSetup: stepFirstRunSetup(app); break;
        case Screen::MainMenu: stepMainMenu(app); break;
        case Screen::SongCollections: stepSongCollections(app); break;
        case Screen::SongSelect: stepSongSelect(app); break;
        case Screen::Gameplay: stepGameplay(app); break;
        case Screen::Pause: stepPause(app); break;
        case Screen::Results: stepResults(app); break;
        case Screen::SettingsMenu: stepSettingsMenu(app); break;
        case Screen::KeybindEditor: stepKeybindEditor(app); break;
        case Screen::HudLayoutEditor: stepHudLayoutEditor(app); break;
        case Screen::Tutorial: stepTutorial(app); break;
        case Screen::Assets: stepAssets(app); break;
        case Screen::MultiplayerMenu: stepMultiplayerMenu(app); break;
        case Screen::LanJoin: stepLanJoin(app); break;
        case Screen::OnlineLobby: stepOnlineLobby(app); break;
        case Screen::Account: stepAccount(app); break;
    }
}

}  // namespace

void handleDroppedPaths(AppState& app, const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> charts;
    for (const std::filesystem::path& path : paths) {
        // Other files are dealt with on the spot, in drop order, while charts are gathered so that
        // one drop is queued as one batch.
        if (!handleDroppedNonChart(app, path)) charts.push_back(path);
        app.audio.playMenu();
    }
    // The song list follows once the import has changed the library.
    queueDroppedCharts(app.droppedCharts, std::move(charts), app.statusLine);
}

bool runFrame(AppState& app) {
    if (WindowShouldClose()) return false;
    app.overlayBusy = app.hub.open;
    handleGlobalKeys(app);
    updateOnlineOverlay(app);
    handleDroppedFiles(app);
    stepPresenceHeartbeat(app.jobs, app.services, app.account, app.presenceTimer, frameSeconds(app), app.statusLine);
    if (std::string refusal = syncAccountAvatar(app.jobs, app.services, app.avatars, app.account, frameSeconds(app));
        !refusal.empty()) {
        app.statusLine = std::move(refusal);
    }
    pollOnlineJobs(app.jobs);
    pollFirstRunScan(app);
    pollSongCollections(app);
    pollDroppedChartImports(app);
    stepBackgroundLibrarySave(app);
    stepOnlineHubRefresh(app.jobs, app.services, app.account, app.hub, frameSeconds(app));
    if (app.screen == Screen::SongSelect || app.hub.open) {
        // Looked up after the import polls, since they can change the rows the index points into;
        // a negative index means no chart is selected.
        const int32_t chart = selectedSongChartIndex(app);
        if (chart >= 0) {
            fetchSongLeaderboard(app.jobs, app.services, app.songLeaderboard, app.hub,
                                 app.library.entries[static_cast<size_t>(chart)], frameSeconds(app));
        }
    }
    updateRichPresence(app);
    keepMenuMusic(app);
    processLanEvents(app);
    // Keeps a key or click meant for the overlay from also acting on the screen beneath it.
    if (!app.overlayBusy && !app.hub.open) stepScreen(app);
    BeginDrawing();
    drawScreen(app);
    endFrame(app);
    // Quit is read after the frame has been presented, so a step can ask for it without leaving
    // BeginDrawing unmatched.
    return !app.quitRequested;
}

void drawScreen(AppState& app) { drawCurrentScreen(app); }

void endFrame(AppState& app) {
    // Recorded before the overlays are drawn, so the stats already hold this frame by then.
    recordFrameTime(app.frameStats, frameSeconds(app));
    drawOverlays(app);
    EndDrawing();
}

}  // namespace kestrove
