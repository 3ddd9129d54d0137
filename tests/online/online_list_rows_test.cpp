/*
 * Checks how server replies become display rows and player records, with no network involved. The
 * tests wrap hand-written "key=a|b|c" lines in a successful result through okWith, or use the
 * failed kNoReply, and pass it to the formatters and parsers. Row functions answer an unusable
 * reply with one row of text: the failure's own message, or an empty-list text when no line
 * qualifies. appendChatRows also takes the rows already held and raises lastId through a
 * reference, so its tests watch both the rows and the id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number_text.h"
#include "online/online_list_rows.h"

namespace kestrove {
namespace {

using Rows = std::vector<std::string>;

OnlineResult okWith(Rows lines) {
    OnlineResult result;
    result.ok = true;
    result.message = "Online request succeeded.";
    result.lines = std::move(lines);
    return result;
}

const OnlineResult kNoReply = failedOnlineResult("Online server did not respond.");

TEST(OnlineListRows, FailedResultGivesItsMessageForEveryListAndNoPlayers) {
    const Rows only = {"Online server did not respond."};
    EXPECT_EQ(formatPlayerRows(kNoReply, "user=", "No players online."), only);
    EXPECT_EQ(formatPlayerRows(kNoReply, "friend=", "No friends yet."), only);
    EXPECT_EQ(formatPlayerRows(kNoReply, "entry=", "No ranked players yet."), only);
    EXPECT_EQ(formatLeaderboardRows(kNoReply, "No online scores yet.", 8), only);
    EXPECT_EQ(parseAchievementRows(kNoReply, "None.", 12), only);
    // A failed reply must leave the caller's id at 40, and the held row "a: hi" is not part of the
    // returned list, which is only the message.
    int64_t lastId = 40;
    EXPECT_EQ(appendChatRows(kNoReply, lastId, {"a: hi"}), only);
    EXPECT_EQ(lastId, 40);
    EXPECT_TRUE(parseOnlinePlayers(kNoReply).empty());
}

TEST(OnlineListRows, OkResultWithoutRowsGivesTheEmptyText) {
    // "chatter=" and "users=" begin like the real keys "chat=" and "user=". They must not match,
    // so a key is compared up to and including its "=".
    const OnlineResult none = okWith({"ok=1", "message=fine", "chatter=1|a|b|c", "users=ana|1|2"});
    EXPECT_EQ(formatPlayerRows(none, "user=", "No players online."), Rows{"No players online."});
    EXPECT_EQ(formatPlayerRows(none, "other=", "Empty."), Rows{"Empty."});
    EXPECT_EQ(formatLeaderboardRows(none, "No online scores yet.", 8), Rows{"No online scores yet."});
    EXPECT_EQ(parseAchievementRows(none, "No achievements unlocked yet.", 12),
              Rows{"No achievements unlocked yet."});
    int64_t lastId = 0;
    EXPECT_EQ(appendChatRows(none, lastId, {}), Rows{"No chat messages yet."});
}

TEST(OnlineListRows, PlayerRowsOfEachKind) {
    // One reply line with the key it is read under and the single row it should give.
    struct Case {
        std::string key;
        std::string line;
        std::string row;  // empty: no row
    };
    // Fields count from 0 after the key. For "user=", 1 is the skill in hundredths, 2 the Elo, 5
    // the country and 10 the level, so a level needs at least 11 fields. The minimum is three
    // fields for "user=", two for "friend=" and six for "entry="; a shorter line gives no row.
    // Negative, non-numeric and overflowing skills show as 0.00, while a leading space is
    // accepted.
    const std::vector<Case> cases = {
        {"user=", "user=ana|1234|1010|x||DE|y|52.5|13.4||7|3", "ana  Skill 12.34  Elo 1010  Lv 7  DE"},
        {"user=", "user=ana|50|990", "ana  Skill 0.50  Elo 990"},
        {"user=", "user=ana|50", ""},
        {"user=", "user=ana|1|2|x||DE|y|0|0|z", "ana  Skill 0.01  Elo 2  DE"},  // 10 fields: no level
        {"user=", "user=ana|1|2|x|||y|0|0|z|4", "ana  Skill 0.01  Elo 2  Lv 4"},  // empty country
        {"user=", "user=ana|-250|2", "ana  Skill 0.00  Elo 2"},
        {"user=", "user=ana|abc|2", "ana  Skill 0.00  Elo 2"},
        {"user=", "user=ana| 42|2", "ana  Skill 0.42  Elo 2"},
        {"user=", "user=ana|99999999999|2", "ana  Skill 0.00  Elo 2"},
        {"user=", "user=ana|1|2|4|5|6|7|8|9|10|11|12|13", "ana  Skill 0.01  Elo 2  Lv 11  6"},
        {"friend=", "friend=ana||x", "ana  "},
        {"friend=", "friend=ana|online", "ana  online"},
        {"friend=", "friend=ana", ""},
        {"entry=", "entry=1|bob|2550|1200|14|3", "#1 bob  Skill 25.50  Elo 1200  W14 L3"},
        {"entry=", "entry=1|bob|2550|1200|14", ""},
    };
    for (const Case& c : cases) {
        const Rows rows = formatPlayerRows(okWith({c.line}), c.key, "EMPTY");
        // A line that gives no row leaves the list empty, so the formatter's empty text "EMPTY" is
        // what comes back.
        EXPECT_EQ(rows, Rows{c.row.empty() ? "EMPTY" : c.row}) << c.line;
    }
}

TEST(OnlineListRows, PlayerListsStopAtSixRowsButRecordsDoNot) {
    Rows lines;
    for (int i = 0; i < 7; ++i) lines.push_back("user=p" + formatInt(i) + "|100|1000");
    const OnlineResult result = okWith(lines);
    const Rows rows = formatPlayerRows(result, "user=", "none");
    ASSERT_EQ(rows.size(), 6u);
    // Rows p0 to p5 fill the six places in server order, so it is the last line, p6, that is
    // dropped.
    EXPECT_EQ(rows.back(), "p5  Skill 1.00  Elo 1000");
    EXPECT_EQ(parseOnlinePlayers(result).size(), 7u);
}

TEST(OnlineListRows, OnlinePlayerListIsCappedWhateverTheServerSends) {
    // Parentheses matter here: they repeat one string kMaxOnlinePlayers + 50 times, where braces
    // would ask for a list of elements.
    Rows lines(kMaxOnlinePlayers + 50, "user=p|1|2");
    EXPECT_EQ(parseOnlinePlayers(okWith(lines)).size(), kMaxOnlinePlayers);
}

TEST(OnlineListRows, PlayerRecordFieldsAndTheirRules) {
    // Seven lines give six records, because "short" has two fields and three are needed. Fields
    // after the third may be missing and then keep their defaults.
    const auto players = parseOnlinePlayers(okWith({
        "user=ana|1234|1010|a|skip|DE|b|52.5|13.4||7|3",
        "user=bo|-5|x",
        "user=cy|1|2|a||fr|b|1|2||0|-4",
        "user=di|1|2|a||fr|b|1|2||-3",
        "user=ed|1|2|a||fr|b|1|2||abc",
        "user=fi|1|2|a",
        "user=short|1",
    }));
    ASSERT_EQ(players.size(), 6u);
    EXPECT_EQ(players[0].name, "ana");
    EXPECT_EQ(players[0].extraA, "a");
    EXPECT_EQ(players[0].country, "DE");
    EXPECT_EQ(players[0].extraB, "b");
    ASSERT_TRUE(players[0].location.has_value());
    // The line carries latitude before longitude, 52.5 then 13.4; this pair of checks catches a
    // swap.
    EXPECT_FLOAT_EQ(players[0].location->longitude, 13.4f);
    EXPECT_FLOAT_EQ(players[0].location->latitude, 52.5f);
    EXPECT_EQ(players[0].rating, 1234);
    EXPECT_EQ(players[0].elo, 1010);
    EXPECT_EQ(players[0].level, 7);
    EXPECT_EQ(players[0].extraCount, 3);
    EXPECT_EQ(players[1].rating, -5);  // stored as read
    EXPECT_EQ(players[1].elo, 1000);   // fallback
    EXPECT_FALSE(players[1].location.has_value());
    // Level has a floor of 1 and extraCount a floor of 0: this line sends 0 and -4. The next two
    // players send levels -3 and "abc", which also end as 1.
    EXPECT_EQ(players[2].level, 1);
    EXPECT_EQ(players[2].extraCount, 0);
    EXPECT_EQ(players[2].country, "fr");
    EXPECT_EQ(players[3].level, 1);
    EXPECT_EQ(players[4].level, 1);
    EXPECT_EQ(players[5].extraA, "a");
    EXPECT_TRUE(players[5].country.empty());
}

TEST(OnlineListRows, CoordinatesGiveAMapPointOnlyWhenFiniteAndInRange) {
    struct Case {
        std::string latitude;
        std::string longitude;
        bool located;
    };
    // The limits are inclusive: 90 and -180 count, 91 and -90.0001 do not. The whole field must be
    // a number, so "52.5N" and "13 " fail, though a leading space passes. 1e39 is beyond the range
    // of a float.
    const std::vector<Case> cases = {
        {"52.5", "13.4", true},  {"90", "-180", true},  {"-90", "180", true}, {"91", "0", false},
        {"0", "181", false},     {"52.5N", "13", false}, {"", "13", false},   {"nan", "13", false},
        {"inf", "13", false},    {"1e39", "13", false},  {"52", " 13", true}, {"52", "13 ", false}, {"-90.0001", "0", false},
    };
    for (const Case& c : cases) {
        const auto players = parseOnlinePlayers(okWith({"user=a|1|2|x||DE|y|" + c.latitude + "|" + c.longitude}));
        // Bad coordinates cost the player only the map point, not the record.
        ASSERT_EQ(players.size(), 1u);
        EXPECT_EQ(players[0].location.has_value(), c.located) << c.latitude << " " << c.longitude;
    }
}

TEST(OnlineListRows, LeaderboardRowsAndTheirLimit) {
    Rows lines = {"entry=3|cara|900|97.12|x", "entry=4|dan|800|90"};
    // Twelve more lines, ranks 5 to 16, make 13 usable ones with cara's, which is enough to reach
    // the limit of 8.
    for (int i = 0; i < 12; ++i) lines.push_back("entry=" + formatInt(i + 5) + "|p|1|2|x");
    const Rows rows = formatLeaderboardRows(okWith(lines), "none", 8);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "#3  cara  900  97.12%");
    EXPECT_EQ(rows[1], "#5  p  1  2%");  // dan's row has only 4 fields
}

TEST(OnlineListRows, OnlyUnlockedAchievementsMakeRows) {
    // A row needs seven fields and a sixth field of exactly "1"; "true" and "01" do not count as
    // unlocked. The line titled Six lacks the seventh field, and the eighth field of Second is
    // ignored.
    const Rows rows = parseAchievementRows(okWith({
                                               "achievement=a|First Clear|b|50|c|1|Bronze",
                                               "achievement=a|Truthy|b|50|c|true|Gold",
                                               "achievement=a|Padded|b|50|c|01|Gold",
                                               "achievement=a|Six|b|50|c|1",
                                               "achievement=a|Second|b|75|c|1|Silver|extra",
                                           }),
                                           "none", 12);
    EXPECT_EQ(rows, (Rows{"First Clear  +50xp  Bronze", "Second  +75xp  Silver"}));
    const Rows capped = parseAchievementRows(
        okWith({"achievement=a|A|b|1|c|1|x", "achievement=a|B|b|1|c|1|x", "achievement=a|C|b|1|c|1|x"}), "none", 2);
    EXPECT_EQ(capped.size(), 2u);
}

TEST(OnlineListRows, ChatRowsAppendKeepTheNewestEightyAndRaiseTheId) {
    Rows held;
    for (int i = 0; i < 79; ++i) held.push_back("old" + formatInt(i) + ": x");
    int64_t lastId = 5;
    // 79 held rows and 3 new ones make 82, so the two oldest go and old2 leads. Rows join in reply
    // order whatever their ids, while lastId becomes the highest seen, 12, not the last one read.
    const Rows rows =
        appendChatRows(okWith({"chat=12|ana|hi|t", "chat=9|bo|yo|t", "chat=3|cy|late|t"}), lastId, held);
    ASSERT_EQ(rows.size(), 80u);
    EXPECT_EQ(rows.front(), "old2: x");
    EXPECT_EQ(rows[77], "ana: hi");
    EXPECT_EQ(rows.back(), "cy: late");
    EXPECT_EQ(lastId, 12);
}

TEST(OnlineListRows, ChatIdsAre64BitAndBadIdsChangeNothing) {
    struct Case {
        std::string id;
        int64_t before;
        int64_t after;
    };
    // The id only rises, so -7 leaves 4 in place, as do unreadable and overflowing ids. Unlike
    // coordinates, an id may have text after its digits: " +15x" reads as 15.
    const std::vector<Case> cases = {
        {"-7", 4, 4},
        {"xyz", 4, 4},
        {"", 4, 4},
        {"3000000000", 4, 3000000000LL},  // above 32 bits still counts
        {"9223372036854775807", 4, 9223372036854775807LL},
        {"99999999999999999999", 4, 4},
        {" +15x", 4, 15},
    };
    for (const Case& c : cases) {
        int64_t lastId = c.before;
        const Rows rows = appendChatRows(okWith({"chat=" + c.id + "|ana|hi|t"}), lastId, {});
        EXPECT_EQ(lastId, c.after) << c.id;
        // The message is still shown when its id is unusable.
        EXPECT_EQ(rows, Rows{"ana: hi"}) << c.id;
    }
}

TEST(OnlineListRows, ChatLinesNeedFourFieldsAndTheirOwnKey) {
    int64_t lastId = 0;
    const Rows rows = appendChatRows(okWith({"chat=1|ana|hi", "chatter=2|bo|yo|t", "chat=3|a|b|c|extra"}), lastId,
                                     {});
    EXPECT_EQ(rows, Rows{"a: b"});
    EXPECT_EQ(lastId, 3);
}

TEST(OnlineListRows, EveryRowAndPlayerTextIsClipped) {
    // One MiB per field, far over the limit, so that rows built from it have to be cut.
    const std::string huge(1 << 20, 'n');
    // A name of two-byte letters, so the cut must land between characters.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
    // The first "entry=" line has the six fields that player rows need. The second has five,
    // enough for the leaderboard only.
    const OnlineResult reply = okWith({"user=" + huge + "|1|2|" + huge + "||" + huge + "|" + huge,
                                       "friend=" + wide + "|online", "entry=1|" + huge + "|2|3|4|5",
                                       "entry=1|" + huge + "|900|97.1|x", "achievement=a|" + huge + "|b|5|c|1|" + huge,
                                       "chat=7|" + wide + "|" + huge + "|t"});
    std::vector<Rows> lists = {formatPlayerRows(reply, "user=", "-"), formatPlayerRows(reply, "friend=", "-"),
                               formatPlayerRows(reply, "entry=", "-"), formatLeaderboardRows(reply, "-", 8),
                               parseAchievementRows(reply, "-", 12)};
    int64_t lastId = 0;
    lists.push_back(appendChatRows(reply, lastId, {}));
    for (const Rows& rows : lists) {
        for (const std::string& row : rows) {
            EXPECT_LE(row.size(), kOnlineTextMaxBytes);
            // The fallback text "-" would fail here too: size() - 3 wraps around and substr
            // throws.
            EXPECT_EQ(row.substr(row.size() - 3), "...");
        }
    }
    const std::string& friendRow = lists[1].front();
    EXPECT_EQ(friendRow.substr(0, 4), "\xC3\xA9\xC3\xA9");
    // This is the last byte before the dots. 0xC3 starts a two-byte letter, so finding it there
    // would mean its second byte was cut off.
    EXPECT_NE(static_cast<unsigned char>(friendRow[friendRow.size() - 4]), 0xC3u) << "a character was split";
    const std::vector<OnlinePlayer> players = parseOnlinePlayers(reply);
    ASSERT_EQ(players.size(), 1u);
    for (const std::string* text : {&players[0].name, &players[0].extraA, &players[0].country, &players[0].extraB}) {
        // One-byte letters let the cut fill the limit exactly, dots included.
        EXPECT_EQ(text->size(), kOnlineTextMaxBytes);
    }
}

// Hundredths are padded to two digits, so 5 gives "0.05", and the largest 32-bit value must pass
// without overflow.
TEST(OnlineListRows, DecimalTextShowsHundredthsNeverBelowZero) {
    EXPECT_EQ(decimalText(1234), "12.34");
    EXPECT_EQ(decimalText(5), "0.05");
    EXPECT_EQ(decimalText(-5), "0.00");
    EXPECT_EQ(decimalText(2147483647), "21474836.47");
}

}  // namespace
}  // namespace kestrove
