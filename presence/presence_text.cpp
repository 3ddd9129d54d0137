/*
 * Fills the text and party fields of an activity in place, with both text lines passing through
 * one helper so that they obey the same byte cap.
 */
#include "presence/presence_text.h"

#include "core/text.h"

namespace kestrove {

// Repair runs before the cut because U+FFFD takes three bytes, so replacing a bad byte can
// lengthen the text that `max` has to bound.
std::string truncateWithEllipsis(std::string_view text, size_t max) { return clipText(sanitizeUtf8(text), max); }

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
