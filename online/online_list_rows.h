// The backend's list replies ("user=", "friend=", "entry=", "achievement=",
// "chat=" lines of '|'-separated fields) turned into display rows and player
// records. Pure: callers store what these return. Every row and player text
// is clipped to kOnlineTextMaxBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/online_reply.h"

namespace kestrove {

// A position in degrees, east and north positive.
struct GeoPoint {
    float longitude = 0;
    float latitude = 0;
};

// One "user=" row of the players-online reply.
struct OnlinePlayer {
    std::string name;
    std::string extraA;
    std::string country;
    std::string extraB;
    std::optional<GeoPoint> location;  // only for finite, in-range coordinates
    int32_t rating = 0;                // skill times 100, as read
    int32_t elo = 1000;
    int32_t level = 1;                 // at least 1
    int32_t extraCount = 0;            // at least 0
};

// However many rows a server sends, the hub keeps at most this many players.
inline constexpr size_t kMaxOnlinePlayers = 5000;
// The chat list keeps the newest rows only.
inline constexpr size_t kMaxChatRows = 80;
// A player list (users, friends, rankings) shows at most this many rows.
inline constexpr size_t kMaxPlayerRows = 6;

inline constexpr std::string_view kNoChatMessagesText = "No chat messages yet.";

// A value stored times 100 shown with two decimals: "{:.2f}" of
// max(value, 0) / 100 (1234 gives "12.34", -5 gives "0.00").
std::string decimalText(int32_t hundredths);

// Every "user=" line of an ok result with at least 3 fields, in reply order,
// up to kMaxOnlinePlayers; a failed result gives none.
std::vector<OnlinePlayer> parseOnlinePlayers(const OnlineResult& result);

// Rows of "user=", "friend=" or "entry=" (rankings) lines, at most six; a
// failed result gives its message, no row gives emptyText, and so does any
// other key.
std::vector<std::string> formatPlayerRows(const OnlineResult& result, std::string_view key,
                                          std::string_view emptyText);

// "#rank  name  score  accuracy%" for each "entry=" line of at least 5 fields,
// at most maxRows; failure and emptiness as above.
std::vector<std::string> formatLeaderboardRows(const OnlineResult& result, std::string_view emptyText,
                                               size_t maxRows);

// "name  +xpxp  text" for each unlocked "achievement=" line (6th field exactly
// "1", at least 7 fields), at most maxRows; failure and emptiness as above.
std::vector<std::string> parseAchievementRows(const OnlineResult& result, std::string_view emptyText,
                                              size_t maxRows);

// currentRows followed by "speaker: text" of each "chat=" line of at least 4
// fields, the newest kMaxChatRows kept; lastChatId rises to the highest id
// seen. A failed result gives its message alone and leaves lastChatId; an
// empty list gives kNoChatMessagesText.
std::vector<std::string> appendChatRows(const OnlineResult& result, int64_t& lastChatId,
                                        const std::vector<std::string>& currentRows);

}  // namespace kestrove
