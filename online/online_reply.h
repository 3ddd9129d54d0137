// The outcome of one backend request and the reading of the backend's reply
// text: key=value lines, with lists as repeated keys whose values hold
// '|'-separated fields (split them with splitPipeFields from core/text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

// Texts a reply brings for display (messages, names, list rows, chat lines)
// are clipped to this many bytes where they are read (clipText).
inline constexpr size_t kOnlineTextMaxBytes = 256;
// An avatar address longer than this is not taken from a reply at all: a cut
// address would name another file.
inline constexpr size_t kAvatarAddressMaxBytes = 2048;

inline constexpr std::string_view kReplyNotUnderstoodText = "Online reply was not understood.";

// What every request, download and background job yields; never an exception.
struct OnlineResult {
    bool ok = false;
    std::string message;         // the backend's message or a fixed text; never empty once a reply was parsed
    std::string token;           // the account's access token (login reply); never logged or shown
    std::string username;
    std::string avatarUrl;
    int32_t rating = 0;
    int32_t elo = 0;
    int32_t xp = 0;
    int32_t weightedPlayXp = 0;
    int32_t level = 1;
    int32_t levelProgress = 0;
    int32_t nextLevelXp = 120;
    int32_t achievementCount = 0;
    int32_t achievementPoints = 0;
    std::vector<std::string> lines;  // every non-empty reply line in order, without its line end
    int32_t status = 0;              // the reply's HTTP status; 0 when no reply arrived
};

// A result no reply filled: `ok` false, the message, every other field at
// its default.
OnlineResult failedOnlineResult(std::string message);

// Reads a reply body. `ok` starts as status 200..299 and an "ok" line (exactly
// "1" is true) overrides it, the last one counting; message, token, username,
// avatarUrl and the profile numbers take their last line (a number that does
// not parse keeps the value before it; message and username are clipped to
// kOnlineTextMaxBytes; a longer avatarUrl than kAvatarAddressMaxBytes is
// left out). Without a message line the message is "Online request
// succeeded." or "Online request failed.". A body without a single key=value
// line (the key made of letters, digits, '_', '-' and '.') is no reply of the
// backend, whatever the status: `ok` false with kReplyNotUnderstoodText.
OnlineResult parseOnlineReply(std::string_view body, int32_t status);

// The value of the first line that begins with key followed by '='; empty
// when there is none.
std::string findReplyValue(const OnlineResult& result, std::string_view key);

}  // namespace kestrove
