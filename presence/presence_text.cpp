#include "presence/presence_text.h"

namespace kestrove {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string truncateWithEllipsis(std::string_view text, size_t max) {
    std::string clean = sanitizeUtf8(text);
    if (clean.size() <= max) return clean;
    const bool dots = max > 3;
    size_t cut = dots ? max - 3 : max;
    // The text is valid UTF-8 now, so backing off continuation bytes lands on
    // the first byte of the character that would have been split.
    while (cut > 0 && isContinuationByte(clean[cut])) --cut;
    clean.resize(cut);
    if (dots) clean += "...";
    return clean;
}

void setPresenceTexts(PresenceActivity& activity, std::string_view fallbackState, std::string_view details,
                      std::string_view state) {
    activity.details = truncateWithEllipsis(details, kPresenceTextMaxBytes);
    activity.state = truncateWithEllipsis(state.empty() ? fallbackState : state, kPresenceTextMaxBytes);
}

void setPresenceParty(std::string_view matchId, PresenceActivity& activity, std::string_view firstName,
                      std::string_view secondName) {
    if (matchId.empty()) return;
    activity.partyId = std::string(matchId);
    activity.partyMax = 2;
    const int32_t named = (firstName.empty() ? 0 : 1) + (secondName.empty() ? 0 : 1);
    activity.partySize = named > 0 ? named : 1;
}

}  // namespace kestrove
