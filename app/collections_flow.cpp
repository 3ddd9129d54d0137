/*
 * Runs the song collections screen and ties it to the collection tasks in app.collections. A
 * confirm starts a background job whose completion passes its result to onCollectionDownloaded,
 * which begins the import walk; the per-frame poll then moves the walks on and takes over their
 * final texts. The selection and the scroll offset lie beside the tasks in the same state, so
 * opening the screen resets those two and leaves running tasks alone.
 */
#include "app/collections_flow.h"

#include <string>

#include "app/menu_input.h"
#include "app/song_select_flow.h"
#include "online/online_request.h"
#include "platform/rl/raylib.h"
#include "ui/song_collections_screen.h"

namespace kestrove {

namespace {

int collectionCount() { return static_cast<int>(builtInCollections().size()); }

}  // namespace

void confirmSongCollection(AppState& app, int row) {
    // The row is not checked here: it must be a collection's index, 0..n-1. The step function
    // sends Back, index n, elsewhere before it calls this.
    const SongCollection& collection = builtInCollections()[static_cast<size_t>(row)];
    const std::string name = collection.name;
    // The completion runs after this function has returned, so it holds its own copy of the name,
    // while app is held by reference and must outlive the job. An empty result means the import
    // has begun, and the status line is left as it is.
    const bool started = startCollectionTask(
        app.collections, app.jobs, app.services.client, serviceAddress(OnlineService::Packs), app.dataDir,
        collection, [&app, name](OnlineResult result) {
            if (std::optional<std::string> text = onCollectionDownloaded(app.collections, name, result, app.library)) {
                app.statusLine = *text;
            }
        });
    app.statusLine = started ? "Downloading " + name + "..." : "That collection download is already running.";
    app.audio.playMenu();
}

void openSongCollections(AppState& app) {
    app.collections.row = 0;
    app.collections.firstRow = 0;
    app.screen = Screen::SongCollections;
    app.audio.playMenu();
}

void stepSongCollections(AppState& app) {
    CollectionsState& state = app.collections;
    const int n = collectionCount();
    const int height = GetScreenHeight();
    bool moved = false;
    if (app.settings.actionPressed(InputAction::MenuBack)) {
        app.screen = Screen::MainMenu;
        app.audio.playMenu();
        return;
    }
    if (app.settings.actionPressed(InputAction::MenuUp)) {
        // The extra row is Back: with 3 collections the selection moves over 0..3.
        previousIndex(state.row, n + 1);
        moved = true;
    }
    if (app.settings.actionPressed(InputAction::MenuDown)) {
        nextIndex(state.row, n + 1);
        moved = true;
    }
    if (moved) {
        // Done on a key move alone, because recomputing the offset from the selection each frame
        // could undo what the wheel scrolled.
        state.firstRow = collectionsFirstRowFor(height, n, state.row, state.firstRow);
        app.audio.playMenu();
    }
    // The wheel scrolls the list (not the selection), so a mouse reaches every
    // row on a short window.
    if (const int step = wheelStep(); step != 0) {
        state.firstRow = std::clamp(state.firstRow + step, 0, collectionsMaxFirstRow(height, n));
    }
    bool confirm = app.settings.actionPressed(InputAction::MenuSelect);
    if (const std::optional<int> clicked = clickedRow(collectionsLayout(GetScreenWidth(), height, n, state.firstRow))) {
        state.row = *clicked;
        confirm = true;
    }
    if (!confirm) return;
    if (state.row >= 0 && state.row < n) {
        confirmSongCollection(app, state.row);
    } else {
        app.screen = Screen::MainMenu;
        app.audio.playMenu();
    }
}

void drawSongCollections(AppState& app) {
    SongCollectionsView view{app.settings, {}, app.collections.row, app.collections.firstRow, app.statusLine,
                             buildOnlineUrl(serviceAddress(OnlineService::Packs).host,
                                            serviceAddress(OnlineService::Packs).port, "/packs")};
    for (const SongCollection& collection : builtInCollections()) {
        CollectionRowView row{collection.name, collection.description, false, {}};
        // A collection with a task shows its progress, even if an earlier download is on disk; the
        // disk is asked about the others.
        if (const CollectionTask* task = findCollectionTask(app.collections, collection.name)) {
            row.progress = collectionTaskProgress(*task);
        } else {
            row.downloaded = isCollectionDownloaded(app.dataDir, collection);
        }
        view.rows.push_back(std::move(row));
    }
    drawSongCollectionsScreen(view);
}

void pollSongCollections(AppState& app) {
    if (app.collections.tasks.empty()) return;
    const std::vector<std::string> texts = pollCollectionImports(app.collections, app.library);
    if (texts.empty()) return;
    // An import takes rows out of the library as well as adding some, so the song list and the
    // selection made from it may no longer fit.
    markSongListStale(app);
    clampSongSelection(app);
    // Texts come in start order; when two imports end in one frame, the one started later is
    // shown.
    app.statusLine = texts.back();
}

}  // namespace kestrove
