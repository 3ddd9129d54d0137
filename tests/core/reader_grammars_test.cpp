/*
 * Runs the same texts through the different integer, boolean and key-value grammars and states
 * what each accepts. An empty optional means that the text was refused, which keeps a refusal
 * apart from a zero that was read. The grammars are arguments to shared readers, so a change in a
 * reader shows up in the columns it affects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/key_value_lines.h"
#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {
namespace {

using Int = std::optional<int64_t>;
constexpr Int kNone = std::nullopt;

// One text against every integer grammar: what each reads, nothing where it
// refuses. The 32-bit readers also refuse what leaves that range.
TEST(ReaderGrammars, EveryIntegerGrammarReadsItsOwnLeniencies) {
    struct Case {
        const char* text;
        Int leading32;  // parseIntOr: files, replies, settings.ini
        Int trimmed32;  // chart files' fields
        Int whole32;    // a whole field, blanks around it
        Int stream32;   // the LAN protocol
        Int leading64;  // match-state sequence numbers and clocks
    };
    // Leading stops at the first non-digit but takes no blank or plus in front; trimmed also skips
    // blanks; stream skips blanks and takes a plus; whole allows nothing but blanks around the
    // number. So 12abc is 12 except as a whole field, +5 is 5 just for stream, and 0x10 reads 0
    // because the digits end at x.
    const Case cases[] = {
        {"42", 42, 42, 42, 42, 42},
        {"007", 7, 7, 7, 7, 7},
        {"-0", 0, 0, 0, 0, 0},
        {"12abc", 12, 12, kNone, 12, 12},
        {"1.9", 1, 1, kNone, 1, 1},
        {" 5", kNone, 5, 5, 5, kNone},
        {"  \t42", kNone, 42, 42, 42, kNone},
        {"5 \r\n", 5, 5, 5, 5, 5},
        {"+5", kNone, kNone, kNone, 5, kNone},
        {"+-5", kNone, kNone, kNone, kNone, kNone},
        {"--5", kNone, kNone, kNone, kNone, kNone},
        {"- 5", kNone, kNone, kNone, kNone, kNone},
        {"-", kNone, kNone, kNone, kNone, kNone},
        {"", kNone, kNone, kNone, kNone, kNone},
        {"   ", kNone, kNone, kNone, kNone, kNone},
        {"abc", kNone, kNone, kNone, kNone, kNone},
        {"0x10", 0, 0, kNone, 0, 0},
        {"2147483647", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {"2147483648", kNone, kNone, kNone, kNone, 2147483648LL},
        {"-2147483649", kNone, kNone, kNone, kNone, -2147483649LL},
        {"9223372036854775807", kNone, kNone, kNone, kNone, INT64_MAX},
        {"-9223372036854775808", kNone, kNone, kNone, kNone, INT64_MIN},
        {"9223372036854775808", kNone, kNone, kNone, kNone, kNone},
        {"99999999999999999999999", kNone, kNone, kNone, kNone, kNone},
    };
    // Widening lets both sizes share one expected type. The 32-bit range check has already
    // happened by then.
    const auto widened = [](std::optional<int32_t> v) { return v ? Int(*v) : kNone; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(widened(readInteger32(c.text, kLeadingIntegerGrammar)), c.leading32);
        EXPECT_EQ(widened(readInteger32(c.text, kTrimmedIntegerGrammar)), c.trimmed32);
        EXPECT_EQ(widened(readInteger32(c.text, kWholeIntegerGrammar)), c.whole32);
        EXPECT_EQ(widened(readInteger32(c.text, kStreamIntegerGrammar)), c.stream32);
        EXPECT_EQ(readInteger(c.text, kLeadingIntegerGrammar), c.leading64);
        // The fallback forms give the same answers.
        EXPECT_EQ(parseIntOr(c.text, -7), c.leading32.value_or(-7));
        // No text here reads as -7, so that result can come just from a refusal. The argument
        // replaces the leading grammar used by default.
        EXPECT_EQ(parseIntOr(c.text, -7, kStreamIntegerGrammar), c.stream32.value_or(-7));
        EXPECT_EQ(parseInt64Or(c.text, -7), c.leading64.value_or(-7));
    }
}

TEST(ReaderGrammars, ConsumedStopsAtTheEndOfTheDigits) {
    size_t used = 99;
    EXPECT_EQ(readInteger("-12ab", kLeadingIntegerGrammar, &used), -12);
    EXPECT_EQ(used, 3u);
    // The skipped blank, the plus and the digit make 3; the blank after the number is not counted.
    EXPECT_EQ(readInteger(" +8 ", kStreamIntegerGrammar, &used), 8);
    EXPECT_EQ(used, 3u);
    used = 99;
    EXPECT_EQ(readInteger("x", kLeadingIntegerGrammar, &used), kNone);
    EXPECT_EQ(used, 99u);  // untouched on failure
}

TEST(ReaderGrammars, EveryBooleanGrammarReadsItsOwnWords) {
    using Bool = std::optional<bool>;
    constexpr Bool no = std::nullopt;
    struct Case {
        const char* text;
        Bool word;  // asset-pack style values
        Bool ini;   // settings.ini
    };
    // The word grammar takes yes, no, on and off as well, in mixed case, but no blanks around
    // them. The settings.ini grammar trims blanks but takes just 1, 0 and true or false in all
    // small or all capital letters, so True is refused there.
    const Case cases[] = {
        {"1", true, true},       {"0", false, false},     {"true", true, true},    {"TRUE", true, true},
        {"false", false, false}, {"FALSE", false, false}, {"True", true, no},      {"fAlse", false, no},
        {"yes", true, no},       {"YES", true, no},       {"on", true, no},        {"Off", false, no},
        {"no", false, no},       {" yes", no, no},        {" TRUE \r", no, true},  {"\t0", no, false},
        {"", no, no},            {"2", no, no},           {"truex", no, no},       {"t", no, no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseBoolWord(c.text), c.word);
        EXPECT_EQ(parseBoolWord(c.text, kIniBoolGrammar), c.ini);
    }
}

// Each kept line as "key|value", or "line:<text>" for one without '='.
std::vector<std::string> keptLines(std::string_view text, const KeyValueGrammar& grammar) {
    std::vector<std::string> out;
    for (const KeyValueLine& line : splitKeyValueLines(text, grammar)) {
        out.push_back(line.hasEquals ? std::string(line.key) + "|" + std::string(line.value)
                                     : "line:" + std::string(line.line));
    }
    return out;
}

TEST(ReaderGrammars, EveryKeyValueGrammarKeepsItsOwnLines) {
    using V = std::vector<std::string>;
    const std::string text =
        "\xEF\xBB\xBFtype = noteskin\r\n"
        "  # comment\n"
        "; semicolon\n"
        " a = b=c \r\n"
        "no equals\n"
        "\n"
        "\r\n"
        "=value only\n"
        "key=\n"
        "last=1";
    // Settings lines split at the first '=', so b=c stays whole. Blanks are trimmed and an empty
    // key or value is kept, but the byte-order mark stays part of the first key.
    EXPECT_EQ(keptLines(text, kSettingsLineGrammar),
              (V{"\xEF\xBB\xBFtype|noteskin", "a|b=c", "|value only", "key|", "last|1"}));
    // Manifest lines lose the byte-order mark and need both a key and a value, so the lines with
    // an empty side are dropped.
    EXPECT_EQ(keptLines(text, kManifestLineGrammar), (V{"type|noteskin", "a|b=c", "last|1"}));
    // Reply lines are not trimmed: just the line ending goes. Comments and lines without '=' are
    // kept, but empty lines are not.
    EXPECT_EQ(keptLines(text, kReplyLineGrammar),
              (V{"\xEF\xBB\xBFtype | noteskin", "line:  # comment", "line:; semicolon", " a | b=c ", "line:no equals",
                 "|value only", "key|", "last|1"}));
}

}  // namespace
}  // namespace kestrove
