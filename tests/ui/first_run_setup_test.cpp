/*
 * Checks the first-run setup screen in two ways: its texts and layouts as plain values, and the
 * drawn screen at chosen pixels. firstRunPanelLayout turns a window size and a folder count into
 * the panel, the info box and their wrapped lines, and most tests here check that these parts stay
 * clear of each other. The drawing test asks for the same layout to work out where the progress
 * bar must appear, so it follows the box when the layout moves.
 */
#include "ui/first_run_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_test_support.h"
#include "ui/layout_checks.h"

namespace kestrove {
namespace {

TEST(FirstRunSetup, RowTextsFollowTheDetectionSwitch) {
    Settings settings;
    settings.autoScanLibraries = true;
    const std::vector<std::string> on = {"Scan Etterna / osu! Libraries", "Detect Known Paths: On", "Continue",
                                         "Open Settings"};
    // The expected list is indexed without a bounds check, so it must hold one text for every row
    // the count covers.
    for (int row = 0; row < kFirstRunRowCount; ++row) EXPECT_EQ(firstRunSetupRowText(row, settings), on[row]);
    settings.autoScanLibraries = false;
    EXPECT_EQ(firstRunSetupRowText(1, settings), "Detect Known Paths: Off");
    // -1 and 4 are the nearest indexes outside the four rows; both give an empty text.
    EXPECT_EQ(firstRunSetupRowText(-1, settings), "");
    EXPECT_EQ(firstRunSetupRowText(4, settings), "");
}

TEST(FirstRunSetup, ClickRowsCoverTheGapsAndNeverGetANegativeWidth) {
    struct Case {
        int width;
        float rowWidth;
    };
    // A row leaves 64 px free on each side and stops growing at 560: 600 - 128 = 472, while 100 -
    // 128 would be -28 and becomes 0.
    const Case cases[] = {{1920, 560}, {1280, 560}, {600, 472}, {100, 0}};
    for (const Case& c : cases) {
        const std::vector<UiRow> rows = firstRunSetupLayout(c.width);
        ASSERT_EQ(rows.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[i].x, 64);
            EXPECT_EQ(rows[i].y, 154 + 66 * i);
            EXPECT_EQ(rows[i].width, c.rowWidth) << c.width;
            EXPECT_EQ(rows[i].height, 66);
            EXPECT_EQ(rows[i].index, i);
        }
    }
    // A point in the 12-px gap under the drawn first row still picks it.
    const std::vector<UiRow> rows = firstRunSetupLayout(1920);
    // The point's y is 214, past the end of the drawn row at 154 + 54 = 208 and before the second
    // row at 220.
    const UiRow* hit = hitRow(rows, {100, 154 + 60});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->index, 0);
}

TEST(FirstRunSetup, PanelListsFolderLinesThatStayAboveTheInfoBox) {
    struct Case {
        int width;
        int height;
        size_t folders;
        bool visible;
        int lines;
        bool overflow;
    };
    const Case cases[] = {
        {1920, 1080, 12, true, 8, true},   // eight, then "+4 more"
        {1920, 1080, 8, true, 8, false},
        {1920, 1080, 0, true, 0, false},
        {1280, 720, 12, true, 5, true},    // the box sits higher, its notes wrapped: five, then "+7 more"
        {1280, 720, 9, true, 5, true},
        {1280, 720, 6, true, 6, false},    // six fit when no "+N more" line is needed
        {1280, 720, 3, true, 3, false},
        {900, 720, 3, false, 0, false},    // too narrow for the panel
        {1920, 400, 3, false, 0, false},   // too short
        {300, 200, 3, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.folders));
        const FirstRunPanelLayout layout = firstRunPanelLayout(c.width, c.height, c.folders);
        EXPECT_EQ(layout.visible, c.visible);
        EXPECT_EQ(layout.folderLines, c.lines);
        EXPECT_EQ(layout.overflowLine, c.overflow);
        // Sizes are checked for hidden panels too, before the loop skips the rest, so a tiny
        // window such as 300x200 must not give a negative one.
        EXPECT_GE(layout.panel.width, 0);
        EXPECT_GE(layout.panel.height, 0);
        EXPECT_GE(layout.infoBox.width, 0);
        if (!c.visible) continue;
        // The panel ends 64 px from the window's right edge and above the footer.
        EXPECT_FLOAT_EQ(layout.panel.x + layout.panel.width, static_cast<float>(c.width - 64));
        EXPECT_LE(layout.panel.y + layout.panel.height, static_cast<float>(c.height - 72));
        const int used = layout.folderLines + (layout.overflowLine ? 1 : 0);
        // Folder lines start at y 252, stand 30 px apart and are 16 px high, and 8 px must stay
        // free above the box. Twelve folders at 1280x720 use six lines with the overflow line,
        // ending at 252 + 150 + 16 = 418, so the box may not start above 426.
        EXPECT_LE(252 + 30 * (used - 1) + 16, layout.infoBox.y - 8);
    }
    const FirstRunPanelLayout full = firstRunPanelLayout(1920, 1080, 12);
    // 662 + 1194 = 1856 leaves the 64 px margin at the right, and the box is 24 px narrower than
    // the panel on each side.
    EXPECT_EQ(full.panel.x, 662);
    EXPECT_EQ(full.panel.width, 1194);
    EXPECT_EQ(full.panel.height, 500);
    EXPECT_EQ(full.infoBox.y, 550);
    EXPECT_EQ(full.infoBox.width, 1146);
}

// The info box's notes wrap at a readable 16 px instead of shrinking: every
// line fits the box, the box grows to hold them and stays inside the panel.
TEST(FirstRunSetup, InfoNotesWrapAtReadableSizeInsideTheirBox) {
    for (const auto& [W, H] : {std::pair{1920, 1080}, {1280, 720}, {1152, 648}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        const FirstRunPanelLayout layout = firstRunPanelLayout(W, H, 3);
        ASSERT_TRUE(layout.visible);
        ASSERT_GE(layout.infoLines.size(), 2u);
        // At least one line must lie on each side of the split.
        EXPECT_GE(layout.infoDimFrom, 1);
        EXPECT_LT(layout.infoDimFrom, static_cast<int>(layout.infoLines.size()));
        std::string joined;
        for (const std::string& line : layout.infoLines) {
            EXPECT_LE(MeasureText(line.c_str(), 16), layout.infoBox.width - 32) << line;
            // Joining the lines with spaces lets a phrase be found even when the wrap falls inside
            // it. The two phrases looked up below must both survive the wrapping.
            joined += line + " ";
        }
        // Nothing is cut at these sizes.
        EXPECT_NE(joined.find("transferred .kvc charts."), std::string::npos) << joined;
        EXPECT_NE(joined.find("folders under assets."), std::string::npos) << joined;
        // Text starts 14 px into the box with 24 px between lines. Two lines end at 14 + 24 + 16 =
        // 54, which with the 8 px kept free fits the box's 70; a third line would end at 78 and
        // needs a taller box.
        const float textBottom = layout.infoBox.y + 14 + 24 * (layout.infoLines.size() - 1) + 16;
        EXPECT_LE(textBottom, layout.infoBox.y + layout.infoBox.height - 8);
        EXPECT_TRUE(test::inside(layout.infoBox, layout.panel));
    }
    // One line each on a wide panel: the box keeps its 70 px.
    EXPECT_EQ(firstRunPanelLayout(1920, 1080, 3).infoLines.size(), 2u);
    EXPECT_EQ(firstRunPanelLayout(1920, 1080, 3).infoBox.height, 70);
}

// Without folders the two notes wrap to the panel and stop above the info
// box; the window a 1280x720 display opens shows both whole.
TEST(FirstRunSetup, NoFolderNotesStopAboveTheInfoBox) {
    for (const auto& [W, H] : {std::pair{1920, 1080}, {1280, 720}, {1152, 648}, {1037, 583}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        const FirstRunPanelLayout layout = firstRunPanelLayout(W, H, 0);
        ASSERT_TRUE(layout.visible);
        ASSERT_FALSE(layout.emptyLines.empty());
        const int last = static_cast<int>(layout.emptyLines.size()) - 1;
        // The notes are 17 px high, so the last line's bottom edge must stay at least 8 px above
        // the box.
        EXPECT_LE(firstRunEmptyLineY(layout, last) + 17, layout.infoBox.y - 8);
        for (const std::string& line : layout.emptyLines) {
            EXPECT_LE(MeasureText(line.c_str(), 17), layout.panel.width - 48) << line;
        }
        if (W >= 1152) {
            std::string joined;
            for (const std::string& line : layout.emptyLines) joined += line + " ";
            EXPECT_NE(joined.find("were found."), std::string::npos) << joined;
            EXPECT_NE(joined.find("after setup."), std::string::npos) << joined;
            EXPECT_GE(layout.emptyDimFrom, 1);
            // The line at the split must start more than 22 px below the one before it, which sets
            // the second note apart from the first.
            EXPECT_GT(firstRunEmptyLineY(layout, layout.emptyDimFrom),
                      firstRunEmptyLineY(layout, layout.emptyDimFrom - 1) + 22);
        } else {
            // Too low for every line: the last kept line says the sentence goes on.
            const std::string& cut = layout.emptyLines.back();
            EXPECT_EQ(cut.substr(cut.size() - 3), "...") << cut;
        }
    }
}

TEST(FirstRunSetup, ScanProgressTexts) {
    struct Case {
        LibraryScanProgress progress;
        const char* folders;
        const char* charts;
    };
    // The folder shown is the one in progress, so 2 done reads as folder 3. With all 5 done the
    // number stays at 5 instead of running on to 6. A count of one takes the singular "chart".
    const Case cases[] = {
        {{true, 0, 5, 0}, "Scanning folder 1 of 5...", "0 charts found so far"},
        {{true, 2, 5, 1}, "Scanning folder 3 of 5...", "1 chart found so far"},
        {{true, 5, 5, 12034}, "Scanning folder 5 of 5...", "12034 charts found so far"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanProgressFolderText(c.progress), c.folders);
        EXPECT_EQ(scanProgressChartText(c.progress), c.charts);
    }
}

// The window is opened once and shared by the suite, so a test added here has to end each frame it
// begins before another one draws.
struct FirstRunDrawing : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(test::openTestWindow(1280, 720)); }
    static void TearDownTestSuite() { CloseWindow(); }
};

TEST_F(FirstRunDrawing, ProgressBarFillsWithTheFoldersDoneOnlyWhileScanning) {
    Settings settings;
    const UiPalette p = uiPalette(settings);
    const std::vector<std::filesystem::path> folders = {"/songs/a", "/songs/b"};
    const FirstRunPanelLayout layout = firstRunPanelLayout(1280, 720, folders.size());
    const int barY = static_cast<int>(layout.infoBox.y + layout.infoBox.height - 10);
    // The bar's track is inset 16 px at each side of the box, and the probes sit at 0.2 and 0.8 of
    // it. One folder of two fills it to 0.5, which lights only the first probe; two of two light
    // both.
    const int early = static_cast<int>(layout.infoBox.x + 16 + 0.2f * (layout.infoBox.width - 32));
    const int late = static_cast<int>(layout.infoBox.x + 16 + 0.8f * (layout.infoBox.width - 32));
    struct Case {
        LibraryScanProgress scan;
        bool earlyLit;
        bool lateLit;
    };
    // The last case keeps the full counts but is not scanning, so a bar drawn from the counts
    // alone would fail it.
    const Case cases[] = {{{true, 1, 2, 40}, true, false}, {{true, 2, 2, 80}, true, true}, {{false, 2, 2, 80}, false, false}};
    std::vector<UiRow> rows;
    for (const Case& c : cases) {
        BeginDrawing();
        drawFirstRunSetupScreen(settings, folders, 0, "Scanning 2 libraries...", c.scan, &rows);
        // The pixels are read before EndDrawing, because the drawn frame need not still be
        // readable once it has been presented.
        const test::Frame f = test::readFrame();
        EndDrawing();
        EXPECT_EQ(test::near(f.at(early, barY), p.accent, 8), c.earlyLit) << test::describe(f.at(early, barY));
        EXPECT_EQ(test::near(f.at(late, barY), p.accent, 8), c.lateLit) << test::describe(f.at(late, barY));
    }
    // The same vector went through three frames and still has four rows, so each draw must replace
    // its contents rather than add to them.
    ASSERT_EQ(rows.size(), 4u);
    // The rows handed back by the drawing have the drawn height of 54, without the 12 px gap that
    // firstRunSetupLayout includes in its 66.
    EXPECT_EQ(rows[3].height, 54);
}

}  // namespace
}  // namespace kestrove
