// The versus screens: their layouts, typing filters, port steps, account row
// labels, and drawn frames at two window sizes.
#include <gtest/gtest.h>

#include "screen_test_support.h"
#include "ui/online_screens.h"

namespace kestrove::test {
namespace {

TEST(OnlineScreenLayouts, RowsFromTheWindowWidth) {
    struct Case {
        const char* name;
        std::vector<UiRow> rows;
        size_t index;
        UiRow expected;
    };
    // Widths are capped and otherwise leave fixed margins. The menu row takes 500 - 88 = 412, the
    // account row 600 - 88 = 512 centred at x 44, and four lobby buttons at 800 take 4 * 146.5 + 3
    // * 10 = 616 between margins of 92. Rows stack by their height: menu row 5 starts at 156 + 5 *
    // 70 = 506.
    for (const Case& c : {
             Case{"menu row 0 wide", multiplayerMenuLayout(1920, 1080), 0, {64, 156, 600, 70, 0}},
             Case{"menu row 5 narrow", multiplayerMenuLayout(500, 720), 5, {64, 506, 412, 70, 5}},
             Case{"join connect", lanJoinLayout(1280), 0, {288, 438, 188, 44, 0}},
             Case{"join back", lanJoinLayout(1280), 1, {490, 438, 142, 44, 1}},
             Case{"lobby button 0 wide", onlineLobbyLayout(1920, 1080), 0, {92, 456, 220, 54, 0}},
             Case{"lobby button 3 at 800", onlineLobbyLayout(800, 720), 3, {92 + 3 * 156.5f, 456, 146.5f, 54, 3}},
             Case{"account row 0", accountLayout(1280, 720), 0, {260, 150, 760, 50, 0}},
             Case{"account row 6 narrow", accountLayout(600, 720), 6, {44, 450, 512, 50, 6}},
         }) {
        // Must stop the test before the indexing below, which is undefined for an index past the
        // end.
        ASSERT_LT(c.index, c.rows.size()) << c.name;
        const UiRow& row = c.rows[c.index];
        EXPECT_FLOAT_EQ(row.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(row.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(row.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(row.height, c.expected.height) << c.name;
        EXPECT_EQ(row.index, c.expected.index) << c.name;
    }
    // The cases above only prove that their index exists; these pin the exact row counts.
    EXPECT_EQ(multiplayerMenuLayout(1280, 720).size(), 6u);
    EXPECT_EQ(accountLayout(1280, 720).size(), 7u);
}

// The menu rows and the account notes end above the footer at every common size.
TEST(OnlineScreenLayouts, MenuRowsAndAccountNotesClearTheFooter) {
    for (const WindowSize size : kScreenSizes) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        // The footer takes the bottom 72 px, so a window 720 px high leaves 648 px above it.
        const float footer = static_cast<float>(size.height - 72);
        const std::vector<UiRow> menu = multiplayerMenuLayout(size.width, size.height);
        // The drawn row is 12 px shorter than its step.
        EXPECT_LE(menu.back().y + menu.back().height - 12, footer - 12) << at;
        const std::vector<UiRow> account = accountLayout(size.width, size.height);
        // The notes must fit between the last row and the footer. With the 600x720 layout the last
        // row starts at 450, so the notes may begin from 450 + 52 = 502 down to 648 - 52 = 596.
        EXPECT_GE(accountNotesTop(size.height), account.back().y + 40 + 12) << at;
        EXPECT_LE(accountNotesTop(size.height) + 34 + 18, footer) << at;
    }
}

// The lobby panel ends above the footer at every common size, its buttons inside it.
TEST(OnlineScreenLayouts, LobbyPanelClearsTheFooter) {
    for (const WindowSize size : kScreenSizes) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        const Rectangle panel = onlineLobbyPanel(size.width, size.height);
        // Bounds the panel from both sides: 4 px clear of the footer below, and no higher than y
        // 107, so a panel pushed up to fit a low window would fail.
        EXPECT_LE(panel.y + panel.height, size.height - 72 - 4) << at;
        EXPECT_GE(panel.y, 107) << at << ": under the header rule";
        for (const UiRow& row : onlineLobbyLayout(size.width, size.height)) {
            // The 40 px taken off the panel's bottom edge keep a strip free of buttons; the other
            // three sides need only containment.
            EXPECT_TRUE(row.x >= panel.x && row.y >= panel.y && row.x + row.width <= panel.x + panel.width &&
                        row.y + row.height <= panel.y + panel.height - 40)
                << at << " button " << row.index << " leaves room for the bottom line";
        }
    }
}

TEST(OnlineScreenInput, TypingFiltersAcceptTheirCharacters) {
    struct Case {
        bool (*accept)(int);
        const char* name;
        std::string typed;
        std::string kept;
    };
    // A filter only drops characters and does not judge the whole text. The host sample loses its
    // colon, space and underscore, so the address and port run together as 192.168.0.180. Space is
    // refused in a password but kept in an avatar path, where a tab is dropped.
    for (const Case& c : {
             Case{isUserNameChar, "user name", "a b!Ab_9-.", "abAb_9-"},
             Case{isPasswordChar, "password", "a b!~\x7f", "ab!~"},
             Case{isAvatarPathChar, "avatar path", "a b!/C:\\x.png\t", "a b!/C:\\x.png"},
             Case{isLanHostChar, "LAN host", "192.168.0.1:80 my-host/x_y", "192.168.0.180my-host/xy"},
         }) {
        std::string kept;
        for (char ch : c.typed) {
            // The cast keeps bytes from 0x80 up positive where plain char is signed; the filters
            // take an int.
            if (c.accept(static_cast<unsigned char>(ch))) kept.push_back(ch);
        }
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    EXPECT_FALSE(isUserNameChar(0xE9));  // no letters beyond ASCII
}

TEST(OnlineScreenInput, PortStepsStayInRange) {
    struct Case {
        int port;
        int step;
        int expected;
    };
    // Results are held to 1024..65535: 1026 - 5 = 1021 rises to 1024, and 65533 + 5 = 65538 falls
    // to 65535. A start outside the range is pulled in as well, so 80 + 5 gives 1024 and not 85.
    for (const Case& c : {Case{27015, 5, 27020}, Case{1026, -5, 1024}, Case{1024, -5, 1024}, Case{65533, 5, 65535},
                          Case{65535, 5, 65535}, Case{80, 5, 1024}}) {
        EXPECT_EQ(steppedNetworkPort(c.port, c.step), c.expected) << c.port << " " << c.step;
    }
    // The row's middle is 64 + 600 / 2 = 364. A click left of it steps down, and the middle pixel
    // itself already counts as the right half.
    const UiRow row{64, 436, 600, 70, 4};
    EXPECT_EQ(portClickStep(row, 100), -5);
    EXPECT_EQ(portClickStep(row, 363), -5);
    EXPECT_EQ(portClickStep(row, 364), 5);
}

TEST(OnlineScreenText, AccountRowLabels) {
    Settings settings;
    settings.username = "Ab_9-";
    OnlineAccount out;
    OnlineAccount in;
    in.loggedIn = true;
    in.username = "ana";
    // Longer than the 64 characters an avatar label shows in full: 70 becomes three dots plus 61
    // characters, again 64. The case with exactly 64 checks that the limit itself is not
    // shortened.
    const std::string longPath(70, 'p');
    struct Case {
        int row;
        const OnlineAccount* account;
        std::string avatar;
        std::string label;
    };
    // The password argument is "12345", so five stars are expected and none of its text. Rows 4
    // and 6 depend on the account and are tried logged in and logged out. Row 7 is past the end
    // and gives an empty label.
    for (const Case& c : {
             Case{0, &out, "", "Username: Ab_9-"},
             Case{1, &out, "", "Password: *****"},
             Case{2, &out, "", "Avatar image: drop or type png/jpg/webp/gif/bmp"},
             Case{2, &out, std::string(64, 'q'), "Avatar image: " + std::string(64, 'q')},
             Case{2, &out, longPath, "Avatar image: ..." + std::string(61, 'p')},
             Case{3, &out, "", "Login"},
             Case{4, &out, "", "Upload Avatar (login first)"},
             Case{4, &in, "", "Upload Avatar"},
             Case{5, &out, "", "Ping api.example"},
             Case{6, &out, "", "Back"},
             Case{6, &in, "", "Back (ana)"},
             Case{7, &in, "", ""},
         }) {
        EXPECT_EQ(accountFormRowText(c.row, settings, "12345", c.avatar, *c.account, "api.example"), c.label)
            << c.row;
    }
    // Rows 0 to 2 are the typed fields and 3 to 6 the buttons; row 7 must not count as a button
    // although it follows one.
    for (int row = 0; row < 8; ++row) EXPECT_EQ(isAccountButtonRow(row), row >= 3 && row <= 6) << row;
}

// Every screen at both sizes: drawn without touching what lies below the
// status line, with the rows the layouts give, and saved for a look.
TEST(OnlineScreenDrawing, ScreensDrawTheirRowsAtBothSizes) {
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
        ScreenWindow window(width, height);
        // Nothing below can draw without a window, so a failure to open ends the test here.
        ASSERT_TRUE(window.ok);
        Settings settings;
        OnlineAccount account;
        account.loggedIn = true;
        account.username = "hana";
        account.rating = 1250;
        account.elo = 1040;
        account.level = 3;
        account.xp = 300;
        const SongSelectLanLine lan{LanRole::None, false, LanStatus::Idle, "Offline"};
        // Each screen that takes this pointer reports the rows it drew, which lets the test
        // compare drawing with layout. It is cleared between screens so that the counts cover one
        // screen alone.
        std::vector<UiRow> rows;
        renderFrame([&] { drawMultiplayerMenu(settings, lan, account, "api.example.net", 2, "Hosting LAN practice.", &rows); },
                    "multiplayer-menu");
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_FLOAT_EQ(rows[5].y, multiplayerMenuLayout(width, height)[5].y);

        // This form is drawn without a row list, so the frame is rendered and named but no rows
        // are checked.
        renderFrame([&] { drawLanJoinForm(settings, lan, "", "Type LAN practice host address and press Enter."); },
                    "lan-join");

        OnlineLobbyView lobby;
        lobby.matchId = "m-8f3a2c";
        lobby.slot = 1;
        lobby.host = "hana";
        lobby.playerOne = "hana";
        lobby.playerTwo = "gus";
        lobby.ownReady = true;
        lobby.isHost = true;
        lobby.chartTitle = "Lobby - Late Start [Hard] 4";
        rows.clear();
        const Frame frame = renderFrame([&] { drawOnlineLobbyScreen(settings, account, lobby, "Lobby synced.", &rows); },
                                        "online-lobby");
        ASSERT_EQ(rows.size(), 4u);
        const UiPalette p = uiPalette(settings);
        // Leave is filled in the danger colour; dimmed Start is not.
        EXPECT_TRUE(anyNear(frame, rowRect(rows[3]), lerpColor(p.panel, p.danger, 140.0f / 255), 40));

        rows.clear();
        renderFrame([&] {
            drawAccountScreen(settings, account, "secret", "/home/hana/pictures/avatar.png", "api.example.net", 1,
                              "Logging in...", &rows);
        }, "account");
        ASSERT_EQ(rows.size(), 7u);
        // The last account row starts at 150 + 6 * 50 = 450 in both windows, since the list hangs
        // from the top and does not move with the height.
        EXPECT_FLOAT_EQ(rows[6].y, 450);
    }
}

}  // namespace
}  // namespace kestrove::test
