/*
 * Checks the song collections screen: where its rows go, how the list scrolls on short windows,
 * the progress texts, and the colours of the row states in a drawn frame. The layout tests pass a
 * scroll position from collectionsFirstRowFor into collectionsLayout, as a caller does when the
 * selection moves. The drawing test renders the screen at its first and last scroll positions and
 * looks for the state colours at fixed offsets inside the rows.
 */
#include <gtest/gtest.h>

#include "screen_test_support.h"
#include "content/song_collections.h"
#include "ui/song_collections_screen.h"

namespace kestrove {
namespace {

// Back follows the collections as one more row, so its index equals this count and the full list
// has 8 entries.
constexpr int kCollections = 7;

TEST(SongCollectionsLayout, FullWindowShowsEveryRowWhereTheScreenPutsThem) {
    const std::vector<UiRow> rows = collectionsLayout(1920, 1080, kCollections, 0);
    ASSERT_EQ(rows.size(), 8u);
    for (int i = 0; i < kCollections; ++i) {
        const UiRow& r = rows[static_cast<size_t>(i)];
        EXPECT_EQ(r.index, i);
        EXPECT_FLOAT_EQ(r.x, 64);
        EXPECT_FLOAT_EQ(r.y, 154 + 86.0f * i);
        EXPECT_FLOAT_EQ(r.width, 820);
        EXPECT_FLOAT_EQ(r.height, 86);
    }
    EXPECT_EQ(rows[7].index, 7);
    // Back stands 12 px apart from the collections: 154 + 7 * 86 + 12 = 768.
    EXPECT_FLOAT_EQ(rows[7].y, 154 + 86.0f * 7 + 12);
    EXPECT_FLOAT_EQ(rows[7].height, 64);
    // The width is the window less 64 px on both sides, up to 820: 700 - 128 = 572. A window
    // narrower than those margins gives 0 rather than a negative width.
    EXPECT_FLOAT_EQ(collectionsLayout(700, 1080, kCollections, 0)[0].width, 572);
    EXPECT_FLOAT_EQ(collectionsLayout(100, 1080, kCollections, 0)[0].width, 0);
    EXPECT_EQ(collectionsMaxFirstRow(1080, kCollections), 0);
}

// On a short window the list scrolls: every row, Back included, can be
// brought into view, and no shown row reaches the footer.
TEST(SongCollectionsLayout, ShortWindowsScrollToEverySelectedRow) {
    for (int height : {720, 600, 480}) {
        int first = 0;
        // Two rounds through the 8 rows with first carried over, so the step from Back to row 0
        // also tests scrolling up again.
        for (int step = 0; step < 2 * (kCollections + 1); ++step) {
            const int selected = step % (kCollections + 1);
            first = collectionsFirstRowFor(height, kCollections, selected, first);
            const std::vector<UiRow> rows = collectionsLayout(1280, height, kCollections, first);
            ASSERT_FALSE(rows.empty()) << height;
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const UiRow& r) { return r.index == selected; }))
                << "row " << selected << " at height " << height;
            EXPECT_GE(rows.front().y, 154.0f);
            // What has to clear the footer is 12 px less than the row's pitch: 74 of 86 px for a
            // collection, 52 of 64 for Back.
            for (const UiRow& r : rows) EXPECT_LE(r.y + (r.index == kCollections ? 52 : 74), height - 80.0f);
        }
        const int last = collectionsMaxFirstRow(height, kCollections);
        EXPECT_EQ(collectionsLayout(1280, height, kCollections, last).back().index, kCollections) << height;
        EXPECT_EQ(collectionsFirstRowFor(height, kCollections, 0, last), 0);
        // A stale scroll position beyond the end is brought back into range and still leaves row 3
        // in view.
        EXPECT_EQ(collectionsFirstRowFor(height, kCollections, 3, 99), std::min(3, last));
    }
    // The footer starts at 640. From row 2, Back would end at 154 + 5 * 86 + 12 + 52 = 648, too
    // low; from row 3 it ends at 562.
    EXPECT_EQ(collectionsMaxFirstRow(720, kCollections), 3);
}

TEST(SongCollectionsLayout, ProgressTexts) {
    EXPECT_EQ(collectionDownloadText(0), "Downloading 0.0 MB");
    // Megabytes are decimal: 3456789 / 1000000 rounds to 3.5, where a divisor of 1024 * 1024 would
    // give 3.3.
    EXPECT_EQ(collectionDownloadText(3456789), "Downloading 3.5 MB");
    EXPECT_EQ(collectionUnpackText(12, 40), "Unpacking 12/40");
    EXPECT_EQ(collectionImportText(37), "Importing 37 charts");
}

struct CollectionsDrawing : ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CollectionsDrawing, StatesAreDrawnInTheirColours) {
    const auto [width, height] = GetParam();
    test::ScreenWindow window(width, height);
    ASSERT_TRUE(window.ok);
    Settings settings;
    const UiPalette p = uiPalette(settings);
    SongCollectionsView view{settings, {}, 1, 0, "Downloading Ace Megapack...", "https://packs.example:8443/packs"};
    for (int i = 0; i < kCollections; ++i) {
        const SongCollection& c = builtInCollections()[static_cast<size_t>(i)];
        view.rows.push_back({c.name, c.description, i == 0, i == 2 ? "Unpacking 1234/5678" : ""});
    }
    // At a height of 1080 both positions are 0, so the branch that looks for Back runs just for
    // the shorter window.
    for (int first : {0, collectionsMaxFirstRow(height, kCollections)}) {
        view.firstRow = first;
        view.selectedRow = first == 0 ? 1 : kCollections;
        std::vector<UiRow> drawn;
        const test::Frame f = test::renderFrame([&] { drawSongCollectionsScreen(view, &drawn); },
                                                "collections-first" + std::to_string(first));
        ASSERT_FALSE(drawn.empty());
        for (const UiRow& r : drawn) EXPECT_LE(r.y + r.height, height - 80.0f);
        // The state text starts 176 px left of the list's right edge, at 64 + 820 - 176 = 708 for
        // a full-width list.
        const float stateX = 64 + collectionsListWidth(width) - 176;
        if (first == 0) {
            EXPECT_TRUE(test::anyNear(f, {stateX, 154 + 24, 100, 20}, p.accentAlt, 4)) << "row 0 downloaded";
            EXPECT_TRUE(test::anyNear(f, {stateX, 154 + 86 + 24, 100, 20}, p.accent, 4)) << "row 1 to download";
        } else {
            EXPECT_EQ(drawn.back().index, kCollections);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CollectionsDrawing,
                         ::testing::Values(std::pair{1920, 1080}, std::pair{1280, 720}));

}  // namespace
}  // namespace kestrove
