/*
 * Renders the song select screen in a test window and checks it by reading pixels back from the
 * captured frame. Probe positions are taken from the layout functions and most expected colours
 * from the palette, so a check follows a tile or panel when the layout moves it. Scene owns the
 * settings, library, replays, cache and leaderboard lines, and builds a SongSelectView over them,
 * so it has to outlive the view. Every test opens its window before it draws or loads anything,
 * renders one frame, and then inspects that frame together with the rows the drawing call
 * reported.
 */
#include "ui/song_select_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window_test_support.h"
#include "test_support/temp_dir.h"
#include "screen_test_support.h"
#include "ui/song_select_layout.h"

namespace kestrove {
namespace {

using test::describe;
using test::anyNear;
using test::near;

// A library like a player's: 34 songs of one to five difficulties in a few packs.
ChartLibrary playerLibrary() {
    // The list mixes in a title that starts with a lower-case letter and one too long for a tile,
    // so an ordinary frame already meets both.
    const char* titles[] = {"Afterglow Protocol", "Bitter Lanterns", "Cobalt Sprint", "Daybreak Engine",
                            "Ember Cascade", "Fathom", "Glasswing", "Harbor Lights (Extended Mix)",
                            "Ion Drift", "Juniper Run", "Kaleido Storm", "Low Orbit Lullaby",
                            "Midnight Arcade", "Neon Tidal", "Overclocked Heartbeat", "Paper Satellites",
                            "Quartz Garden", "Rust & Rhythm", "Signal Fire", "Thousand Steps",
                            "Umbra", "Velvet Static", "Wavelength", "Xenon Parade",
                            "Yellow Comet", "Zero Gravity Waltz", "aurora (lowercase)", "Breakbeat Cathedral",
                            "Crimson Relay", "Drumline Horizon", "Echo Chamber", "Final Lap Fever",
                            "A Very Long Title That Certainly Will Not Fit In A Song Tile Of The List", "Sunrise"};
    // Picked by s % 6, so songs 1, 7, 13 and so on have an empty artist.
    const char* artists[] = {"Kai Moreno", "", "Lumen Drive", "The Quiet Arcs", "DJ Fennel", "Oro"};
    const char* difficulties[] = {"Beginner", "Easy", "Medium", "Hard", "Challenge"};
    const char* formats[] = {"StepMania", "osu!mania", "Kestrove"};
    ChartLibrary library;
    for (int s = 0; s < 34; ++s) {
        // Gives 1 to 5 charts in a fixed pattern: song 0 gets 1, song 1 gets 3, song 2 gets 5.
        // Song 2 therefore starts at entry 1 + 3 = 4, the index kept in Scene::kShownChart, and a
        // change to this formula moves it.
        const int charts = 1 + (s * 7) % 5;
        for (int d = 0; d < charts; ++d) {
            SongRecord row;
            row.id = "c" + std::to_string(s) + "_" + std::to_string(d);
            row.title = titles[s];
            row.artist = artists[s % 6];
            // A song has at most five charts, so (d + s) % 5 never repeats a difficulty within it.
            // Song 2 runs Medium, Hard, Challenge, Beginner, Easy.
            row.difficulty = difficulties[(d + s) % 5];
            // Meters lie between 2 and 19; the first chart of song 2 gets 2 + (0 + 2) % 18 = 4.
            row.meter = 2 + (d * 4 + s) % 18;
            row.format = formats[s % 3];
            // Depends on s alone, so the charts of one song share a source as well as a title.
            row.source = "/songs/pack" + std::to_string(s % 4) + "/" + std::to_string(s) + "/song.sm";
            row.minBpm = 120 + s;
            // Every third song has a tempo range, for example 123 to 240 for song 3; the others
            // have equal limits.
            row.maxBpm = s % 3 == 0 ? 240 : 120 + s;
            library.entries.push_back(row);
        }
    }
    // Raised once the last row is in, so the number differs from that of a fresh, empty library.
    ++library.generation;
    return library;
}

// Member initialisers run before the constructor body, so the library is already filled when the
// constructor looks up its chart.
struct Scene {
    Settings settings;
    ChartLibrary library = playerLibrary();
    ReplayStore replays;
    SongSelectCache cache;
    std::vector<std::string> online{"#1  ana  931422  98.21%", "#2  bob  902117  96.40%", "#3  cara  850006  93.12%"};

    // The first chart of "Cobalt Sprint", a song of five difficulties.
    static constexpr int32_t kShownChart = 4;

    Scene() {
        // Refers into library.entries. The pushes below go to other vectors, so entries does not
        // reallocate and the reference stays valid.
        const SongRecord& first = library.entries[kShownChart];
        library.scores.push_back({first.id, "Singleplayer", 975312, 412, 88, "2026-12-20 18:00:00"});
        library.scores.push_back({first.id, "Singleplayer", 901000, 377, 62, "2026-12-19 18:00:00"});
        Replay replay;
        replay.chartId = first.id;
        // Score, combo and timestamp repeat the first score row above, so the replay belongs to
        // that very run.
        replay.score = 975312;
        replay.maxCombo = 412;
        replay.timestamp = "2026-12-20 18:00:00";
        replay.inputCount = 1184;
        replays.replays.push_back(replay);
        MatchSummary summary;
        summary.chartId = first.id;
        summary.mode = "Bot Battle";
        summary.timestamp = "2026-12-21 20:15:00";
        summary.stats.roundNumber = 3;
        summary.stats.playerRoundsWon = 2;
        summary.stats.opponentRoundsWon = 1;
        summary.stats.playerValue = 14;
        summary.stats.opponentValue = 9;
        replays.summaries.push_back(summary);
    }

    // The row is a position in the list, not an index into library.entries. The leaderboard lines
    // are passed by address, which ties the view to the lifetime of this scene.
    SongSelectView view(const std::vector<int32_t>& list, int row) const {
        SongSelectView v{.settings = settings, .library = library, .replays = replays, .songList = list,
                         .cache = cache};
        v.selectedRow = row;
        v.statusLine = "Rate 1.10x / Mirror / No Fail";
        v.onlineLeaderboardLines = &online;
        return v;
    }
};

// One frame at each common size: the selected tile carries its meter colour in
// its stripe, the other tiles are dimmer, the detail panel shows the chart.
TEST(SongSelectScreen, DrawsTheSelectedSongAndItsTilesAtBothSizes) {
    // Window and scene are built anew for each size, so the cache carries nothing from one size to
    // the next.
    for (const test::WindowSize size : {test::WindowSize{1920, 1080}, test::WindowSize{1280, 720}}) {
        const test::ScreenWindow window(size.width, size.height);
        ASSERT_TRUE(window.ok);
        Scene scene;
        // Each element is an index into library.entries, so the row of a chart has to be searched
        // for: its place in the list need not equal its index.
        const std::vector<int32_t>& list = filteredSongList(scene.library, scene.cache, "", 0);
        ASSERT_GE(list.size(), 30u);
        // The song with the scores and replay.
        int row = 0;
        while (list[static_cast<size_t>(row)] != Scene::kShownChart) ++row;
        ASSERT_EQ(songCharts(scene.library, Scene::kShownChart, scene.cache).size(), 5u);
        SongSelectView view = scene.view(list, row);
        view.quickModsFocused = true;
        // Row 5 is the cell that the marker check below takes from songSelectModsLayout.
        view.quickModRow = 5;
        view.selectedDifficulty = difficultyPositionOf(scene.library, Scene::kShownChart, scene.cache);
        view.sortMode = 1;
        std::vector<UiRow> drawn;
        const test::Frame frame = test::renderFrame([&] { drawSongSelectScreen(view, &drawn); }, "song_select");

        const SongSelectLayout layout = songSelectLayout(static_cast<float>(size.width), static_cast<float>(size.height));
        const UiPalette p = uiPalette(scene.settings);
        // Holds only the rows laid out for this selection. The index of the front row is its place
        // in the full list, so row - first turns a list place into a slot on screen.
        const std::vector<UiRow> rows = songSelectRowLayout(layout, static_cast<int>(list.size()), row);
        ASSERT_EQ(drawn.size(), rows.size());
        const int first = rows.front().index;
        const Rectangle selected = songSelectTileRect(layout, row - first, true);
        EXPECT_FLOAT_EQ(drawn[static_cast<size_t>(row - first)].x, selected.x);
        // Three pixels in from the left edge hits the narrow stripe, and 28 down stays clear of
        // the tile's top edge.
        const Color stripe = frame.at(static_cast<int>(selected.x + 3), static_cast<int>(selected.y + 28));
        const Color meter = meterColor(scene.library.entries[Scene::kShownChart].meter, p);
        EXPECT_TRUE(near(stripe, meter, 6)) << describe(stripe) << " want " << describe(meter);
        // An unselected tile's stripe is the meter colour at 45%: darker than the selected one.
        const int other = row == first ? 1 : 0;
        const Rectangle plain = songSelectTileRect(layout, other, false);
        const Color dim = frame.at(static_cast<int>(plain.x + 3), static_cast<int>(plain.y + 28));
        // Two lookups: the slot gives a list place, and the list gives the chart index. The
        // unselected tile belongs to another song, so its meter has to be read separately.
        const Color otherMeter = meterColor(scene.library.entries[static_cast<size_t>(list[static_cast<size_t>(first + other)])].meter, p);
        // Compares channel sums with a margin of 60 instead of an exact blend. A meter colour of
        // 44, 119, 255 adds up to 418, so the dim stripe must stay below 358.
        EXPECT_LT(dim.r + dim.g + dim.b, otherMeter.r + otherMeter.g + otherMeter.b - 60) << describe(dim);
        // The focused quick-mod cell has its accent marker.
        const UiRow cell = songSelectModsLayout(layout)[5];
        EXPECT_TRUE(near(frame.at(static_cast<int>(cell.x + 6), static_cast<int>(cell.y + 16)), p.accent, 6));
        // Title text lies in the detail header, in the text colour.
        const SongSelectDetailLayout dl = songSelectDetailLayout(layout, scene.settings);
        // Where the glyph pixels fall depends on the font, so one pixel near the text colour
        // anywhere in the box is enough.
        EXPECT_TRUE(anyNear(frame, {layout.detailPanel.x + 30, dl.titleY, 300, 30}, p.text, 30));
    }
}

// A light banner behind the header: the title, artist and format each sit on
// a dark shade, so the light text still reads; elsewhere the image shows.
TEST(SongSelectScreen, HeaderTextOverALightBannerSitsOnADarkShade) {
    const test::ScreenWindow window(1152, 648);
    ASSERT_TRUE(window.ok);
    kestrove::TempDir dir;
    const std::filesystem::path png = dir.path / "white.png";
    // A window cleared to white and saved as a screenshot serves as the banner, so the test needs
    // no image file of its own.
    BeginDrawing();
    ClearBackground(WHITE);
    EndDrawing();
    TakeScreenshot(png.string().c_str());
    const Texture2D banner = LoadTexture(png.string().c_str());
    ASSERT_NE(banner.id, 0u);

    Scene scene;
    const std::vector<int32_t>& list = filteredSongList(scene.library, scene.cache, "", 0);
    int row = 0;
    while (list[static_cast<size_t>(row)] != Scene::kShownChart) ++row;
    SongSelectView view = scene.view(list, row);
    view.background = &banner;
    const test::Frame frame = test::renderFrame([&] { drawSongSelectScreen(view); }, "song_select_light_banner");
    // The view still points at the banner, so it may be unloaded only after the frame is rendered,
    // and while the window that owns the graphics context is open.
    UnloadTexture(banner);

    const SongSelectLayout layout = songSelectLayout(1152, 648);
    const SongSelectDetailLayout dl = songSelectDetailLayout(layout, scene.settings);
    const Rectangle& d = layout.detailPanel;
    // Sum of the three channels, 0 to 765. A limit written as 3 * 70 thus means an average of 70
    // per channel.
    auto brightness = [&](float x, float y) {
        const Color c = frame.at(static_cast<int>(x), static_cast<int>(y));
        return c.r + c.g + c.b;
    };
    // Just left of the first letter of the title and of the artist: the shade, not the image.
    EXPECT_LT(brightness(d.x + 26, dl.titleY + dl.titleSize / 2.0f), 3 * 70);
    EXPECT_LT(brightness(d.x + 28, dl.artistY + dl.artistSize / 2.0f), 3 * 70);
    // The format label at the top right.
    const float formatWidth = std::min(170.0f, 0.3f * (d.width - 60));
    EXPECT_LT(brightness(d.x + d.width - 20 - formatWidth - 4, dl.formatY + 8), 3 * 70);
    // The title's own light pixels are there.
    EXPECT_TRUE(anyNear(frame, {d.x + 30, dl.titleY, 200, static_cast<float>(dl.titleSize)},
                        uiPalette(scene.settings).text, 30));
    // Away from the text the banner stays light.
    EXPECT_GT(brightness(d.x + d.width * 0.6f, dl.hero.y + dl.hero.height - 30), 3 * 110);
}

// With no entries the song list is empty too, and the view keeps its default selected row, so the
// screen has to draw without any chart to look up.
TEST(SongSelectScreen, EmptyLibraryShowsTheImportHintAndNoTiles) {
    const test::ScreenWindow window(1280, 720);
        ASSERT_TRUE(window.ok);
    Settings settings;
    const ChartLibrary library;
    const ReplayStore replays;
    SongSelectCache cache;
    const std::vector<int32_t>& list = filteredSongList(library, cache, "", 0);
    SongSelectView view{.settings = settings, .library = library, .replays = replays, .songList = list, .cache = cache};
    view.searchFocused = true;
    view.lan = {LanRole::Host, true, LanStatus::Connected, "Peer 192.168.1.20 joined."};
    std::vector<UiRow> drawn;
    const test::Frame frame = test::renderFrame([&] { drawSongSelectScreen(view, &drawn); }, "song_select_empty");
    EXPECT_TRUE(drawn.empty());
    const SongSelectLayout layout = songSelectLayout(1280, 720);
    const UiPalette p = uiPalette(settings);
    const Rectangle& d = layout.detailPanel;
    EXPECT_TRUE(anyNear(frame, {d.x + 30, d.y + 42, 320, 32}, p.text, 30));
    // The focused search field has the accent border; no tile is drawn in the list.
    const Rectangle& h = layout.listHeader;
    EXPECT_TRUE(anyNear(frame, {h.x + 20, h.y - 3, 40, 6}, p.accent, 20));  // outlines lie outside the box
    // The place where the first tile would be if it were selected; the next check looks for a
    // stripe colour along its left edge.
    const Rectangle tileArea = songSelectTileRect(layout, 0, true);
    EXPECT_FALSE(anyNear(frame, {tileArea.x + 1, tileArea.y + 10, 6, 30}, p.accentAlt, 40));
    // The LAN line sits between the list and the footer, in the connected colour.
    EXPECT_TRUE(anyNear(frame, {layout.listPanel.x + 4, layout.listPanel.y + layout.listPanel.height + 2, 200, 15},
                             p.accentAlt, 50));
    // The strip probed above starts 2 pixels under the list and is 15 high, so the footer must not
    // begin before its end.
    EXPECT_LE(layout.listPanel.y + layout.listPanel.height + 2 + 15, layout.footer.y);
    // The LAN role goes in front and the mode at the end; without a role the prefix and its dash
    // are dropped.
    EXPECT_EQ(songSelectTitle(MatchMode::BotBattle, LanRole::Host), "LAN Host - Song Select - Bot Battle");
    EXPECT_EQ(songSelectTitle(MatchMode::Singleplayer, LanRole::None), "Song Select - Singleplayer Dance");
}

}  // namespace
}  // namespace kestrove
