/*
 * Tests the main menu and its social dropdown from the inside out: first labels and actions, then
 * row and panel rectangles, then click results, and last the drawn pixels. The layout and hit-test
 * functions work from the window width or size plus the open, line-count and scroll values they
 * are given, so those tests need no window. The drawing test opens one, fills a view and samples
 * the frame at positions taken from the rows the draw call returns and from the same layout
 * functions.
 */
#include "ui/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window_test_support.h"
#include "layout_checks.h"
#include "screen_test_support.h"

namespace kestrove {
namespace {

using test::describe;
using test::inside;
using test::near;

TEST(MainMenu, ItemsLabelsAndActions) {
    const char* labels[] = {"Singleplayer Dance", "Bot Battle", "Multiplayer", "Tutorial",
                            "Song Collections",   "Assets",     "Settings",    "Quit"};
    for (int i = 0; i < kMainMenuItemCount; ++i) {
        EXPECT_EQ(mainMenuItemLabel(i), labels[i]);
        // The action's numeric value equals the row index, so labels and enum values have to be
        // kept in the same order.
        EXPECT_EQ(static_cast<int>(mainMenuItemAction(i)), i);
    }
    // Indices just outside and far outside the list give an empty label and None instead of
    // reading past the end.
    for (const int i : {-1, 8, 100}) {
        EXPECT_EQ(mainMenuItemLabel(i), "");
        EXPECT_EQ(mainMenuItemAction(i), MainMenuAction::None);
    }
    EXPECT_EQ(mainMenuItemAction(7), MainMenuAction::Quit);
}

TEST(MainMenu, RowsAndSetupPanelFitEveryWindow) {
    const std::vector<UiRow> big = mainMenuLayout(1920, 1080);
    ASSERT_EQ(big.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(big[static_cast<size_t>(i)].x, 64);
        // Rows touch each other in the hit layout: 70 px each from y 156, so the last one starts
        // at 156 + 490 = 646.
        EXPECT_FLOAT_EQ(big[static_cast<size_t>(i)].y, 156 + 70 * i);
        EXPECT_FLOAT_EQ(big[static_cast<size_t>(i)].width, 600);
        EXPECT_FLOAT_EQ(big[static_cast<size_t>(i)].height, 70);
    }
    struct Size {
        float width;
        float height;
    };
    for (const Size s : {Size{1920, 1080}, Size{1280, 720}, Size{800, 600}, Size{400, 600}}) {
        const std::string at = std::to_string(int(s.width)) + "x" + std::to_string(int(s.height));
        const MainMenuLayout layout = mainMenuScreenLayout(s.width, s.height);
        const std::vector<UiRow> rows = mainMenuLayout(s.width, s.height);
        // The bottom 72 px are reserved. In a window 600 px high, rows and setup panel have to end
        // by y 528.
        const Rectangle aboveFooter{0, 0, s.width, s.height - 72};
        for (const UiRow& row : rows) {
            EXPECT_GT(row.width, 0) << at;
            // The drawn row (the hit row less its 12-px gap) stays clear of the footer and the status line.
            EXPECT_TRUE(inside({row.x, row.y, row.width, layout.rowHeight}, aboveFooter)) << at << " row " << row.index;
            EXPECT_LE(row.x + row.width, layout.setupPanel.x) << at;
        }
        EXPECT_GE(layout.setupPanel.width, 0) << at;
        EXPECT_GE(layout.rowHeight, 30) << at;
        // A width of 0 means that there is no room for the setup panel, so its position is not
        // checked then.
        if (layout.setupPanel.width > 0) {
            EXPECT_TRUE(inside(layout.setupPanel, aboveFooter)) << at;
        }
    }
    // 800 px wide: the list gives up width so the setup panel keeps a readable 320 px.
    EXPECT_FLOAT_EQ(mainMenuScreenLayout(800, 600).setupPanel.width, 320);
    EXPECT_FLOAT_EQ(mainMenuScreenLayout(1280, 720).listWidth, 600);
}

TEST(SocialPanel, ButtonDropdownAndLineRows) {
    EXPECT_FLOAT_EQ(socialButtonRect(1920).x, 1590);
    // The button normally starts 330 px left of the window's right edge: 1920 gives 1590 and 400
    // gives 70. At 300 that would be -30, so it is held at 44.
    EXPECT_FLOAT_EQ(socialButtonRect(400).x, 70);
    EXPECT_FLOAT_EQ(socialButtonRect(300).x, 44);
    EXPECT_FLOAT_EQ(socialDropdownRect(1920, 0).x, 1532);
    EXPECT_FLOAT_EQ(socialDropdownRect(300, 0).x, 0);  // never left of the window
    EXPECT_FLOAT_EQ(socialDropdownRect(1920, 0).height, 228);
    // Each line adds 25 px to the empty height, up to six lines: 228 + 6 x 25 = 378. Forty lines
    // give the same height, and the rest is reached by scrolling.
    EXPECT_FLOAT_EQ(socialDropdownRect(1920, 6).height, 378);
    EXPECT_FLOAT_EQ(socialDropdownRect(1920, 40).height, 378);

    EXPECT_TRUE(socialDropdownLayout(1920, false, 5, 0).empty());
    struct Case {
        int lines;
        int scroll;
        int firstLine;
        int shown;
    };
    for (const Case c : {Case{3, 0, 0, 3}, Case{3, 5, 0, 3}, Case{10, 7, 4, 6}, Case{10, -2, 0, 6}, Case{0, 0, 0, 0}}) {
        const std::vector<SocialDropdownRow> rows = socialDropdownLayout(1920, true, c.lines, c.scroll);
        // The four fixed entries come first and carry userIndex -1; the lines follow from rows[4]
        // on, numbered by their place in the full list and not on screen.
        ASSERT_EQ(rows.size(), static_cast<size_t>(4 + c.shown));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rows[static_cast<size_t>(i)].kind, i);
            EXPECT_EQ(rows[static_cast<size_t>(i)].userIndex, -1);
        }
        if (c.shown > 0) {
            EXPECT_EQ(rows[4].userIndex, c.firstLine);
            EXPECT_FLOAT_EQ(rows[4].y, 296);
            EXPECT_EQ(rows.back().userIndex, c.firstLine + c.shown - 1);
        }
        // The separate clamp function must agree with the scroll that the layout applied.
        EXPECT_EQ(clampSocialScroll(c.scroll, c.lines), c.firstLine);
    }
}

TEST(SocialPanel, ClicksOnTheButtonEntriesLinesAndElsewhere) {
    const Rectangle button = socialButtonRect(1920);
    const Rectangle box = socialDropdownRect(1920, 8);
    struct Case {
        bool open;
        Vector2 point;
        SocialClick click;
        int line;
    };
    const Case cases[] = {
        {false, {button.x + 10, button.y + 10}, SocialClick::ToggleButton, -1},
        {true, {button.x + 10, button.y + 10}, SocialClick::ToggleButton, -1},
        {true, {box.x + 20, 104 + 5}, SocialClick::Account, -1},
        {true, {box.x + 20, 104 + 38 + 5}, SocialClick::OnlinePlayers, -1},
        {true, {box.x + 20, 104 + 76 + 5}, SocialClick::Friends, -1},
        {true, {box.x + 20, 104 + 114 + 5}, SocialClick::Rankings, -1},
        {true, {box.x + 20, 296 + 25 + 5}, SocialClick::Line, 3},  // scrolled by 2
        {true, {box.x + 20, 296 - 10}, SocialClick::InsidePanel, -1},  // the title strip
        {true, {box.x + 20, box.y + box.height - 5}, SocialClick::InsidePanel, -1},
        {true, {100, 400}, SocialClick::Outside, -1},
        {false, {box.x + 20, 104 + 5}, SocialClick::Outside, -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SocialHit hit = socialPanelHitTest(1920, cases[i].open, 8, 2, cases[i].point);
        EXPECT_EQ(hit.click, cases[i].click) << "case " << i;
        EXPECT_EQ(hit.lineIndex, cases[i].line) << "case " << i;
    }
}

TEST(MainMenuScreen, DrawsTheMenuSetupAndOpenDropdownAtBothSizes) {
    for (const test::WindowSize size : {test::WindowSize{1920, 1080}, test::WindowSize{1280, 720}}) {
        // Declared inside the loop, so each size is drawn in a window of its own.
        const test::ScreenWindow window(size.width, size.height);
        ASSERT_TRUE(window.ok);
        Settings settings;
        Profile profile;
        profile.displayName = "player";
        profile.totalPlays = 42;
        SocialPanelState social;
        social.open = true;
        social.title = "Online Players";
        // Eight lines are more than the six that fit, so the dropdown is drawn at its full height.
        for (int i = 0; i < 8; ++i) social.lines.push_back("player" + std::to_string(i) + "  Skill 12.34  Elo 1010");
        OnlineAccount account;
        account.loggedIn = true;
        account.username = "ana";
        account.level = 7;
        account.rating = 1234;
        account.elo = 1010;
        MainMenuView view{.settings = settings, .account = account, .social = social};
        view.chartCount = 101;
        view.assetPackCount = 7;
        view.profile = &profile;
        view.selectedItem = 1;
        view.statusLine = "Loading online players...";
        std::vector<UiRow> rows;
        // The draw call also hands back the rows it used, and the samples below are placed from
        // them.
        const test::Frame frame = test::renderFrame([&] { drawMainMenuScreen(view, &rows); }, "main_menu");

        const UiPalette p = uiPalette(settings);
        const MainMenuLayout layout = mainMenuScreenLayout(static_cast<float>(size.width), static_cast<float>(size.height));
        ASSERT_EQ(rows.size(), 8u);
        // The selected row has its accent bar; an unselected row is the plain panel colour inside.
        const UiRow& selected = rows[1];
        bool bar = false;
        // The bar's exact column is not pinned: the scan tries the ten columns from 12 to 21 px
        // inside the row, at half the drawn height, and stops at the first match.
        for (int dx = 12; dx < 22 && !bar; ++dx) {
            bar = near(frame.at(static_cast<int>(selected.x) + dx, static_cast<int>(selected.y + layout.rowHeight / 2)),
                       p.accent, 12);
        }
        EXPECT_TRUE(bar);
        // Row 3 is not selected, and the point close to its top right corner avoids the label, so
        // only the panel fill is measured.
        const Color plain = frame.at(static_cast<int>(rows[3].x + rows[3].width - 20), static_cast<int>(rows[3].y + 6));
        EXPECT_TRUE(near(plain, p.panel, 3)) << describe(plain);
        // The dropdown covers the setup panel where they meet.
        const Rectangle box = socialDropdownRect(static_cast<float>(size.width), 8);
        const Color under = frame.at(static_cast<int>(box.x + box.width - 8), static_cast<int>(box.y + 170));
        EXPECT_TRUE(near(under, p.panel, 3)) << describe(under);
    }
}

}  // namespace
}  // namespace kestrove
