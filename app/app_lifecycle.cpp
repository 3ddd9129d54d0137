/*
 * Brings an AppState up, runs it frame by frame and takes it down again. runGame holds the state
 * as a local and lends it to startUp, runFrame and shutDown in turn. startUp works in order of
 * need: raylib's window and audio device, then the data folder and settings, then the stores,
 * match, audio and online services that read them. shutDown stops the background imports before it
 * saves, and gives back textures and sounds while the window and audio device still exist.
 */
#include "app/app_lifecycle.h"

#include <algorithm>
#include <cmath>

#include "app/frame_loop.h"
#include "app/online_flow.h"
#include "online/update_check.h"
#include "content/data_folder.h"
#include "content/interrupted_saves.h"
#include "online/device_identity.h"
#include "platform/rl/raylib.h"

namespace kestrove {

StartOptions headlessStartOptions(const std::filesystem::path& dataDir, int width, int height) {
    StartOptions options;
    options.dataDir = dataDir;
    options.hiddenWindow = true;
    options.windowWidth = width;
    options.windowHeight = height;
    options.versionCheck = false;
    options.fixedFrameSeconds = 1.0f / 60.0f;
    return options;
}

WindowSize fittedWindowSize(int requestedWidth, int requestedHeight, int monitorWidth, int monitorHeight) {
    // Without a usable monitor size there is nothing to scale against, and a zero here would
    // shrink the window to nothing.
    if (monitorWidth <= 0 || monitorHeight <= 0) return {requestedWidth, requestedHeight};
    // A window that exactly fills the monitor still counts as fitting: 1920x1080 on a 1920x1080
    // monitor stays whole and is not cut to 90%.
    if (requestedWidth <= monitorWidth && requestedHeight <= monitorHeight) return {requestedWidth, requestedHeight};
    // The smaller of the two ratios fits both sides and keeps the shape. For 1920x1080 on 1366x768
    // they are about 0.6403 and 0.64, so 0.64 is used and the window becomes 1228x691.
    const double scale = std::min(0.9 * monitorWidth / requestedWidth, 0.9 * monitorHeight / requestedHeight);
    // Rounding down keeps the result inside the 90%, and the minimum of 1 keeps a side from
    // reaching zero on extreme shapes.
    return {std::max(1, static_cast<int>(std::floor(requestedWidth * scale))),
            std::max(1, static_cast<int>(std::floor(requestedHeight * scale)))};
}

void importCommandLinePaths(AppState& app, const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return;
    // Set before the imports and whatever their outcome, so even a run that only skips charts
    // leaves the song list to be rebuilt.
    markSongListStale(app);
    if (paths.size() == 1) {
        app.statusLine = app.library.importPath(paths.front()).message;
        return;
    }
    ImportResult total;
    for (const std::filesystem::path& path : paths) addImportCounts(total, app.library.importPath(path));
    // The last number counts the arguments, not the charts: two paths with 3 and 4 new charts give
    // "Imported 7 new, updated 0, skipped 0 from 2 paths."
    app.statusLine = "Imported " + std::to_string(total.newCount) + " new, updated " +
                     std::to_string(total.updatedCount) + ", skipped " + std::to_string(total.skippedCount) +
                     " from " + std::to_string(paths.size()) + " paths." + importResultNotes(total);
}

void startUp(AppState& app, int argc, const char* const* argv, const StartOptions& options) {
    unsigned int flags = FLAG_VSYNC_HINT | FLAG_WINDOW_RESIZABLE;
    if (options.hiddenWindow) flags |= FLAG_WINDOW_HIDDEN;
    // raylib reads these flags when it creates the window, so they have to be set before
    // InitWindow; a hidden window would otherwise appear.
    SetConfigFlags(flags);
    InitWindow(options.windowWidth.value_or(kRequestedWindowWidth), options.windowHeight.value_or(kRequestedWindowHeight),
               "Kestrove");
    // raylib closes the window on Escape by default. With no exit key, Escape is left to the
    // screens.
    SetExitKey(0);
    // Fitting applies only when neither side was given. One explicit side is kept as it is, and
    // the other then takes its requested default unscaled. The monitor can be queried only once
    // the window exists, so the window is opened first and resized afterwards.
    if (!options.windowWidth && !options.windowHeight) {
        const int monitor = GetCurrentMonitor();
        const WindowSize fitted = fittedWindowSize(kRequestedWindowWidth, kRequestedWindowHeight,
                                                   GetMonitorWidth(monitor), GetMonitorHeight(monitor));
        if (fitted.width != GetScreenWidth() || fitted.height != GetScreenHeight()) {
            SetWindowSize(fitted.width, fitted.height);
        }
    }
    InitAudioDevice();
    SetTargetFPS(frameCapFor(GetMonitorRefreshRate(GetCurrentMonitor())));
    app.fixedFrameSeconds = options.fixedFrameSeconds;

    app.dataDir = options.dataDir ? *options.dataDir : chooseDataRoot();
    app.settingsPath = app.dataDir / "settings.ini";
    std::error_code ignored;
    std::filesystem::create_directories(app.dataDir, ignored);
    // The result is kept before the save below writes the file, because the choice of the first
    // screen depends on whether settings were there to load.
    app.settingsLoaded = app.settings.load(app.settingsPath);
    app.settings.save(app.settingsPath);

    app.profiles.load(app.dataDir, app.settings.username);
    app.profiles.save();
    app.library.open(app.dataDir);
    app.assets.rescan(app.dataDir);
    app.replays.open(app.dataDir);
    // Needs the replay store already opened on this folder, as recovery works through it.
    recoverInterruptedSaves(app.dataDir, app.replays);

    app.match.setScrollSpeed(app.settings.effectiveScrollSpeed());
    app.match.setBattleJunkEnabled(app.settings.battleJunkEnabled);
    app.match.setBotPersonality(static_cast<BotPersonality>(app.settings.botPersonality));
    app.frameStats = FrameStats{};

    app.audio.generateDefaultSounds();
    app.audio.applySfxPack(app.assets.findById(app.settings.activeSfxPack));
    // Comes after the pack, because applySfxPack reapplies the volumes the manager holds, which at
    // this point are still its built-in defaults.
    applyAudioSettings(app.audio, app.settings);

    app.account.username = app.settings.username;
    app.clientHash = computeClientHash(argc, argv);
    app.deviceId = loadOrCreateDeviceId(app.dataDir);
    // The hash and the device id are handed over here, so both must be filled in first.
    app.services = makeOnlineServices(app.dataDir, app.clientHash, app.deviceId);

    // The main menu needs both a loaded settings file and a finished setup; a setup abandoned
    // halfway starts over at the setup screen.
    app.screen = app.settingsLoaded && app.settings.setupComplete ? Screen::MainMenu : Screen::FirstRunSetup;
    app.libraryFolders = app.settings.autoScanLibraries ? detectSongFolders(app.settings)
                                                        : splitLibraryRoots(app.settings.songLibraryPaths);
    if (options.versionCheck) startVersionCheck(app.jobs, app.services, app.update, app.statusLine);

    std::vector<std::filesystem::path> paths;
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
    importCommandLinePaths(app, paths);
    // From the first frame on, no import writes the library on the frame's thread.
    app.library.saveInBackground = true;
}

void shutDown(AppState& app) {
    // The imports stop before any store is saved: stopCollectionImports can put rows back into the
    // library, and they reach the disk only if library.save follows.
    stopLibraryScan(app.libraryScan);
    stopDroppedCharts(app.droppedCharts);
    stopCollectionImports(app.collections, app.library);
    app.settings.save(app.settingsPath);
    app.profiles.save();
    app.library.save();
    // Textures belong to the window's graphics context and must be released before CloseWindow. In
    // the same way, the audio manager unloads its streams and sounds before CloseAudioDevice.
    unloadTextureSlot(app.songSelectBackground);
    releaseAvatarTextures(app);
    app.presence.close();
    app.audio.shutdown();
    CloseWindow();
    CloseAudioDevice();
    // Running jobs are waited for without their completions; the stop flag
    // ends transfers still in progress, so a hanging request cannot hold the exit.
    app.jobs.stopping->store(true);
    app.jobs.jobs.clear();
}

int runGame(int argc, const char* const* argv) {
    AppState app;
    startUp(app, argc, argv);
    while (runFrame(app)) {
    }
    shutDown(app);
    return 0;
}

}  // namespace kestrove
