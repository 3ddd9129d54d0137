/*
 * Checks the online hub overlay on three levels: the rectangles computed for a window size, the
 * text and row lists chosen for a tab, and the pixels that drawing leaves in a frame. The plain
 * layout and text tests need no window. The drawing tests open one, paint a known background, draw
 * the hub over it and take their sample points from the same layout function, so a layout error
 * shows up first in the plain tests. Expected colours are built by blending the layers in drawing
 * order.
 */
#include "ui/hub_overlay.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/layout_checks.h"
#include "ui/screen_test_support.h"
#include "ui/world_map.h"

namespace kestrove {
namespace {

using test::Frame;

using test::inside;

// Numbers start at 1, so the last of 40 rows reads "row 40" although its index is 39.
std::vector<std::string> numberedRows(int count) {
    std::vector<std::string> rows;
    for (int i = 1; i <= count; ++i) rows.push_back("row " + std::to_string(i));
    return rows;
}

// Pins absolute numbers for the panel, then derives the tabs from it. Tabs start 22 px inside the
// panel and share its width less 44: at 1280 that is (998.4 - 44) / 6 = 159.0667 px a tab.
TEST(HubOverlayLayout, PanelTabsAndVisibleRowsFollowTheWindow) {
    // The expected tabPitch runs from one tab's left edge to the next one's, so it includes the
    // gap between them.
    struct Case {
        int width;
        int height;
        Rectangle panel;
        float tabPitch;
        int visibleRows;
    };
    // The panel takes 0.78 of the width and 0.76 of the height, with limits. At 720 high, 0.76
    // gives 547.2, so the floor of 600 applies; at 600 high, only 600 - 64 = 536 fits. At 800
    // wide, 0.78 would give 624, but the panel takes 800 - 42 = 758.
    const Case cases[] = {
        {1920, 1080, {211.2f, 32, 1497.6f, 820.8f}, 242.2667f, 21},
        {1280, 720, {140.8f, 32, 998.4f, 600}, 159.0667f, 13},
        {1280, 664, {140.8f, 32, 998.4f, 600}, 159.0667f, 13},  // the panel stays 600 high from 664 ...
        {1280, 789, {140.8f, 32, 998.4f, 600}, 159.0667f, 13},  // ... to 789
        {800, 600, {21, 32, 758, 536}, 119, 10},
        {200, 150, {21, 32, 158, 86}, 19, 0},
        {30, 40, {15, 32, 0, 0}, 0, 0},  // smaller than the margins: empty, never negative
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
        const HubOverlayLayout l = hubOverlayLayout(c.width, c.height);
        EXPECT_NEAR(l.panel.x, c.panel.x, 1e-3) << at;
        EXPECT_NEAR(l.panel.y, c.panel.y, 1e-3) << at;
        EXPECT_NEAR(l.panel.width, c.panel.width, 1e-3) << at;
        EXPECT_NEAR(l.panel.height, c.panel.height, 1e-3) << at;
        EXPECT_EQ(l.visibleRows, c.visibleRows) << at;
        // Stops the test here on a wrong count, because the loop below indexes six tabs.
        ASSERT_EQ(l.tabs.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const UiRow& t = l.tabs[static_cast<size_t>(i)];
            EXPECT_EQ(t.index, i);
            EXPECT_NEAR(t.x, c.panel.x + 22 + i * c.tabPitch, 1e-3) << at << " tab " << i;
            EXPECT_FLOAT_EQ(t.y, 118) << at;
            // The pitch leaves 6 px between tabs. The clamp matters for the 30x40 window, where a
            // pitch of 0 would otherwise ask for a width of -6.
            EXPECT_NEAR(t.width, std::max(c.tabPitch - 6, 0.0f), 1e-3) << at;
            EXPECT_FLOAT_EQ(t.height, 34) << at;
        }
        // Subtracting fixed margins from a tiny window can go below zero, so the boxes that the
        // table does not list are checked for that too.
        for (const Rectangle r : {l.panel, l.closeBox, l.content, l.hint, l.bottomLine}) {
            EXPECT_GE(r.width, 0) << at;
            EXPECT_GE(r.height, 0) << at;
        }
        // The tabs can also be had from a function of their own; it has to agree with the full
        // layout, or the two would place the same tab differently.
        EXPECT_EQ(onlineHubTabLayout(c.width, c.height)[3].x, l.tabs[3].x);
    }
    // At 1280x720 the panel ends at y 632, so the bottom line runs from 580 to 614 and leaves 18
    // px under it.
    const HubOverlayLayout l = hubOverlayLayout(1280, 720);
    EXPECT_FLOAT_EQ(l.closeBox.x, 140.8f + 998.4f - 76);
    EXPECT_FLOAT_EQ(l.closeBox.y, 46);
    EXPECT_FLOAT_EQ(l.bottomLine.y, 32 + 600 - 52);
    EXPECT_FLOAT_EQ(l.bottomLine.height, 34);
    EXPECT_FLOAT_EQ(l.content.y, 166);
}

// Checks the vertical order inside the panel from top to bottom: last row band, content box, hint,
// bottom line. The comparisons are strict from the content box down, so these boxes may not even
// touch.
TEST(HubOverlayLayout, HintSitsBetweenTheLastRowAndTheChatLine) {
    // The first entry names its type because the list's element type is deduced from it; the bare
    // braces after it then convert.
    for (const test::WindowSize s : {test::WindowSize{1920, 1080}, {1280, 720}, {800, 600}, {1366, 768}, {900, 700},
                                     {1280, 840}, {640, 480}}) {
        const std::string at = std::to_string(s.width) + "x" + std::to_string(s.height);
        const HubOverlayLayout l = hubOverlayLayout(s.width, s.height);
        ASSERT_TRUE(l.showHint) << at;
        // The band formula below counts from the last row, so with no visible rows it would
        // describe a row above the first.
        ASSERT_GE(l.visibleRows, 1) << at;
        // The last drawn row's band: 4 px above its text, 23 high.
        const float lastBandBottom = l.content.y + 16 + kHubRowPitch * (l.visibleRows - 1) - 4 + 23;
        EXPECT_LE(lastBandBottom, l.content.y + l.content.height) << at;
        EXPECT_LT(l.content.y + l.content.height, l.hint.y) << at;
        EXPECT_LT(l.hint.y + l.hint.height, l.bottomLine.y) << at;
        EXPECT_TRUE(inside(l.bottomLine, l.panel)) << at;
        EXPECT_TRUE(inside(l.hint, l.panel)) << at;
    }
    EXPECT_FALSE(hubOverlayLayout(200, 150).showHint);
}

// The first row is the scroll value held between 0 and rows - visible, and is 0 when the whole
// list fits. With 40 rows and 13 visible the limit is 27. With nothing visible it is 40, one past
// the last index, so a caller must not read that row without checking the visible count.
TEST(HubOverlayLayout, FirstVisibleRowClampsTheScroll) {
    struct Case {
        int rows;
        int visible;
        int scroll;
        int first;
    };
    const Case cases[] = {
        {5, 13, 0, 0}, {5, 13, 100, 0}, {40, 13, 100, 27},  // rows 28 to 40
        {40, 13, 3, 3}, {40, 13, -4, 0}, {0, 13, 7, 0},    {40, 0, 100, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hubFirstVisibleRow(c.rows, c.visible, c.scroll), c.first) << c.rows << "/" << c.scroll;
    }
}

// Tab numbers outside 0 to 5 must give usable results: the name falls back to "Online" and the
// rows to the user list. The World Map tab also returns the user list.
TEST(HubOverlayText, TabNamesRowsAndProfileLine) {
    const char* names[] = {"Players", "World Map", "Chat", "Friends", "Achievements", "Leaderboard"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(hubTabName(i), names[i]);
    EXPECT_EQ(hubTabName(-1), "Online");
    EXPECT_EQ(hubTabName(6), "Online");

    // Each list holds a single distinct letter, so the first row tells which list was picked and
    // front() never meets an empty vector.
    OnlineHubState hub;
    hub.users = {"u"};
    hub.chat = {"c"};
    hub.friends = {"f"};
    hub.achievements = {"a"};
    hub.leaderboard = {"l"};
    const std::pair<int32_t, std::string> rows[] = {{0, "u"}, {1, "u"}, {2, "c"}, {3, "f"},
                                                    {4, "a"}, {5, "l"}, {9, "u"}, {-3, "u"}};
    for (const auto& [tab, first] : rows) {
        hub.tab = tab;
        EXPECT_EQ(hubTabRows(hub).front(), first) << tab;
    }

    // The rating is held in hundredths, so 1575 reads 15.75. A negative one reads 0.00 rather than
    // -0.20. Until loggedIn is set, the login request replaces the whole line.
    OnlineAccount account;
    EXPECT_EQ(hubProfileLine(account), "Login required for friends and chat");
    account.loggedIn = true;
    account.username = "ana";
    account.rating = 1575;
    account.level = 12;
    account.elo = 1044;
    EXPECT_EQ(hubProfileLine(account), "ana  Lv 12  Skill 15.75  Elo 1044");
    account.rating = -20;
    EXPECT_EQ(hubProfileLine(account), "ana  Lv 12  Skill 0.00  Elo 1044");
}

OnlineAccount signedIn() {
    OnlineAccount account;
    account.loggedIn = true;
    account.username = "ana";
    return account;
}

// The parameter is the window size; every TEST_P on this fixture runs once for each size in the
// list at the end.
class HubOverlayDrawing : public ::testing::TestWithParam<test::WindowSize> {};

// Opaque, so blending over it has one definite result, and not black, so the dim layer visibly
// changes it.
constexpr Color kUnder{40, 90, 60, 255};

// Clears to kUnder before drawing the hub, so a pixel that the hub leaves alone keeps exactly that
// colour. An empty shot is the default; a name is passed on to renderFrame.
Frame drawOver(const Settings& s, const OnlineAccount& account, const OnlineHubState& hub, const std::string& shot = "") {
    return test::renderFrame(
        [&] {
            ClearBackground(kUnder);
            drawOnlineHub(s, account, hub);
        },
        shot);
}

// Uses a scroll far past the end, so the drawing has to clamp it as hubFirstVisibleRow does and
// still fill the visible rows.
TEST_P(HubOverlayDrawing, DimLayerPanelTabsAndRowBands) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    s.theme = 1;
    const UiPalette p = uiPalette(s);
    OnlineAccount account;
    OnlineHubState hub;
    hub.tab = static_cast<int32_t>(HubTab::Players);
    hub.users = numberedRows(40);
    hub.scroll = 100;

    // The hub has not been opened yet. The tolerance of 0 means that not one pixel may change, not
    // even by a faint dim layer.
    const Frame closed = drawOver(s, account, hub);
    EXPECT_TRUE(test::allNear(closed, {0, 0, float(W), float(H)}, kUnder, 0)) << "closed draws nothing";

    hub.open = true;
    const Frame frame = drawOver(s, account, hub, "hub-players");
    const HubOverlayLayout l = hubOverlayLayout(W, H);
    // Each expected colour is the base of the next: background, dim layer, panel, content box, row
    // band. Blending is not commutative, so a changed drawing order or alpha breaks these values.
    const Color dim = test::over(kUnder, BLACK, 91);
    EXPECT_TRUE(test::near(frame.at(3, H - 3), dim, 2)) << test::describe(frame.at(3, H - 3));
    const Color panel = test::over(dim, p.panel, 249);
    // This point lies left of the tabs' 22 px inset and above their top edge, so it shows bare
    // panel.
    EXPECT_TRUE(test::near(frame.at(int(l.panel.x + 8), int(l.panel.y + 70)), panel, 3));

    // The current tab has the accent outline along its top edge; the others do not.
    auto topEdge = [](const UiRow& t) { return Rectangle{t.x + t.width / 2 - 3, t.y - 1, 6, 3}; };
    EXPECT_TRUE(test::anyNear(frame, topEdge(l.tabs[0]), p.accent, 14));
    // The tolerance is wider than in the check above on purpose of strictness: a colour merely
    // close to the accent also fails here.
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(test::anyNear(frame, topEdge(l.tabs[size_t(i)]), p.accent, 40)) << i;

    // Alternating bands, left of the row text, one per visible row and none below.
    const Color box = test::over(panel, p.panelRaised, 127);
    // The stripe follows the position on screen, not the list index. The first visible rows here
    // have index 19 at 1920x1080 and 27 at 1280x720, both odd, yet the top band takes the even
    // colour.
    const Color even = test::over(box, p.panel, 71);
    const Color odd = test::over(box, p.panel, 30);
    const int bandX = int(l.content.x + 13);
    for (int k = 0; k < l.visibleRows; ++k) {
        // A band reaches from 4 px above the row's text top to 19 px below it, so 8 px below is
        // near its middle and clear of the gap between bands.
        const int y = int(l.content.y + 16 + 27 * k + 8);
        EXPECT_TRUE(test::near(frame.at(bandX, y), k % 2 == 0 ? even : odd, 3))
            << "band " << k << " " << test::describe(frame.at(bandX, y));
    }
    const int below = int(l.content.y + 16 + 27 * l.visibleRows + 8);
    // The place after the last row is sampled only if it lies at least 3 px inside the content
    // box; otherwise the pixel would belong to the border or the panel.
    if (below < l.content.y + l.content.height - 3) {
        EXPECT_TRUE(test::near(frame.at(bandX, below), box, 3)) << test::describe(frame.at(bandX, below));
    }
    // Scrolled past the end: the last row is the list's last ("row 40" is drawn, so its band holds text).
    const int lastTextY = int(l.content.y + 16 + 27 * (l.visibleRows - 1));
    EXPECT_TRUE(test::anyNear(frame, {l.content.x + 18, float(lastTextY), 60, 14}, p.textDim, 50));
    // The status line sits on the bottom line outside the Chat tab.
    EXPECT_TRUE(test::anyNear(frame, {l.panel.x + 24, l.panel.y + l.panel.height - 44, 120, 15}, p.textDim, 50));
}

// Samples one point on land and one at sea through the same projection as the map, so a shifted or
// flipped outline puts a wrong colour under at least one of them.
TEST_P(HubOverlayDrawing, WorldMapShowsCentralAustraliaInTheLandColour) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    const UiPalette p = uiPalette(s);
    const OnlineAccount account = signedIn();
    OnlineHubState hub;
    hub.open = true;
    hub.tab = static_cast<int32_t>(HubTab::WorldMap);
    // The country codes vary in case and include "XX", which ISO 3166 does not assign to a
    // country; the map has to draw with such entries in the list.
    const std::pair<const char*, const char*> people[] = {{"ana", "DE"}, {"bo", "us"}, {"cy", "JP"},
                                                          {"dee", "BR"}, {"eli", "XX"}};
    for (const auto& [name, country] : people) {
        OnlinePlayer player;
        player.name = name;
        player.country = country;
        hub.players.push_back(player);
    }
    const Frame frame = drawOver(s, account, hub, "hub-world-map");
    const HubOverlayLayout l = hubOverlayLayout(W, H);
    // The map box and the land are both translucent, so the land colour must be blended over the
    // map box, not over the panel.
    const Color panel = test::over(test::over(kUnder, BLACK, 91), p.panel, 249);
    const Color mapBox = test::over(panel, p.panelRaised, 137);
    const Color land = test::over(mapBox, worldMapLandColor(p), 137);
    // Points are given as longitude, then latitude, in degrees: 133 east, 24 south. Swapped, 133
    // would be no valid latitude.
    const Vector2 alice = projectWorldMapPoint(l.content, {133, -24});
    EXPECT_TRUE(test::near(frame.at(int(alice.x), int(alice.y)), land, 4)) << test::describe(frame.at(int(alice.x), int(alice.y)));
    const Vector2 ocean = projectWorldMapPoint(l.content, {-150, -20});
    EXPECT_TRUE(test::near(frame.at(int(ocean.x), int(ocean.y)), mapBox, 4)) << test::describe(frame.at(int(ocean.x), int(ocean.y)));
}

// Compares two frames that differ only in focus and typed text, so any difference between them
// comes from the chat line's state.
TEST_P(HubOverlayDrawing, ChatLineFocusAndTheHintBox) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    s.theme = 1;
    const UiPalette p = uiPalette(s);
    const OnlineAccount account = signedIn();
    OnlineHubState hub;
    hub.open = true;
    hub.tab = static_cast<int32_t>(HubTab::Chat);
    hub.chat = numberedRows(30);
    const Frame idle = drawOver(s, account, hub);
    hub.chatFocused = true;
    // The wide letters make the line overflow at both window sizes, and the distinct ending shows
    // which part was kept.
    hub.chatInput = std::string(160, 'W') + "the end of the line";
    const Frame focused = drawOver(s, account, hub, "hub-chat-focused");
    const HubOverlayLayout l = hubOverlayLayout(W, H);
    // A strip 6 px wide and 3 px high across the upper edge of the chat line, at half its width;
    // it catches the outline even if rounding moves it by a pixel.
    const Rectangle bottomEdge{l.bottomLine.x + l.bottomLine.width / 2, l.bottomLine.y - 1, 6, 3};
    EXPECT_TRUE(test::anyNear(focused, bottomEdge, p.accentAlt, 14));
    EXPECT_FALSE(test::anyNear(idle, bottomEdge, p.accentAlt, 40));
    // The placeholder shows dim text; the typed line ends inside the box on the right.
    EXPECT_TRUE(test::anyNear(idle, {l.panel.x + 34, l.panel.y + l.panel.height - 43, 100, 15}, p.textDim, 50));
    // The hint's speaker name in accentAlt, and the rows end above the hint.
    EXPECT_TRUE(test::anyNear(idle, {l.hint.x + 12, l.hint.y + 8, 36, 15}, p.accentAlt, 50));
    // Focus and typing must leave the message rows untouched, pixel for pixel.
    EXPECT_TRUE(test::sameRegion(idle, focused, {l.content.x, l.content.y, l.content.width, l.content.height}));

    // A line wider than the box shows its end, where the typing happens.
    const float width = l.panel.width - 66;
    // Needs the open window: raylib's MeasureText relies on the default font, which is loaded
    // along with the window.
    const std::string shown = hubChatLineText(hub.chatInput, width);
    EXPECT_EQ(shown.substr(0, 3), "...");
    // The ending is 19 characters long. Cutting must take from the front, or the newest letters
    // would vanish while typing.
    EXPECT_EQ(shown.substr(shown.size() - 19), "the end of the line");
    EXPECT_LE(MeasureText(shown.c_str(), 15), width);
    EXPECT_EQ(hubChatLineText("short", width), "short");
    // A panel narrower than 66 px gives a negative width, which must yield an empty text instead
    // of a lone "...".
    EXPECT_EQ(hubChatLineText("short", -5), "");
}

// Draws all six tabs with overlong input and status text in windows too small for them. Completing
// each frame at the right size is the main check; the layout flags show what is left out at
// 200x150 and back at 400x320.
TEST(HubOverlaySmallWindows, DrawWithoutFaultAndHideWhatCannotFit) {
    EXPECT_FALSE(hubOverlayLayout(200, 150).showTabs);
    EXPECT_FALSE(hubOverlayLayout(200, 150).showBottomLine);
    EXPECT_TRUE(hubOverlayLayout(400, 320).showTabs);
    EXPECT_TRUE(hubOverlayLayout(400, 320).showBottomLine);
    for (const test::WindowSize s : {test::WindowSize{200, 150}, {120, 90}, {40, 30}}) {
        test::ScreenWindow window(s.width, s.height);
        ASSERT_TRUE(window.ok);
        Settings settings;
        OnlineAccount account;
        OnlineHubState hub;
        hub.open = true;
        hub.chatFocused = true;
        hub.chatInput = std::string(180, 'w');
        hub.statusText = std::string(300, 's');
        for (int tab = 0; tab < 6; ++tab) {
            hub.tab = tab;
            // One picture is enough here, so only the first tab of the largest of these windows
            // gets a name.
            const Frame f = drawOver(settings, account, hub, tab == 0 && s.width == 200 ? "hub-tiny" : "");
            EXPECT_EQ(f.width, s.width);
        }
    }
}

// The two sizes cover both height rules of the panel: 0.76 of the window at 1080, and the floor of
// 600 at 720.
INSTANTIATE_TEST_SUITE_P(Sizes, HubOverlayDrawing, ::testing::Values(test::WindowSize{1920, 1080},
                                                                     test::WindowSize{1280, 720}),
                         test::sizeName);

}  // namespace
}  // namespace kestrove
