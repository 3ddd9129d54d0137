/*
 * Runs the shell against a fake presence server and compares the JSON that arrives with what each
 * screen, play and match should show. PresenceShell holds the server, the harness and two counters
 * that replace the steady and wall clocks, so those clocks move only when a test moves them. Its
 * sentActivity moves the steady counter past the throttle, runs a frame and returns the newest
 * payload, which jsonText and jsonNumber then search. The tests of timestamps, party and chart
 * line call the presence functions directly and need no payload.
 */
#include "app/rich_presence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "presence/presence_text.h"
#include "test_support/fake_ipc_server.h"
#include "test_support/lan_peer.h"
#include "test_support/wait_for.h"
#include "ui/results_screen.h"

namespace kestrove::test {
namespace {

constexpr int64_t kNanos = 1000000000;
// Half past a whole second, so that a start recomputed from the two clocks
// every frame would flip between neighbouring seconds.
constexpr double kWallStart = 1700000000.5;

// A string member of the activity JSON ("details", "state"), unescaped.
std::string jsonText(const std::string& json, const std::string& key) {
    const std::string open = "\"" + key + "\":\"";
    size_t at = json.find(open);
    if (at == std::string::npos) return "<none>";
    std::string out;
    for (at += open.size(); at < json.size() && json[at] != '"'; ++at) {
        // The backslash is dropped and the character after it copied as it stands, so an escaped
        // quote neither ends the value nor keeps its backslash: a\"b reads as a"b.
        if (json[at] == '\\' && at + 1 < json.size()) ++at;
        out += json[at];
    }
    return out;
}

int64_t jsonNumber(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    // An absent number reads as 0, so an expected nonzero start also proves that the key was
    // there.
    if (at == std::string::npos) return 0;
    // The 3 covers the two quotes and the colon: for "start" the number begins 5 + 3 = 8
    // characters on. The conversion stops by itself at the comma or brace after the digits.
    return std::stoll(json.substr(at + key.size() + 3));
}

// A 60 BPM song of 32 taps, long enough for several seconds of play.
std::string longSong(const std::string& title) {
    std::string text = "#TITLE:" + title + ";\n#ARTIST:Harness;\n#MUSIC:none.ogg;\n#OFFSET:0;\n#BPMS:0=60;\n#NOTES:\n"
                       "     dance-single:\n     :\n     Hard:\n     9:\n     0,0,0,0,0:\n";
    // Four rows to a measure put one tap on each beat, and a beat lasts a second at 60 BPM, so 8
    // measures give 32 taps a second apart.
    for (int measure = 0; measure < 8; ++measure) text += "1000\n0100\n0010\n0001\n,\n";
    // The newline after the last comma becomes the semicolon that closes the #NOTES value.
    text.back() = ';';
    return text + "\n";
}

// A shell whose presence pipe is a fake server and whose two clocks (the
// client's throttle and the wall clock) move with the frames.
struct PresenceShell {
    // The order of these members matters: the server's path comes from the runtime directory, and
    // destruction runs backwards, so the harness goes first, then the server, then the directory.
    RuntimeDir runtime;
    FakeIpcServer server{runtime.dir.path / "discord-ipc-0", FakeIpcServer::Mode::Normal};
    AppHarness h;
    int64_t steadyNanos = 5000 * kNanos;
    double wall = kWallStart;

    // Takes pairs of folder name and chart text; the folder name also names the .sm file inside
    // it. An empty list starts the shell without charts.
    explicit PresenceShell(const std::vector<std::pair<std::string, std::string>>& songs) {
        h.writeSetupDone();
        std::vector<std::string> paths;
        for (const auto& [folder, text] : songs) {
            paths.push_back(writeFile(h.temp.path / "songs" / folder / (folder + ".sm"), text).string());
        }
        h.start(paths);
        // Both clock functions capture this object and read its counters live, so a PresenceShell
        // must stay where it was built while the app runs.
        h.app->presence.clock = [this] { return steadyNanos; };
        h.app->richPresence.wallSeconds = [this] { return wall; };
    }

    void frame(double seconds = kTestFrameSeconds) {
        // The counters move before the frame, so the frame already sees the new time. The argument
        // sets only these two counters; the harness frame is not told of it.
        steadyNanos += static_cast<int64_t>(seconds * kNanos);
        wall += seconds;
        h.frame();
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) frame();
    }

    // One frame after the throttle's wait; the activity the server got from it.
    std::string sentActivity() {
        // Counted before the frame, so the wait ends on a new payload and not on one already
        // there. An unchanged activity is not sent again, so each call needs something that
        // differs from the last activity sent, or the wait runs out.
        const size_t before = server.snapshot().size();
        // Only the throttle's clock jumps: the play's own time runs on as usual.
        steadyNanos += 3 * kNanos;
        frame();
        // A fatal ASSERT cannot stand in a function that returns a value, so a timeout is recorded
        // as a failure and the newest older payload, or an empty string, is returned.
        EXPECT_TRUE(waitFor([&] { return server.snapshot().size() > before; }));
        const std::vector<Frame> frames = server.snapshot();
        return frames.empty() ? std::string{} : frames.back().payload;
    }
};

TEST(RichPresence, EveryScreenShowsItsDetailsAndState) {
    PresenceShell s({{"Owned Song", shortSong("Owned Song")}});
    AppState& app = *s.h.app;
    struct Case {
        Screen screen;
        std::string details;
        std::string state;
    };
    // Neighbouring rows must differ in details or state, since sentActivity waits for a new
    // payload on each. Gameplay and Pause are not in the table: the play test below reaches them
    // by key presses.
    const std::vector<Case> cases = {
        {Screen::MainMenu, "Main Menu", "Offline"},
        {Screen::FirstRunSetup, "First-time setup", "Scanning chart libraries"},
        {Screen::SongCollections, "Song Collections", "Browsing downloadable packs"},
        {Screen::Assets, "Assets", "Choosing skins and hit sounds"},
        {Screen::MultiplayerMenu, "Multiplayer", "Login needed for online play"},
        {Screen::OnlineLobby, "Online Lobby", "Choosing a lobby chart"},
        {Screen::SongSelect, "Selecting Singleplayer", "Owned Song / Harness [Easy 3]"},
        {Screen::Account, "Account", "Signing in"},
        {Screen::SettingsMenu, "Settings", "Tuning gameplay and visuals"},
        {Screen::HudLayoutEditor, "HUD Editor", "Editing the gameplay layout"},
        {Screen::KeybindEditor, "Keybinds", "Editing controls"},
        {Screen::LanJoin, "LAN Multiplayer", "Idle"},
        {Screen::Tutorial, "Tutorial", "Learning Kestrove"},
        {Screen::Results, "Results", resultBannerText(app.match)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(screenTitle(c.screen));
        app.screen = c.screen;
        const std::string sent = s.sentActivity();
        EXPECT_EQ(jsonText(sent, "details"), c.details);
        EXPECT_EQ(jsonText(sent, "state"), c.state);
        EXPECT_NE(sent.find("\"buttons\":[{\"label\":\"Play Kestrove\",\"url\":\"https://kestrove.net\"}]"),
                  std::string::npos);
        // Timestamps belong to a running play; on these screens the key must be absent altogether,
        // not sent as zero.
        EXPECT_EQ(sent.find("timestamps"), std::string::npos);
    }

    // Logged in, with a newer build known, and in bot-battle song select.
    app.account.loggedIn = true;
    // The login stays in place for the rest of the test, so the Account and Multiplayer texts
    // below differ from the ones in the table.
    app.account.username = "ana";
    app.screen = Screen::Account;
    EXPECT_EQ(jsonText(s.sentActivity(), "state"), "Logged in as ana");
    app.screen = Screen::MultiplayerMenu;
    EXPECT_EQ(jsonText(s.sentActivity(), "state"), "Online and LAN setup");
    app.update.known = true;
    app.update.latestVersion = "2.4.0";
    app.screen = Screen::MainMenu;
    EXPECT_EQ(jsonText(s.sentActivity(), "state"), "Update 2.4.0 available");
    app.playMode = MatchMode::BotBattle;
    app.screen = Screen::SongSelect;
    EXPECT_EQ(jsonText(s.sentActivity(), "details"), "Selecting Bot Battle");
    // The online overlay names its tab over any screen.
    app.hub.open = true;
    app.hub.tab = static_cast<int32_t>(HubTab::Chat);
    const std::string overlay = s.sentActivity();
    EXPECT_EQ(jsonText(overlay, "details"), "Kestrove Online");
    EXPECT_EQ(jsonText(overlay, "state"), "Viewing Chat");
}

TEST(RichPresence, SongSelectWithoutChartsAndTheLanJoinFormWithoutItsAddress) {
    PresenceShell s({});
    AppState& app = *s.h.app;
    app.screen = Screen::SongSelect;
    const std::string empty = s.sentActivity();
    EXPECT_EQ(jsonText(empty, "details"), "Song Select");
    EXPECT_EQ(jsonText(empty, "state"), "No charts imported yet");

    // Nothing listens on this port: the link tries and fails, naming the
    // host and port in its status text, which presence must not repeat.
    const uint16_t closed = freeLoopbackPort();
    ASSERT_TRUE(app.lan.startClient("127.0.0.1", closed));
    // Makes sure the address really is in the link's own status, otherwise its absence from the
    // payload below would prove nothing.
    ASSERT_NE(app.lan.statusText().find("127.0.0.1"), std::string::npos);
    app.screen = Screen::LanJoin;
    const std::string join = s.sentActivity();
    const std::string state = jsonText(join, "state");
    // The attempt may or may not have failed by the time this frame runs, so either word is right.
    EXPECT_TRUE(state == "Connecting" || state == "Error") << state;
    // Searches the whole payload, so the address cannot slip through in a field other than state.
    EXPECT_EQ(join.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(join.find(std::to_string(closed)), std::string::npos);
    app.lan.stop();
}

TEST(RichPresence, APlayKeepsItsTimestampsSoSteadyPlaySendsNothingNew) {
    PresenceShell s({{"Long Song", longSong("Long Song")}});
    AppState& app = *s.h.app;
    app.mainMenuItem = 0;
    // The first Enter opens song select from menu item 0 and the second starts the chart. Taps
    // bypass PresenceShell::frame, so the steady and wall counters stand still during them.
    s.h.tap(KEY_ENTER);
    s.h.tap(KEY_ENTER);
    ASSERT_EQ(s.h.screen(), Screen::Gameplay) << s.h.status();
    const std::string first = s.sentActivity();
    EXPECT_EQ(jsonText(first, "details"), "Long Song / Harness [Hard 9]");
    EXPECT_EQ(jsonText(first, "state"), "Singleplayer");
    const int64_t start = jsonNumber(first, "start");
    // Wall time and match clock are each cut to whole seconds before the subtraction: a wall time
    // ending in 3.7 and a clock of 2.9 give 3 - 2 = 1, where cutting the difference would give 0.
    EXPECT_EQ(start, static_cast<int64_t>(s.wall) - static_cast<int64_t>(app.match.clock));
    EXPECT_EQ(jsonNumber(first, "end"), start + static_cast<int64_t>(std::ceil(app.match.chartEndTime())));

    // Five seconds of frames: the same activity, so nothing is sent again.
    const std::string shown = app.presence.lastActivityJson;
    // Equal JSON shows that the content held, an equal send time that nothing went out. The run is
    // longer than the three seconds that clear the throttle in sentActivity, so it is not the
    // throttle that keeps the shell quiet.
    const int64_t sentAt = app.presence.lastSent;
    s.run(300);
    ASSERT_EQ(s.h.screen(), Screen::Gameplay);
    EXPECT_EQ(app.presence.lastActivityJson, shown);
    EXPECT_EQ(app.presence.lastSent, sentAt);

    // The overlay over the play keeps its timestamps.
    app.hub.open = true;
    const std::string overlay = s.sentActivity();
    EXPECT_EQ(jsonText(overlay, "details"), "Kestrove Online");
    EXPECT_EQ(jsonNumber(overlay, "start"), start);
    app.hub.open = false;

    // Paused: the chart line, no timestamps.
    s.h.tap(KEY_ESCAPE);
    ASSERT_EQ(s.h.screen(), Screen::Pause);
    const std::string paused = s.sentActivity();
    EXPECT_EQ(jsonText(paused, "details"), "Paused");
    // The chart line stands in details during play and moves to state here, because "Paused" takes
    // its place.
    EXPECT_EQ(jsonText(paused, "state"), "Long Song / Harness [Hard 9]");
    EXPECT_EQ(paused.find("timestamps"), std::string::npos);
    // Back in play after a minute away, the start moves by the time spent paused.
    s.wall += 60;
    s.h.tap(KEY_ESCAPE);
    ASSERT_EQ(s.h.screen(), Screen::Gameplay);
    const std::string resumed = s.sentActivity();
    EXPECT_EQ(jsonNumber(resumed, "start"), static_cast<int64_t>(s.wall) - static_cast<int64_t>(app.match.clock));
    EXPECT_GT(jsonNumber(resumed, "start"), start);
}

TEST(RichPresence, ALongJapaneseTitleArrivesAsValidUtf8WithinTheCap) {
    // The title is 66 characters of 3 bytes plus 2 letters, 200 bytes in all. With 3 of the 128
    // bytes taken by the dots, 125 remain; 41 characters fill 123, so a plain byte cut would split
    // the 42nd.
    std::string title;
    for (int i = 0; i < 66; ++i) title += "\xe6\x9b\xb2";  // 198 bytes
    title += "ab";
    ASSERT_EQ(title.size(), 200u);
    PresenceShell s({{"long-title", shortSong(title)}});
    s.h.app->screen = Screen::SongSelect;
    const std::string sent = s.sentActivity();
    const std::string state = jsonText(sent, "state");
    EXPECT_LE(state.size(), 128u);
    // Cleaning leaves valid UTF-8 unchanged, so equality here is the validity check.
    EXPECT_EQ(sanitizeUtf8(state), state);
    EXPECT_EQ(state.substr(0, 3), "\xe6\x9b\xb2");
    EXPECT_EQ(state.substr(state.size() - 3), "...");
    EXPECT_EQ(sanitizeUtf8(sent), sent);
}

// Sets only mode and clock and loads no chart. A bot battle still has an end through its round
// limit, a solo match has none.
Match matchAt(MatchMode mode, double clock) {
    Match match;
    match.setMode(mode);
    match.clock = clock;
    return match;
}

TEST(RichPresence, PlayTimestampsFromTheClockAndTheLength) {
    constexpr double kNow = 1700000100.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Match match;
        double now;
        int64_t start;
        int64_t end;
    };
    auto limited = [&](double limit) {
        Match match = matchAt(MatchMode::BotBattle, 30);
        match.roundTimeLimit = limit;
        return match;
    };
    // Start is now minus the whole seconds of the clock, so 0.4 counts as 0 and 30 gives
    // 1700000070. A round adds 120 to that. The length is capped at 10000000 seconds first,
    // because converting 1e300 or infinity to an integer is undefined. A clock of 50 at wall time
    // 20 would start before zero, so both fields stay 0.
    const std::vector<Case> cases = {
        {"clock 0.4 starts now", matchAt(MatchMode::BotBattle, 0.4), kNow, 1700000100, 1700000220},
        {"solo without a chart has no end", matchAt(MatchMode::Singleplayer, 3), kNow, 1700000097, 0},
        {"battle at 30 s ends 120 s after start", matchAt(MatchMode::BotBattle, 30), kNow, 1700000070, 1700000190},
        {"limit passed: no end", limited(30.5), kNow, 1700000070, 0},
        {"huge limit is cut before rounding", limited(1e300), kNow, 1700000070, 1700000070 + 10000000},
        {"endless limit is cut too", limited(std::numeric_limits<double>::infinity()), kNow, 1700000070,
         1700000070 + 10000000},
        {"broken clock counts as 0", matchAt(MatchMode::BotBattle, nan), kNow, 1700000100, 1700000220},
        {"clock beyond the wall: nothing shown", matchAt(MatchMode::BotBattle, 50), 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, because it carries the start from one call to the next and
        // would let one case influence another.
        RichPresenceState state;
        PresenceActivity activity;
        setPresencePlayTimes(activity, state, c.now, c.match);
        EXPECT_EQ(activity.start, c.start);
        EXPECT_EQ(activity.end, c.end);
    }
}

TEST(RichPresence, TheStartStaysThroughSteadyPlayAndMovesWhenTheClockJumps) {
    // One state serves all calls below, which is what lets the start hold. The wall begins at
    // fraction .8 and the clock at 0: after 0.2 s the wall's whole second steps up, the clock's
    // only after 1 s, so a start worked out anew would go up by one and back every second.
    RichPresenceState state;
    Match match = matchAt(MatchMode::BotBattle, 0);
    std::vector<int64_t> starts;
    // Wall and match clock move together from different fractions of a second.
    for (int frame = 0; frame < 600; ++frame) {
        match.clock = frame / 60.0;
        PresenceActivity activity;
        setPresencePlayTimes(activity, state, kWallStart + 0.3 + frame / 60.0, match);
        starts.push_back(activity.start);
    }
    for (const int64_t start : starts) EXPECT_EQ(start, starts.front());
    // An intro skip moves the clock 20 s ahead: the start follows.
    match.clock += 20;
    const double now = kWallStart + 0.3 + 10;
    PresenceActivity skipped;
    setPresencePlayTimes(skipped, state, now, match);
    // The clock reads 29.98 and the wall 1700000010.8, so the start becomes 1700000010 - 29 =
    // 1699999981, 19 seconds before the old one.
    EXPECT_EQ(skipped.start, static_cast<int64_t>(now) - static_cast<int64_t>(match.clock));
    EXPECT_LT(skipped.start, starts.front() - 15);
}

TEST(RichPresence, TheOnlinePartyAndTheChartLineRules) {
    PresenceShell s({});
    AppState& app = *s.h.app;
    app.screen = Screen::Gameplay;
    app.onlineLobby.onlineMatch = true;
    // The lobby is passed in as a plain view, so no server or second player is needed. Two player
    // names make a party of 2.
    const PresenceActivity online = richPresenceActivity(app, PresenceLobbyView{"m-42", "ana", "ben", "Lobby Song"});
    EXPECT_EQ(online.state, "Online Multiplayer");
    EXPECT_EQ(online.partyId, "m-42");
    EXPECT_EQ(online.partySize, 2);
    EXPECT_EQ(online.partyMax, 2);
    app.onlineLobby.onlineMatch = false;
    // The view still names a match, but without the online flag the play must not show a party.
    EXPECT_TRUE(richPresenceActivity(app, PresenceLobbyView{"m-42", "ana", "ben", ""}).partyId.empty());
    app.screen = Screen::OnlineLobby;
    // An empty second name leaves a party of one, and the lobby's song becomes the state.
    const PresenceActivity lobby = richPresenceActivity(app, PresenceLobbyView{"m-42", "ana", "", "Lobby Song"});
    EXPECT_EQ(lobby.state, "Lobby Song");
    EXPECT_EQ(lobby.partySize, 1);

    struct Line {
        SongRecord entry;
        std::string expected;
    };
    auto entry = [](std::string title, std::string artist, std::string difficulty, int32_t meter) {
        SongRecord record;
        record.title = std::move(title);
        record.artist = std::move(artist);
        record.difficulty = std::move(difficulty);
        record.meter = meter;
        return record;
    };
    // Empty parts vanish together with their separators, and a meter of 0 is left out. A meter
    // without a difficulty is labelled "Chart". The last row keeps 125 letters and adds three
    // dots, 128 bytes in all.
    const std::vector<Line> lines = {
        {entry("", "", "", 0), "Unknown Chart"},
        {entry("", "", "", 12), "Unknown Chart [Chart 12]"},
        {entry("Song", "", "Hard", 0), "Song [Hard]"},
        {entry("Song", "Band", "Hard", 9), "Song / Band [Hard 9]"},
        {entry(std::string(200, 't'), "", "", 0), std::string(125, 't') + "..."},
    };
    for (const Line& line : lines) EXPECT_EQ(presenceChartLine(line.entry), line.expected);
    EXPECT_EQ(presenceModeName(MatchMode::LocalMultiplayer, true, true), "Online Multiplayer");
    EXPECT_EQ(presenceModeName(MatchMode::LocalMultiplayer, true, false), "LAN Multiplayer");
    EXPECT_EQ(presenceModeName(MatchMode::BotBattle, false, false), "Bot Battle");
    // A value outside the named modes must fall back to the game's name.
    EXPECT_EQ(presenceModeName(static_cast<MatchMode>(7), false, false), "Kestrove");
}

}  // namespace
}  // namespace kestrove::test
