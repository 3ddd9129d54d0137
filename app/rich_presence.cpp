/*
 * Builds the activity shown in the player's rich presence from the current screen and hands it to
 * app.presence. updateRichPresence wraps the lobby fields in a view, richPresenceActivity starts
 * from an empty activity, and setScreenTexts fills in details and state for the screen. Gameplay
 * also gets start and end times, which setPresencePlayTimes keeps steady between calls through
 * playStart and playShown in RichPresenceState. An open hub replaces the two texts last. Texts
 * assembled here are cut to kPresenceTextMaxBytes.
 */
#include "app/rich_presence.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "app/app_state.h"
#include "app/song_select_flow.h"
#include "presence/presence_text.h"
#include "ui/hub_overlay.h"
#include "ui/results_screen.h"

namespace kestrove {

namespace {

// A play's start may wander this far (the truncation of two clocks) before
// it counts as moved.
constexpr int64_t kPlayStartSlackSeconds = 2;

std::string cut(std::string_view text) { return truncateWithEllipsis(text, kPresenceTextMaxBytes); }

// Turns NaN and negative values into 0 and caps the rest, infinity included, so the casts to
// int64_t that follow stay in range.
double boundedSeconds(double seconds) {
    if (std::isnan(seconds) || seconds < 0) return 0;
    return std::fmin(seconds, kPresenceMaxSeconds);
}

std::string accountLine(const AppState& app) {
    // A login whose username is still empty reads as "Offline" rather than as a line with no name.
    if (app.account.loggedIn && !app.account.username.empty()) return "Logged in as " + app.account.username;
    return "Offline";
}

std::string playChartLine(const AppState& app) {
    // A play without a library entry, such as a LAN chart that could not be stored, falls back to
    // the title held by the match.
    return app.play && app.play->song ? presenceChartLine(*app.play->song) : cut(app.match.title());
}

void setScreenTexts(PresenceActivity& activity, AppState& app, const PresenceLobbyView& lobby,
                    const std::string& account) {
    // Shorthand for screens with two plain texts; it passes the account line along too. Cases that
    // assign details and state directly do without it.
    const auto texts = [&](std::string_view details, std::string_view state) {
        setPresenceTexts(activity, account, details, state);
    };
    switch (app.screen) {
        case Screen::FirstRunSetup: texts("First-time setup", "Scanning chart libraries"); break;
        case Screen::MainMenu:
            texts("Main Menu", app.update.known ? "Update " + app.update.latestVersion + " available" : account);
            break;
        case Screen::SongCollections: texts("Song Collections", "Browsing downloadable packs"); break;
        case Screen::Assets: texts("Assets", "Choosing skins and hit sounds"); break;
        case Screen::MultiplayerMenu:
            texts("Multiplayer", app.account.loggedIn ? "Online and LAN setup" : "Login needed for online play");
            break;
        case Screen::OnlineLobby:
            activity.details = "Online Lobby";
            activity.state = cut(lobby.chartTitle.empty() ? "Choosing a lobby chart" : lobby.chartTitle);
            setPresenceParty(lobby.matchId, activity, lobby.playerOne, lobby.playerTwo);
            break;
        case Screen::SongSelect: {
            const int32_t index = selectedSongChartIndex(app);
            // No valid selection, for example -1 from an empty search, falls through to the texts
            // about the library's size.
            if (index >= 0 && static_cast<size_t>(index) < app.library.entries.size()) {
                activity.details =
                    cut("Selecting " + presenceModeName(app.playMode, currentPlayKind(app) == PlayKind::Lan, app.onlineLobby.onlineMatch));
                activity.state = presenceChartLine(app.library.entries[static_cast<size_t>(index)]);
            } else if (app.library.entries.empty()) {
                texts("Song Select", "No charts imported yet");
            } else {
                texts("Song Select", std::to_string(app.library.entries.size()) + " charts indexed");
            }
            break;
        }
        case Screen::Account: texts("Account", app.account.loggedIn ? account : "Signing in"); break;
        case Screen::SettingsMenu: texts("Settings", "Tuning gameplay and visuals"); break;
        case Screen::HudLayoutEditor: texts("HUD Editor", "Editing the gameplay layout"); break;
        case Screen::KeybindEditor: texts("Keybinds", "Editing controls"); break;
        // Only the link's state: the status text names the typed host and port.
        case Screen::LanJoin: texts("LAN Multiplayer", lanStatusName(app.lan.status())); break;
        case Screen::Tutorial: texts("Tutorial", "Learning Kestrove"); break;
        case Screen::Gameplay:
            activity.details = playChartLine(app);
            activity.state = cut(presenceModeName(app.match.mode, currentPlayKind(app) == PlayKind::Lan, app.onlineLobby.onlineMatch));
            // The wall clock comes from the state rather than from presenceWallSeconds directly,
            // so the time source can be supplied there.
            setPresencePlayTimes(activity, app.richPresence, app.richPresence.wallSeconds(), app.match);
            // The party is shown for online matches alone; a LAN match gets its mode name but no
            // party.
            if (app.onlineLobby.onlineMatch) setPresenceParty(lobby.matchId, activity, lobby.playerOne, lobby.playerTwo);
            break;
        case Screen::Pause:
            activity.details = "Paused";
            // No times are set while paused, so the display does not count on while the match
            // clock stands still.
            activity.state = playChartLine(app);
            break;
        case Screen::Results:
            activity.details = "Results";
            activity.state = cut(resultBannerText(app.match));
            break;
    }
}

}  // namespace

double presenceWallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string presenceModeName(MatchMode mode, bool lan, bool online) {
    // Online is tested before LAN, and both before the mode, so a network match is named by its
    // connection.
    if (online) return "Online Multiplayer";
    if (lan) return "LAN Multiplayer";
    switch (mode) {
        case MatchMode::Singleplayer: return "Singleplayer";
        case MatchMode::BotBattle: return "Bot Battle";
        case MatchMode::LocalMultiplayer: return "Local Multiplayer";
    }
    // Reached only if mode holds a value outside the three cases.
    return "Kestrove";
}

// Leaves out what the entry lacks: "Title / Artist [Hard 9]" with everything present, "Title
// [Chart 9]" without artist and difficulty, and no brackets when the difficulty is empty and the
// meter is 0.
std::string presenceChartLine(const SongRecord& entry) {
    std::string line = entry.title.empty() ? "Unknown Chart" : entry.title;
    if (!entry.artist.empty()) line += " / " + entry.artist;
    if (!entry.difficulty.empty() || entry.meter > 0) {
        line += " [";
        line += entry.difficulty.empty() ? "Chart" : entry.difficulty;
        if (entry.meter > 0) line += " " + std::to_string(entry.meter);
        line += "]";
    }
    return cut(line);
}

void setPresencePlayTimes(PresenceActivity& activity, RichPresenceState& state, double nowSeconds,
                          const Match& match) {
    const double clock = boundedSeconds(match.clock);
    const auto now = static_cast<int64_t>(std::isfinite(nowSeconds) ? std::trunc(nowSeconds) : 0);
    // The start is the wall time minus the time played: at wall second 1000000 with the match
    // clock at 30.7 it is 999970.
    int64_t start = now - static_cast<int64_t>(clock);
    if (start <= 0) start = 0;
    // Both times are truncated, so the computed start can flicker by a second. With 999970 stored,
    // 999971 keeps the stored value and 999973 replaces it. A restart or a long pause moves the
    // start further than the slack, so the new one is taken.
    if (!state.playShown || std::llabs(start - state.playStart) > kPlayStartSlackSeconds) state.playStart = start;
    state.playShown = true;
    activity.start = state.playStart;
    const double length =
        boundedSeconds(match.mode == MatchMode::Singleplayer ? match.chartEndTime() : match.roundTimeLimit);
    // Without a start an end alone would name a moment in 1970.
    if (activity.start > 0 && length > clock + 1) {
        // The end counts from the stored start, so both stay fixed together. Rounded up, a length
        // of 95.2 ends 96 seconds after the start. With a second or less to go, no end is set.
        activity.end = activity.start + static_cast<int64_t>(std::ceil(length));
    }
}

PresenceActivity richPresenceActivity(AppState& app, const PresenceLobbyView& lobby) {
    PresenceActivity activity;
    activity.buttonLabel = kPresenceButtonLabel;
    activity.buttonUrl = kPresenceButtonUrl;
    // The flag is cleared here and restored for Gameplay alone, so returning from Pause or another
    // screen takes a fresh start time. This has to happen before setScreenTexts, which reads the
    // flag.
    const bool wasPlay = app.richPresence.playShown;
    app.richPresence.playShown = false;
    if (app.screen == Screen::Gameplay) app.richPresence.playShown = wasPlay;
    setScreenTexts(activity, app, lobby, accountLine(app));
    // Runs after setScreenTexts so that the hub wins. It replaces the texts only; the times and
    // party of a play underneath remain.
    if (app.hub.open) {
        activity.details = "Kestrove Online";
        activity.state = cut("Viewing " + hubTabName(app.hub.tab));
    }
    return activity;
}

void updateRichPresence(AppState& app) {
    const OnlineLobbyState& lobby = app.onlineLobby;
    app.presence.update(
        richPresenceActivity(app, PresenceLobbyView{lobby.matchId, lobby.playerOne, lobby.playerTwo, lobby.chartTitle}));
}

}  // namespace kestrove
