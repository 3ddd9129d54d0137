// The online hub overlay over the real shell: F9, the overlay's own rules for
// clicks, keys, wheel and the chat line, and the screen below left alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/hub_overlay_input.h"
#include "app_harness.h"
#include "ui/hub_overlay.h"

// Weak, so that this definition can be linked together with the same one in another test source.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

// The same size goes into the layout and into the step, so the rectangles clicked here are the
// ones the step tests against.
constexpr int kW = 1280;
constexpr int kH = 720;

OnlineHubState openHub(HubTab tab) {
    OnlineHubState hub;
    hub.open = true;
    hub.tab = static_cast<int32_t>(tab);
    return hub;
}

Vector2 centre(Rectangle r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

HubOverlayInput clickAt(Vector2 p) {
    HubOverlayInput in;
    in.clicked = true;
    in.pointer = p;
    return in;
}

// The step tests call stepHubOverlay directly, without a window. Its last two arguments say
// whether the player is logged in and whether a chat send is still under way.
TEST(HubOverlayStep, ArrowKeysWrapAroundTheSixTabs) {
    struct Case {
        HubTab from;
        bool right;
        HubTab to;
    };
    const Case cases[] = {
        {HubTab::Leaderboard, true, HubTab::Players}, {HubTab::Players, false, HubTab::Leaderboard},
        {HubTab::WorldMap, true, HubTab::Chat},        {HubTab::Chat, false, HubTab::WorldMap},
        {HubTab::Friends, false, HubTab::Chat},
    };
    for (const Case& c : cases) {
        OnlineHubState hub = openHub(c.from);
        // Scroll and focus start away from their resting values, so that the reset on a tab change
        // can be seen.
        hub.scroll = 9;
        hub.chatFocused = true;  // arrows switch tabs even from the chat line
        HubOverlayInput in;
        (c.right ? in.right : in.left) = true;
        const HubOverlayEffects fx = stepHubOverlay(hub, in, kW, kH, true, false);
        EXPECT_EQ(hub.tab, static_cast<int32_t>(c.to));
        EXPECT_EQ(hub.scroll, 0);
        EXPECT_FALSE(hub.chatFocused);
        EXPECT_TRUE(fx.refresh);
        // The chat is fetched only when the new tab is Chat, as in the step right from WorldMap
        // and the step left from Friends.
        EXPECT_EQ(fx.refreshWithChat, c.to == HubTab::Chat);
        EXPECT_TRUE(fx.menuSound);
    }
}

TEST(HubOverlayStep, ClicksOnCloseBoxTabsAndTheChatLine) {
    const HubOverlayLayout l = hubOverlayLayout(kW, kH);
    {
        OnlineHubState hub = openHub(HubTab::Players);
        EXPECT_TRUE(stepHubOverlay(hub, clickAt(centre(l.closeBox)), kW, kH, true, false).close);
    }
    // The loop also clicks Friends while it is the open tab: that still resets the scroll and asks
    // for a refresh.
    for (int i = 0; i < 6; ++i) {
        OnlineHubState hub = openHub(HubTab::Friends);
        hub.scroll = 4;
        const HubOverlayEffects fx = stepHubOverlay(hub, clickAt(centre(rowRect(l.tabs[size_t(i)]))), kW, kH, true, false);
        EXPECT_EQ(hub.tab, i);
        EXPECT_EQ(hub.scroll, 0);
        EXPECT_TRUE(fx.refresh);
        EXPECT_EQ(fx.refreshWithChat, i == static_cast<int>(HubTab::Chat));
    }
    // Chat tab, logged in: into the line focuses it, anywhere else clears the focus.
    OnlineHubState hub = openHub(HubTab::Chat);
    EXPECT_TRUE(stepHubOverlay(hub, clickAt(centre(l.bottomLine)), kW, kH, true, false).menuSound);
    EXPECT_TRUE(hub.chatFocused);
    stepHubOverlay(hub, clickAt(centre(l.content)), kW, kH, true, false);
    EXPECT_FALSE(hub.chatFocused);
    // Logged out, or on another tab, a click into the line gives no focus.
    stepHubOverlay(hub, clickAt(centre(l.bottomLine)), kW, kH, false, false);
    EXPECT_FALSE(hub.chatFocused);
    OnlineHubState players = openHub(HubTab::Players);
    // The focus is set beforehand, so the click has to clear it, although it lands right on the
    // chat line.
    players.chatFocused = true;
    stepHubOverlay(players, clickAt(centre(l.bottomLine)), kW, kH, true, false);
    EXPECT_FALSE(players.chatFocused);
}

TEST(HubOverlayStep, WheelScrollsInsideThePanelOnly) {
    const HubOverlayLayout l = hubOverlayLayout(kW, kH);
    OnlineHubState hub = openHub(HubTab::Players);
    // All calls share one hub, so each expected value builds on the one before it.
    auto wheel = [&](float move, Vector2 at) {
        HubOverlayInput in;
        in.wheel = move;
        in.pointer = at;
        stepHubOverlay(hub, in, kW, kH, true, false);
        return hub.scroll;
    };
    const Vector2 in = centre(l.content);
    EXPECT_EQ(wheel(1, in), 1);
    // One wheel event moves one row whatever its size, so 2.5 takes the scroll from 1 to 2. Going
    // back stops at 0, and a move as small as 0.005 is ignored.
    EXPECT_EQ(wheel(2.5f, in), 2);
    EXPECT_EQ(wheel(-1, in), 1);
    EXPECT_EQ(wheel(-1, in), 0);
    EXPECT_EQ(wheel(-1, in), 0);
    EXPECT_EQ(wheel(0.005f, in), 0);
    EXPECT_EQ(wheel(1, {5, 5}), 0) << "outside the panel";
}

TEST(HubOverlayStep, ChatLineTypingEnterAndBackspace) {
    OnlineHubState hub = openHub(HubTab::Chat);
    HubOverlayInput enter;
    enter.enter = true;
    // Enter without the focus only takes it.
    HubOverlayEffects fx = stepHubOverlay(hub, enter, kW, kH, true, false);
    EXPECT_TRUE(hub.chatFocused);
    EXPECT_FALSE(fx.sendChat);
    EXPECT_TRUE(fx.menuSound);
    // With the focus and an empty line: the sound, nothing sent.
    fx = stepHubOverlay(hub, enter, kW, kH, true, false);
    EXPECT_FALSE(fx.sendChat);
    EXPECT_TRUE(fx.menuSound);

    HubOverlayInput typing;
    // More letters than the line can hold: the first ones stay and the rest are dropped, so the
    // text still begins with "abc".
    for (int i = 0; i < 200; ++i) typing.characters.push_back('a' + i % 26);
    typing.characters.push_back(0xE9);     // é
    typing.characters.push_back(0x1F600);  // an emoji
    stepHubOverlay(hub, typing, kW, kH, true, false);
    ASSERT_EQ(hub.chatInput.size(), kMaxChatInputLength);
    EXPECT_EQ(hub.chatInput.substr(0, 3), "abc");
    hub.chatInput = "hi";
    HubOverlayInput accented;
    // Only '!' gets in. 31 and 127 lie just outside printable ASCII on either side, and the
    // accented letter and the emoji lie above it.
    accented.characters = {0xE9, 0x1F600, 31, 127, '!'};
    stepHubOverlay(hub, accented, kW, kH, true, false);
    EXPECT_EQ(hub.chatInput, "hi!");

    HubOverlayInput back;
    back.backspace = true;
    stepHubOverlay(hub, back, kW, kH, true, false);
    EXPECT_EQ(hub.chatInput, "hi");
    // The step only asks for the send and leaves the text in the line.
    EXPECT_TRUE(stepHubOverlay(hub, enter, kW, kH, true, false).sendChat);
    // The line stays until its send succeeds: Enter again meanwhile sends nothing more.
    EXPECT_FALSE(stepHubOverlay(hub, enter, kW, kH, true, true).sendChat);
    EXPECT_EQ(hub.chatInput, "hi");

    // Logged out: Enter does nothing, typed characters are dropped without the focus.
    OnlineHubState out = openHub(HubTab::Chat);
    // Logged out, Enter neither takes the focus nor makes a sound, so the letters that follow have
    // nowhere to go.
    fx = stepHubOverlay(out, enter, kW, kH, false, false);
    EXPECT_FALSE(out.chatFocused);
    EXPECT_FALSE(fx.menuSound);
    HubOverlayInput letters;
    letters.characters = {'a', 'b'};
    stepHubOverlay(out, letters, kW, kH, false, false);
    EXPECT_EQ(out.chatInput, "");
}

// Back arrives together with an arrow and a letter. Only the close may take effect, so the tab and
// the chat line must stay as they were.
TEST(HubOverlayStep, BackClosesBeforeAnythingElseAndAClosedHubTakesNothing) {
    OnlineHubState hub = openHub(HubTab::Chat);
    hub.chatFocused = true;
    HubOverlayInput in;
    in.back = true;
    in.right = true;
    in.characters = {'x'};
    EXPECT_TRUE(stepHubOverlay(hub, in, kW, kH, true, false).close);
    EXPECT_EQ(hub.tab, static_cast<int32_t>(HubTab::Chat));
    EXPECT_EQ(hub.chatInput, "");
    hub.open = false;
    // The arrow and the letter remain set, so the input would still change the tab if the hub were
    // open.
    in.back = false;
    const HubOverlayEffects fx = stepHubOverlay(hub, in, kW, kH, true, false);
    EXPECT_FALSE(fx.refresh || fx.menuSound || fx.close);
    EXPECT_EQ(hub.tab, static_cast<int32_t>(HubTab::Chat));
}

// The shell with the backend pointed at a closed local port, so every hub
// request fails at once.
struct OverlayHarness : AppHarness {
    // Set in the constructor, so the address is in place before startOn brings the shell up. The
    // last argument replaces a value that is already there.
    OverlayHarness() { setenv("KESTROVE_BACKEND_URL", "https://127.0.0.1:9", 1); }
    void startOn(const std::vector<std::string>& titles) { startWithSongs(*this, titles); }
    // Fills in the account fields directly, so that no login request is needed.
    void loggedIn() {
        app->account.loggedIn = true;
        app->account.username = "ana";
        app->account.token = "tk";
    }
};

TEST(HubOverlayShell, F9OpensOverSongSelectAndItsInputNeverReachesTheScreen) {
    OverlayHarness h;
    h.startOn({"Alpha", "Beta", "Gamma"});
    h.tap(KEY_ENTER);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    // A copy taken before the overlay opens, to be compared field by field once it has closed.
    const SongSelectState before = h.app->songSelect;
    h.tap(KEY_F9);
    ASSERT_TRUE(h.app->hub.open);
    EXPECT_EQ(h.status(), "Online overlay open.");
    // These keys and letters are meant to disturb the row, the search text or the search focus if
    // any of them gets through to the screen below.
    h.tap(KEY_DOWN);
    h.tap(KEY_SLASH);
    h.type("zz");
    h.tap(KEY_ENTER);
    h.tap(KEY_RIGHT);  // the overlay's next tab
    EXPECT_EQ(h.app->hub.tab, static_cast<int32_t>(HubTab::Achievements));
    h.tap(KEY_ESCAPE);
    EXPECT_FALSE(h.app->hub.open);
    EXPECT_EQ(h.status(), "Online overlay closed.");
    EXPECT_EQ(h.screen(), Screen::SongSelect);
    EXPECT_EQ(h.app->songSelect.selectedSongRow, before.selectedSongRow);
    EXPECT_EQ(h.app->songSelect.songSearchQuery, before.songSearchQuery);
    EXPECT_EQ(h.app->songSelect.songSearchFocused, before.songSearchFocused);
    // F9 toggles it back, and F9 closes it again.
    h.tap(KEY_F9);
    EXPECT_TRUE(h.app->hub.open);
    h.tap(KEY_F9);
    EXPECT_FALSE(h.app->hub.open);
    EXPECT_EQ(h.screen(), Screen::SongSelect);
}

TEST(HubOverlayShell, GameplayStandsStillUnderTheOverlay) {
    OverlayHarness h;
    h.startOn({"Alpha"});
    startFirstSong(h);
    h.run(10);
    h.tap(KEY_F9);
    ASSERT_TRUE(h.app->hub.open);
    // Read once the overlay is open, so the frames before it do not count.
    const double clock = h.app->match.clock;
    h.run(30);
    h.tap(KEY_ESCAPE);  // closes the overlay, does not pause
    EXPECT_DOUBLE_EQ(h.app->match.clock, clock);
    EXPECT_EQ(h.screen(), Screen::Gameplay);
    h.run(5);
    // The clock must move again after closing, or a match that never ran would pass the check
    // above.
    EXPECT_GT(h.app->match.clock, clock);
}

TEST(HubOverlayShell, ChatLineByClickTypingAndEnterWithALetterBoundToBack) {
    OverlayHarness h;
    h.startOn({"Alpha"});
    h.loggedIn();
    h.app->settings.setKey(InputAction::MenuBack, KEY_Q);
    h.tap(KEY_F9);
    // Taken from the real window size, because these clicks go through the shell and not through
    // the fixed test size.
    const HubOverlayLayout l = hubOverlayLayout(GetScreenWidth(), GetScreenHeight());
    h.click(rowRect(l.tabs[static_cast<size_t>(HubTab::Chat)]).x + 10, l.tabs[2].y + 10);
    ASSERT_EQ(h.app->hub.tab, static_cast<int32_t>(HubTab::Chat));
    h.click(l.bottomLine.x + 40, l.bottomLine.y + 17);
    ASSERT_TRUE(h.app->hub.chatFocused);
    // Q types into the line while it has the focus; the overlay stays open.
    pushKey(KEY_Q, true);
    pushText("q");
    pushKey(KEY_Q, false);
    h.settle();
    h.type("uiet");
    EXPECT_TRUE(h.app->hub.open);
    EXPECT_EQ(h.app->hub.chatInput, "quiet");
    // Read right before Enter, so that jobs started by the earlier clicks are not counted.
    const int counter = h.app->jobCounter;
    h.tap(KEY_ENTER);
    EXPECT_EQ(h.app->jobCounter, counter + 1) << "one chat send started";
    // Escape still closes; the line is kept for later.
    h.tap(KEY_ESCAPE);
    EXPECT_FALSE(h.app->hub.open);
    EXPECT_EQ(h.screen(), Screen::MainMenu);
    // Unfocused, Q is menu_back and closes.
    h.tap(KEY_F9);
    h.tap(KEY_Q);
    EXPECT_FALSE(h.app->hub.open);
}

TEST(HubOverlayShell, DropsWaitUntilTheOverlayCloses) {
    OverlayHarness h;
    h.startOn({"Alpha"});
    h.tap(KEY_F9);
    const size_t charts = h.app->library.entries.size();
    // The dropped file is a whole song, so the unchanged chart count comes from the open overlay
    // and not from a failed import.
    h.drop({writeFile(h.temp.path / "in" / "b.sm", shortSong("Beta"))});
    EXPECT_EQ(h.status(), "Close the online overlay before dropping files.");
    EXPECT_EQ(h.app->library.entries.size(), charts);
    EXPECT_TRUE(h.app->hub.open);
}

}  // namespace
}  // namespace kestrove::test
