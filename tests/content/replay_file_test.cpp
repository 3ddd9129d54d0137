/*
 * Pins down the replay text format: a version line, key lines, then an "inputs" line followed by
 * one line per input. formatReplayFile writes it, and parseReplayFile reads it on top of a base
 * replay whose inputs are discarded. The count and checksum tie the two together, because the
 * writer works them out from the inputs and the reader refuses a file whose stated figures
 * disagree with what it read. Damaged input lines are mostly tolerated, while a bad time rejects
 * the whole file.
 */
#include "content/replay_file.h"

#include <gtest/gtest.h>

#include "core/hash.h"

namespace kestrove {
namespace {

Replay sampleReplay() {
    Replay r;
    r.id = "abc";
    r.chartId = "c1";
    r.chartTitle = "Say \"hi\" \\ there";
    r.mode = "Singleplayer";
    r.timestamp = "2025-03-07 21:04:59";
    r.score = 987654;
    r.maxCombo = 321;
    r.health = 77;
    r.accuracy = 0.98765432;
    // The inputs are out of time order, with 1/3 last, so the reader's sorting shows. 1/3 also has
    // no exact decimal form, which tests whether times are written with enough digits.
    r.inputs = {{0.4, 0, Direction::Left, NoteKind::Dance},
                {1.2345678, 1, Direction::Right, NoteKind::Attack},
                {250.000001, 0, Direction::Up, NoteKind::Defense},
                {1.0 / 3.0, 0, Direction::Down, NoteKind::Dance}};
    return r;
}

TEST(ReplayFile, RoundTripIsBitExactAndVerifies) {
    Replay written = sampleReplay();
    written.inputCount = 99;  // stale figures never reach the file
    written.inputChecksum = "0000000000000000";
    const std::string text = formatReplayFile(written);
    // The 17 characters of the version line plus CR and LF make 19.
    EXPECT_EQ(text.substr(0, 19), "KESTROVE_REPLAY 2\r\n");
    Replay base;
    base.inputs = {{5, 0, Direction::Left, NoteKind::Dance}};  // the base's inputs never survive
    const auto read = parseReplayFile(text, base);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->chartTitle, written.chartTitle);
    // Accuracy is written with six decimals and loses its tail, unlike the input times, which must
    // compare equal to the last bit.
    EXPECT_EQ(read->accuracy, 0.987654);
    ASSERT_EQ(read->inputs.size(), 4u);
    // Sorted by time, every time exact.
    EXPECT_EQ(read->inputs[0].time, 1.0 / 3.0);
    EXPECT_EQ(read->inputs[1].time, 0.4);
    EXPECT_EQ(read->inputs[2].time, 1.2345678);
    EXPECT_EQ(read->inputs[3].time, 250.000001);
    EXPECT_EQ(read->inputs[2].player, 1);
    EXPECT_EQ(read->inputs[2].kind, NoteKind::Attack);
    EXPECT_EQ(read->inputCount, 4);
    EXPECT_EQ(read->inputChecksum, replayInputChecksum(read->inputs));
    EXPECT_EQ(read->inputChecksum.size(), 16u);
}

TEST(ReplayFile, StatedCountAndChecksumRules) {
    const std::string head = "KESTROVE_REPLAY 2\nid \"x\"\n";
    struct Case { std::string stated; bool accepted; };
    const Case cases[] = {
        {"", true},                                   // no count line
        {"inputCount -1\n", true},                    // negative: not set
        {"inputCount 1\n", true},
        {"inputCount 0\n", false},                    // 0 stated, one input read
        {"inputCount 2\n", false},
        {"inputCount abc\n", false},                  // unreadable number reads as 0
        {"inputChecksum \"deadbeefdeadbeef\"\n", false},
        {"inputChecksum \"\"\n", true},
    };
    for (const Case& c : cases) {
        // The stated line goes before "inputs", since after that line everything is read as an
        // input. One input follows, so only a count of 1, a negative count or no count agrees.
        const auto read = parseReplayFile(head + c.stated + "inputs\n1.5\t1\t0\t0\n", Replay{});
        EXPECT_EQ(read.has_value(), c.accepted) << c.stated;
    }
}

TEST(ReplayFile, HeaderVersionsAndRefusals) {
    const auto v1 = parseReplayFile("KESTROVE_REPLAY 1\r\ninputs\r\n", Replay{});
    ASSERT_TRUE(v1.has_value());
    EXPECT_EQ(v1->version, 1);
    // Reading keeps the file's own version, but writing always produces version 2.
    EXPECT_EQ(formatReplayFile(*v1).substr(0, 17), "KESTROVE_REPLAY 2");
    // The version line must match exactly: even one leading or trailing space is refused, as is an
    // empty text.
    for (const char* bad : {"", "KESTROVE_REPLAY 3\n", " KESTROVE_REPLAY 2\n", "KESTROVE_REPLAY 2 \n"}) {
        EXPECT_FALSE(parseReplayFile(bad, Replay{}).has_value()) << bad;
    }
}

TEST(ReplayFile, TolerantInputLines) {
    const auto read = parseReplayFile(
        "KESTROVE_REPLAY 2\ninputs\n1.5 2 7 -3\n2.5\t0\t1\t1\n3.5\t3\n4.5\tx\t2\t2\nscore 5\ninputs\n", Replay{});
    ASSERT_TRUE(read.has_value());
    // Six lines follow the first "inputs", but the repeated "inputs" line adds no entry, which
    // leaves five.
    ASSERT_EQ(read->inputs.size(), 5u);
    // The stray key line reads as an input at time 0 for player one, Left, Dance.
    EXPECT_EQ(read->inputs[0].time, 0);
    EXPECT_EQ(read->inputs[0].player, 0);
    EXPECT_EQ(read->inputs[1].player, 1);
    // Spaces separate fields as well as tabs do. The out-of-range codes do not reject the line:
    // direction 7 ends up as Right and kind -3 as Dance.
    EXPECT_EQ(read->inputs[1].direction, Direction::Right);
    EXPECT_EQ(read->inputs[1].kind, NoteKind::Dance);
    EXPECT_EQ(read->inputs[2].player, 0);  // code 0 means player one
    EXPECT_EQ(read->inputs[3].player, 0);  // code 3 too
    EXPECT_EQ(read->inputs[4].player, 0);  // unreadable code: default, rest not read
    EXPECT_EQ(read->inputs[4].direction, Direction::Left);
}

TEST(ReplayFile, NonFiniteOrHugeTimesMakeTheFileInvalid) {
    // One bad time is enough to refuse the file. The range runs from 0 to 86400 with the upper end
    // included, as the check after the loop shows.
    for (const char* time : {"nan", "inf", "-inf", "1e999", "86400.5", "-0.5"}) {
        const std::string text = std::string("KESTROVE_REPLAY 2\ninputs\n") + time + "\t1\t0\t0\n";
        EXPECT_FALSE(parseReplayFile(text, Replay{}).has_value()) << time;
    }
    EXPECT_TRUE(parseReplayFile("KESTROVE_REPLAY 2\ninputs\n86400\t1\t0\t0\n", Replay{}).has_value());
}

TEST(ReplayFile, IdsAndChecksumShape) {
    EXPECT_EQ(sanitizeReplayId("../my replay#1"), "myreplay1");
    // When no permitted character is left, the id becomes the hash of the original text, so
    // different unusable names do not all collapse into one empty id. The empty text goes the same
    // way and gives the FNV-1a starting value.
    EXPECT_EQ(sanitizeReplayId("../.."), fnv1aHex("../.."));
    EXPECT_EQ(sanitizeReplayId(""), "cbf29ce484222325");
    EXPECT_EQ(sanitizeReplayId("\xC3\xA9"), fnv1aHex("\xC3\xA9"));
    EXPECT_EQ(replayInputChecksum({}).size(), 16u);
    // Times are rounded to whole microseconds, halves away from zero.
    EXPECT_EQ(replayInputChecksum({{0.0000015, 0, Direction::Left, NoteKind::Dance}}),
              replayInputChecksum({{0.000002, 0, Direction::Left, NoteKind::Dance}}));
}

TEST(ReplayFile, EmptyTitleIsTwoQuotes) {
    Replay r;
    const std::string text = formatReplayFile(r);
    // The empty title is still written as a line, so reading it replaces the base's title instead
    // of leaving "kept?" in place.
    EXPECT_NE(text.find("chartTitle \"\"\r\n"), std::string::npos);
    Replay base;
    base.chartTitle = "kept?";
    const auto read = parseReplayFile(text, base);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->chartTitle, "");
}

}  // namespace
}  // namespace kestrove
