// The small text rules of the activity lines: a length cap that keeps whole
// UTF-8 characters, the fallback state, and the party of an online match.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "presence/presence_client.h"

namespace kestrove {

inline constexpr size_t kPresenceTextMaxBytes = 128;

// The text with invalid UTF-8 turned into U+FFFD; when that is longer than
// `max` bytes, its longest run of whole characters within max - 3 bytes
// followed by "..." (within max bytes and no dots when max is 3 or less).
std::string truncateWithEllipsis(std::string_view text, size_t max);

// details and state cut to 128 bytes; an empty state takes the fallback.
void setPresenceTexts(PresenceActivity& activity, std::string_view fallbackState, std::string_view details,
                      std::string_view state);

// With a match id: the party of two with as many members as names given (at
// least 1). Nothing without one.
void setPresenceParty(std::string_view matchId, PresenceActivity& activity, std::string_view firstName,
                      std::string_view secondName);

}  // namespace kestrove
