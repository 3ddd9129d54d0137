/*
 * Runs song select one frame at a time. stepSongSelect pulls the selection back into the list,
 * then lets the lobby poll, search field, wheel, keys and mouse act in that order, and ends with
 * the music preview. The selection is a row of the filtered list plus a position among that song's
 * charts; selectedSongChartIndex turns the pair into a library index for starting, replaying and
 * previewing. A changed query or sort mode goes through relist, so list, row and difficulty move
 * together. The poll, the keys and the mouse can leave the screen, so app.screen is checked again
 * after them.
 */
#include "app/song_select_flow.h"

#include "app/lan_flow.h"
#include "app/menu_input.h"
#include "app/online_flow.h"
#include "app/play_start.h"
#include "ui/quick_mods.h"
#include "ui/song_select_layout.h"
#include "platform/rl/raylib.h"

namespace kestrove {

namespace {

// The one place in this file that asks for the list, so a row number means the same to every step.
// It returns a reference: fetch it again after relist instead of holding it across one.
const std::vector<int32_t>& songList(AppState& app) {
    return filteredSongList(app.library, app.songSelectCache, app.songSelect.songSearchQuery,
                            app.songSelect.songSortMode);
}

// Derives the difficulty from the row: list[row] is a library index, and its position among the
// song's charts becomes selectedDifficulty. The clamp serves this lookup only; selectedSongRow is
// not written back.
void selectSongRow(AppState& app) {
    const std::vector<int32_t>& list = songList(app);
    SongSelectState& s = app.songSelect;
    if (list.empty()) {
        s.selectedDifficulty = 0;
        return;
    }
    const size_t row = static_cast<size_t>(clampIndex(s.selectedSongRow, static_cast<int>(list.size())));
    s.selectedDifficulty = difficultyPositionOf(app.library, list[row], app.songSelectCache);
}

// A new query or sort order: back to the first row of the rebuilt list.
void relist(AppState& app) {
    app.songSelect.selectedSongRow = 0;
    // Set before songList runs, so that call already sees the flag, and selectSongRow then reads
    // the new list's first entry.
    app.songSelectCache.listDirty = true;
    songList(app);
    selectSongRow(app);
}

// The row and the difficulty clamped into the list as it is now; the chosen
// difficulty stays where the player put it.
void keepSelectionInList(AppState& app) {
    SongSelectState& s = app.songSelect;
    const std::vector<int32_t>& list = songList(app);
    s.selectedSongRow = clampIndex(s.selectedSongRow, static_cast<int>(list.size()));
    if (list.empty()) {
        s.selectedDifficulty = 0;
        return;
    }
    // Fetched after the row is clamped, since the number of charts that bounds the difficulty
    // belongs to the row now selected.
    const std::vector<int32_t> charts =
        songCharts(app.library, list[static_cast<size_t>(s.selectedSongRow)], app.songSelectCache);
    s.selectedDifficulty = clampIndex(s.selectedDifficulty, static_cast<int>(charts.size()));
}

// Steps the highlighted mod and saves only when changeQuickMod reports a change. The summary and
// the sound come either way, so a step that changes nothing still answers the player.
void stepQuickMod(AppState& app, int delta) {
    if (changeQuickMod(app.settings, app.match, app.songSelect.quickModRow, delta)) {
        // Row 0 also passes the playback rate on to the audio manager as its pitch; the other rows
        // leave the audio alone.
        if (app.songSelect.quickModRow == 0) app.audio.setPitch(app.settings.playbackRate);
        app.settings.save(app.settingsPath);
    }
    app.statusLine = modifierSummary(app.settings, app.playMode == MatchMode::BotBattle);
    app.audio.playMenu();
}

void stepSearchField(AppState& app) {
    SongSelectState& s = app.songSelect;
    std::vector<int> typed;
    // raylib hands out queued characters one at a time and 0 once the queue is empty, so several
    // keys typed within one frame are all taken, in order.
    for (int c = GetCharPressed(); c != 0; c = GetCharPressed()) typed.push_back(c);
    const SearchTextStep step =
        stepSearchText(s.songSearchQuery, s.songSearchFocused, typed, IsKeyPressed(KEY_BACKSPACE), IsKeyPressed(KEY_SLASH));
    if (step.queryChanged) relist(app);
    if (step.focusToggled) {
        // Search and quick mods never hold the focus together: the arrow and select keys act on
        // whichever has it.
        if (s.songSearchFocused) s.quickModsFocused = false;
        app.audio.playMenu();
    }
}

void startReplayOfSelection(AppState& app) {
    const int32_t index = selectedSongChartIndex(app);
    if (index < 0) return;
    // A copy, so the record stays valid whatever the calls below do to library.entries.
    const SongRecord chart = app.library.entries[static_cast<size_t>(index)];
    std::optional<Replay> replay = app.replays.loadLatestReplay(chart.id);
    if (!replay) {
        app.statusLine = "No replay saved for this chart yet.";
        playRefusal(app);
        return;
    }
    // The match reads the recording first and beginPlay takes it by move afterwards; in the other
    // order the match would get an emptied replay. On failure the screen stays as it is.
    if (!startReplayPlayback(app.match, app.audio, app.settings, app.library, chart, *replay, app.statusLine)) return;
    beginPlay(app, replayPlayStart(chart, std::move(*replay)));
    app.screen = Screen::Gameplay;
}

// A pick made for a lobby returns to that lobby and skips the teardown. Otherwise the LAN link is
// stopped and the online match left, then reset, before the main menu shows.
void leaveSongSelect(AppState& app) {
    if (songSelectServesLobby(app)) {
        returnToOnlineLobby(app);
        return;
    }
    stopLanLink(app);
    OnlineLobbyContext context = onlineLobbyContext(app);
    leaveOnlineMatch(context);
    resetOnlineMatch(context);
    app.screen = Screen::MainMenu;
}

// Keyboard actions: the first that applies runs.
void stepSongSelectKeys(AppState& app, bool reopened, int count) {
    SongSelectState& s = app.songSelect;
    const Settings& keys = app.settings;
    // The frame that reopened song select takes no Escape: it belongs to the
    // screen the player just left.
    if (!reopened && keys.actionPressed(InputAction::MenuBack)) {
        // Each press undoes one layer, innermost first. With text typed and the field focused, the
        // first press drops the focus, the second clears the query and the third leaves the
        // screen.
        if (s.songSearchFocused) s.songSearchFocused = false;
        else if (s.quickModsFocused) s.quickModsFocused = false;
        else if (!s.songSearchQuery.empty()) {
            s.songSearchQuery.clear();
            relist(app);
        } else leaveSongSelect(app);
        app.audio.playMenu();
        return;
    }
    // While the field has the focus, keys are text. Without this return a letter bound to an
    // action would be typed and trigger that action too.
    if (s.songSearchFocused) return;
    const bool left = keys.actionPressed(InputAction::MenuLeft);
    const bool right = keys.actionPressed(InputAction::MenuRight);
    if (s.quickModsFocused && (left || right)) {
        stepQuickMod(app, left ? -1 : 1);
        return;
    }
    if (left || right) {
        const int32_t index = selectedSongChartIndex(app);
        const std::vector<int32_t> charts =
            index < 0 ? std::vector<int32_t>{} : songCharts(app.library, index, app.songSelectCache);
        // With two or more charts the press changes the difficulty. With one or none there is
        // nothing to choose between, so the same keys change the sort order, which also returns to
        // the first row.
        if (charts.size() > 1) {
            const int n = static_cast<int>(charts.size());
            if (left) previousIndex(s.selectedDifficulty, n);
            else nextIndex(s.selectedDifficulty, n);
            // Two lookups: the difficulty is a position in charts, and the value there is a
            // library index. With charts 12, 13 and 14, position 1 names entries[13].
            app.statusLine = "Difficulty " + app.library.entries[static_cast<size_t>(charts[static_cast<size_t>(
                                                 s.selectedDifficulty)])].difficulty;
        } else {
            s.songSortMode = stepSongSortMode(s.songSortMode, left ? -1 : 1);
            relist(app);
        }
        app.audio.playMenu();
        return;
    }
    const bool up = keys.actionPressed(InputAction::MenuUp);
    const bool down = keys.actionPressed(InputAction::MenuDown);
    if (s.quickModsFocused && (up || down)) {
        if (up) previousIndex(s.quickModRow, kQuickModCount);
        else nextIndex(s.quickModRow, kQuickModCount);
        app.audio.playMenu();
        return;
    }
    if (up || down) {
        if (up) previousIndex(s.selectedSongRow, count);
        else nextIndex(s.selectedSongRow, count);
        // Another row means another set of charts, so the old difficulty position would be
        // meaningless there.
        selectSongRow(app);
        app.audio.playMenu();
        return;
    }
    // On the frame that reopened the screen the selection may still move, but the press that
    // closed the last screen must not start a play or a replay.
    if (reopened) return;
    if (keys.actionPressed(InputAction::ReplaySelected) && count > 0) {
        startReplayOfSelection(app);
        return;
    }
    if (keys.actionPressed(InputAction::MenuSelect)) {
        if (s.quickModsFocused) stepQuickMod(app, 1);
        else if (count > 0) startSelectedChart(app);
    }
}

void stepSongSelectMouse(AppState& app, bool reopened, int count) {
    if (!IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) return;
    SongSelectState& s = app.songSelect;
    // Worked out from the window size at the click, so hits still match after a resize.
    const SongSelectLayout layout =
        songSelectLayout(static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
    // What hit.index counts depends on the target: a chart position for a chip, a mod for a
    // quick-mod cell, a list row for a song.
    const SongSelectHit hit = songSelectHitTest(layout, GetMousePosition(), app.library, songList(app),
                                                s.selectedSongRow, app.songSelectCache);
    switch (hit.target) {
        case SongSelectTarget::SortButton:
            s.songSortMode = stepSongSortMode(s.songSortMode, 1);
            relist(app);
            app.audio.playMenu();
            break;
        case SongSelectTarget::SearchField:
            s.songSearchFocused = true;
            s.quickModsFocused = false;
            app.audio.playMenu();
            break;
        case SongSelectTarget::DifficultyChip: {
            const int32_t index = selectedSongChartIndex(app);
            const std::vector<int32_t> charts = songCharts(app.library, index, app.songSelectCache);
            if (charts.empty()) break;
            s.selectedDifficulty = clampIndex(hit.index, static_cast<int>(charts.size()));
            s.quickModsFocused = false;
            s.songSearchFocused = false;
            const SongRecord& chart =
                app.library.entries[static_cast<size_t>(charts[static_cast<size_t>(s.selectedDifficulty)])];
            app.statusLine = "Difficulty " + chart.difficulty + " " + std::to_string(chart.meter);
            app.audio.playMenu();
            break;
        }
        case SongSelectTarget::QuickModCell:
            // Set before stepQuickMod, which reads the row. One click thus both highlights the mod
            // and steps it forward.
            s.quickModRow = hit.index;
            s.quickModsFocused = true;
            s.songSearchFocused = false;
            stepQuickMod(app, 1);
            break;
        case SongSelectTarget::SongRow:
            s.quickModsFocused = false;
            // The first click on a row selects it and a second one starts it. While the search
            // field has the focus, clicking the selected row starts nothing.
            if (hit.index != s.selectedSongRow) {
                s.selectedSongRow = hit.index;
                selectSongRow(app);
            } else if (!reopened && count > 0 && !s.songSearchFocused) {
                startSelectedChart(app);
            }
            break;
        case SongSelectTarget::None: break;
    }
}

void updateSongPreview(AppState& app) {
    const int32_t index = selectedSongChartIndex(app);
    SongSelectState& s = app.songSelect;
    if (index < 0) {
        // Forgetting the id makes the next selection start its preview afresh, even when it is the
        // same chart as before.
        s.previewChartId.clear();
        app.audio.stopPreview();
        syncTexturePath(app.songSelectBackground, {});
        return;
    }
    const SongRecord& chart = app.library.entries[static_cast<size_t>(index)];
    // Only a changed chart gets past here. Otherwise the music would restart on every frame, and
    // makeSongPreviewRequest might read the chart file each time.
    if (chart.id != s.previewChartId) {
        const SongPreviewRequest request = makeSongPreviewRequest(app.library, chart);
        s.previewChartId = chart.id;
        syncTexturePath(app.songSelectBackground, request.imagePath);
        app.audio.startPreview(request.musicPath, request.previewStart, request.previewLength);
    }
    if (pollTextureSlot(app.songSelectBackground) == ImageFailure::TooLarge) {
        app.statusLine = "Background image is too large.";
    }
    app.audio.updatePreview();
}

}  // namespace

// Unlike keepSelectionInList, this gives up the player's difficulty position and takes it from the
// row's chart again.
void clampSongSelection(AppState& app) {
    const std::vector<int32_t>& list = songList(app);
    app.songSelect.selectedSongRow = clampIndex(app.songSelect.selectedSongRow, static_cast<int>(list.size()));
    selectSongRow(app);
}

// AppState is not const here because the list and chart lookups go through songSelectCache.
int32_t selectedSongChartIndex(AppState& app) {
    return selectedChartIndex(app.library, songList(app), app.songSelect.selectedSongRow,
                              app.songSelect.selectedDifficulty, app.songSelectCache);
}

SongPreviewRequest makeSongPreviewRequest(const ChartLibrary& library, const SongRecord& chart) {
    SongPreviewRequest request{chart.id, chart.music, chart.banner.empty() ? chart.background : chart.banner,
                               chart.previewStart, chart.previewLength};
    // An image plus a start or a length above 0 spares the file read. A window of 30 and 0 returns
    // here, while 0 and 0 reads the chart.
    if (!request.imagePath.empty() && !(request.previewStart <= 0 && request.previewLength <= 0)) return request;
    const std::optional<Chart> loaded = library.loadChartForEntry(chart);
    if (!loaded) return request;
    if (request.musicPath.empty()) request.musicPath = loaded->musicPath;
    if (request.imagePath.empty()) {
        request.imagePath = loaded->bannerPath.empty() ? loaded->backgroundPath : loaded->bannerPath;
    }
    // Start and length are filled separately and the entry's own value wins: an entry without an
    // image, with 30 and 0, against a file with 42 and 12, gives 30 and 12.
    if (request.previewStart <= 0 && loaded->previewStart > 0) request.previewStart = loaded->previewStart;
    if (request.previewLength <= 0 && loaded->previewLength > 0) request.previewLength = loaded->previewLength;
    return request;
}

void startSelectedChart(AppState& app) {
    const int32_t index = selectedSongChartIndex(app);
    if (index < 0) return;
    const SongRecord chart = app.library.entries[static_cast<size_t>(index)];
    // A LAN link comes first, then a lobby pick; only when neither applies does a play start
    // locally and the screen change here.
    if (app.lan.role() != LanRole::None) {
        startSharedLanPlay(app, chart);
        return;
    }
    if (songSelectServesLobby(app)) {
        lockPickedChart(app, chart);
        return;
    }
    if (!playSelectedChart(app.match, app.audio, app.settings, app.library, chart, app.playMode, app.statusLine)) return;
    beginPlay(app, songPlayStart(playKindFor(app.playMode), chart));
    app.screen = Screen::Gameplay;
}

void stepSongSelect(AppState& app) {
    SongSelectState& s = app.songSelect;
    // Read and cleared together, so the guard lasts exactly one frame.
    const bool reopened = app.songSelectReopened;
    app.songSelectReopened = false;
    keepSelectionInList(app);
    stepSongSelectLobbyPoll(app);
    if (app.screen != Screen::SongSelect) return;
    const int count = static_cast<int>(songList(app).size());
    stepSearchField(app);
    // Tested after the search step, so an M typed into the query does not also toggle the panel.
    if (!s.songSearchFocused && IsKeyPressed(KEY_M)) {
        s.quickModsFocused = !s.quickModsFocused;
        app.audio.playMenu();
    }
    if (!s.songSearchFocused) {
        if (const int step = wheelStep(); step != 0) {
            if (s.quickModsFocused) {
                // The wheel moves only the highlight here; the mods themselves stay as they are.
                stepIndexByWheel(s.quickModRow, kQuickModCount, step);
            } else if (stepIndexByWheel(s.selectedSongRow, count, step)) {
                selectSongRow(app);
            }
            app.audio.playMenu();
        }
    }
    // Counted again, because typing in the search field may have changed the list since count was
    // taken.
    const int listed = static_cast<int>(songList(app).size());
    stepSongSelectKeys(app, reopened, listed);
    // Nor a click: a press on the screen left behind must not pick a song.
    if (!reopened && app.screen == Screen::SongSelect) stepSongSelectMouse(app, reopened, listed);
    // Last, so the preview follows this frame's selection, and skipped once a play has begun, so
    // it cannot start music over it.
    if (app.screen == Screen::SongSelect) updateSongPreview(app);
}

}  // namespace kestrove
