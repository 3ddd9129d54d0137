// Song select while the song index is built on a worker: the real frame loop
// with the index always built in the background, however small the library.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "ui/song_list.h"

extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

std::vector<std::string> listedTitles(AppState& app) {
    std::vector<std::string> titles;
    for (const int32_t i : filteredSongList(app.library, app.songSelectCache, app.songSelect.songSearchQuery,
                                            app.songSelect.songSortMode)) {
        titles.push_back(app.library.entries.at(static_cast<size_t>(i)).title);
    }
    return titles;
}

TEST(SongListRebuild, SongSelectRunsOnWhileTheIndexIsBuiltAndShowsItOnceIn) {
    AppHarness h;
    startWithSongs(h, {"Bravo", "Delta"});
    h.app->songSelectCache.inlineCharts = 0;
    h.app->mainMenuItem = 0;
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    // Moving on a list that may still be empty does nothing harmful.
    h.tap(KEY_DOWN);
    h.tap(KEY_UP);
    finishSongIndexRebuild(h.app->songSelectCache, h.app->library);
    h.frame();
    EXPECT_EQ(listedTitles(*h.app), (std::vector<std::string>{"Bravo", "Delta"}));

    // A dropped chart marks the list stale; once its index is in, it is listed.
    h.drop({writeFile(h.temp.path / "in" / "alpha.sm", shortSong("Alpha"))});
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    finishSongIndexRebuild(h.app->songSelectCache, h.app->library);
    h.frame();
    EXPECT_EQ(listedTitles(*h.app), (std::vector<std::string>{"Alpha", "Bravo", "Delta"}));

    // Another drop, and the window closes while its rebuild may still run.
    h.drop({writeFile(h.temp.path / "in" / "echo.sm", shortSong("Echo"))});
    h.stop();
}

}  // namespace
}  // namespace kestrove::test
