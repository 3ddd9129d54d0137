// Rich presence per screen: once a frame the shell's state becomes one
// activity (what the player is doing, the play's timestamps, the party of an
// online match) and goes to the presence client, which decides when to send.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/match_types.h"
#include "presence/presence_client.h"

namespace kestrove {

struct AppState;
struct Match;
struct SongRecord;

inline constexpr const char* kPresenceButtonLabel = "Play Kestrove";
inline constexpr const char* kPresenceButtonUrl = "https://kestrove.net";
// Clock and play lengths are cut to this before rounding, so a broken chart's
// end time cannot overflow the timestamps.
inline constexpr double kPresenceMaxSeconds = 1e7;

// The wall clock in Unix seconds, the default of RichPresenceState.
double presenceWallSeconds();

// What rich presence keeps between frames: the start of the play shown, fixed
// when the play appears and moved only when the match clock jumps against the
// wall clock (a skip, a restart, a long pause), so steady play sends nothing new.
struct RichPresenceState {
    int64_t playStart = 0;
    bool playShown = false;  // the last activity showed gameplay
    std::function<double()> wallSeconds = presenceWallSeconds;  // tests pass their own
};

// The online lobby as rich presence shows it.
struct PresenceLobbyView {
    std::string matchId;
    std::string playerOne;
    std::string playerTwo;
    std::string chartTitle;
};

// "Online Multiplayer" when online, else "LAN Multiplayer" when lan, else the
// mode's name ("Kestrove" for an unknown value).
std::string presenceModeName(MatchMode mode, bool lan, bool online);

// "Title / Artist [Difficulty Meter]" with the parts that are there, cut to 128 bytes.
std::string presenceChartLine(const SongRecord& entry);

// The gameplay timestamps at `nowSeconds`: start = now - clock (whole
// seconds; 0 when that is not positive), kept from earlier frames of the same
// play; end = start + the play's length rounded up, while that lies more
// than a second ahead of the clock.
void setPresencePlayTimes(PresenceActivity& activity, RichPresenceState& state, double nowSeconds,
                          const Match& match);

// The activity for the current screen (and the online overlay over it).
PresenceActivity richPresenceActivity(AppState& app, const PresenceLobbyView& lobby);

// Once a frame: the activity to the presence client.
void updateRichPresence(AppState& app);

}  // namespace kestrove
