/*
 * Checks the text side of presence: cutting lines to a byte limit without splitting characters,
 * filling the two text lines, and deriving the party from the match and player names. The tables
 * compare exact results, and the cutting tests also check the size and the UTF-8 validity of what
 * comes back.
 */
#include "presence/presence_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrove {
namespace {

// True when every byte belongs to a whole, valid UTF-8 character.
bool validUtf8(const std::string& text) { return sanitizeUtf8(text) == text; }

std::string repeat(const std::string& part, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += part;
    return out;
}

TEST(PresenceText, TruncationKeepsWholeCharactersWithinTheCap) {
    const std::string ascii200(200, 'a');
    const std::string ascii128(128, 'b');
    const std::string kana = "\xe3\x81\x82";  // one 3-byte character
    struct Case {
        const char* name;
        std::string text;
        size_t max;
        std::string expected;
    };
    // The cap counts bytes and includes the three dots, so 128 leaves 125 for text; text of
    // exactly 128 bytes is left alone. A cap of 3 has no room for text and dots, and plain text is
    // cut without them. Two kana under a cap of 4 leave one byte, too little for a character, so
    // only the dots remain.
    const Case cases[] = {
        {"200 ASCII bytes", ascii200, 128, std::string(125, 'a') + "..."},
        {"exactly the cap", ascii128, 128, ascii128},
        {"tiny cap, no dots", "abcde", 3, "abc"},
        {"cap of 4 leaves one byte", "abcde", 4, "a..."},
        // 125 bytes would end inside the 42nd character: 41 whole ones stay.
        {"multi-byte text", repeat(kana, 67), 128, repeat(kana, 41) + "..."},
        {"tiny cap inside a character", kana + kana, 4, "..."},
        {"invalid byte becomes U+FFFD", "ok\xff", 128, "ok\xef\xbf\xbd"},
        {"truncated sequence at the end", "ab\xe3\x81", 128, "ab\xef\xbf\xbd"},
        {"empty", "", 128, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = truncateWithEllipsis(c.text, c.max);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(got.size(), c.max);
        EXPECT_TRUE(validUtf8(got));
    }
}

TEST(PresenceText, ReplacementCharactersStillFitTheCap) {
    // 128 invalid bytes grow to 384 once replaced; the cut applies afterwards.
    const std::string got = truncateWithEllipsis(std::string(128, '\x80'), 128);
    EXPECT_LE(got.size(), 128u);
    EXPECT_TRUE(validUtf8(got));
    // 125 bytes hold 41 whole three-byte replacements, 123 bytes, and the dots make 126.
    EXPECT_EQ(got, repeat("\xef\xbf\xbd", 41) + "...");
}

TEST(PresenceText, EmptyStateFallsBackAndBothLinesAreCut) {
    PresenceActivity activity;
    // The second argument is the details line and the last one the state; the first stands in when
    // the state is empty.
    setPresenceTexts(activity, "Offline", std::string(300, 'd'), "");
    EXPECT_EQ(activity.details, std::string(125, 'd') + "...");
    EXPECT_EQ(activity.state, "Offline");
    // 129 bytes is one over the cap, yet four are dropped to make room for the dots. The reused
    // activity shows that both lines are overwritten.
    setPresenceTexts(activity, "Offline", "Main Menu", std::string(129, 's'));
    EXPECT_EQ(activity.details, "Main Menu");
    EXPECT_EQ(activity.state, std::string(125, 's') + "...");
}

TEST(PresenceText, PartyCountsNamedPlayersOfTwo) {
    struct Case {
        const char* matchId;
        const char* first;
        const char* second;
        std::string partyId;
        int32_t size;
        int32_t max;
    };
    // The size is the number of non-empty names, but at least 1 once there is a match id. Without
    // one, the names are ignored and both numbers stay 0.
    const Case cases[] = {
        {"", "ana", "ben", "", 0, 0},  // no match: no party
        {"m-7", "ana", "", "m-7", 1, 2},
        {"m-7", "", "ben", "m-7", 1, 2},
        {"m-7", "ana", "ben", "m-7", 2, 2},
        {"m-7", "", "", "m-7", 1, 2},  // the player is always in it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.matchId) + "/" + c.first + "/" + c.second);
        PresenceActivity activity;
        setPresenceParty(c.matchId, activity, c.first, c.second);
        EXPECT_EQ(activity.partyId, c.partyId);
        EXPECT_EQ(activity.partySize, c.size);
        EXPECT_EQ(activity.partyMax, c.max);
    }
}

}  // namespace
}  // namespace kestrove
