/*
 * Checks number formatting and parsing, then the quoting, reading, writing and line splitting of
 * tab-separated rows. Writers and readers are run against each other where a value must come back
 * unchanged, and against fixed text where the exact characters matter. A TsvFieldReader keeps its
 * place and its failure between calls, so fields are read in row order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"
#include "core/tsv_fields.h"

namespace kestrove {
namespace {

TEST(NumberText, G6MatchesPrintfG) {
    const double values[] = {120, 174.5, 0.25, 12.345678, 1.5e6, 1e-5, 0, -3.25, 123456, 1234567, 0.0001};
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", v);
        EXPECT_EQ(formatDoubleG6(v), expected) << v;
    }
}

TEST(NumberText, ExactFormReadsBackBitForBit) {
    // 5e-324 is the smallest positive double, so the reader must accept a subnormal result rather
    // than count it as out of range.
    const double values[] = {0.1, 1.0 / 3.0, 123.456789012345678, 5e-324, 86399.999999999};
    for (double v : values) EXPECT_EQ(parseFiniteDouble(formatDoubleExact(v)), v);
}

TEST(NumberText, ReadersRefuseNonFiniteAndGarbage) {
    EXPECT_EQ(parseFiniteDouble("nan"), std::nullopt);
    EXPECT_EQ(parseFiniteDouble("inf"), std::nullopt);
    EXPECT_EQ(parseFiniteDouble("1e999"), std::nullopt);
    EXPECT_EQ(parseFiniteDouble("1.5x"), std::nullopt);
    // Blanks around the number and one leading plus are accepted; a second sign after the plus is
    // refused below.
    EXPECT_EQ(parseFiniteDouble(" +2.5 "), 2.5);
    EXPECT_EQ(parseFiniteDouble("+-5"), std::nullopt);
    EXPECT_EQ(parseFiniteDouble("++5"), std::nullopt);
}

TEST(TsvFields, QuotedTextRoundTripsQuotesBackslashesAndTabs) {
    const std::string texts[] = {"", "plain", "say \"hi\"", "C:\\songs\\a.sm", "tab\there", "end\\"};
    for (const std::string& text : texts) {
        // The number after the text shows that reading stopped at the right quote. A text ending
        // in a backslash needs it escaped, or it would escape the closing quote and swallow the
        // 42.
        const std::string line = quoteTsvText(text) + "\t42";
        TsvFieldReader reader(line);
        std::string back;
        int32_t number = 0;
        ASSERT_TRUE(reader.readText(back)) << text;
        ASSERT_TRUE(reader.readInt(number));
        EXPECT_EQ(back, text);
        EXPECT_EQ(number, 42);
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(TsvFields, LineBreaksNeverSplitARow) {
    EXPECT_EQ(quoteTsvText("a\r\nb"), "\"a  b\"");
}

TEST(TsvFields, AFailedFieldFailsEveryLaterOne) {
    TsvFieldReader reader("\"id\"\tabc\t5\t\"x\"");
    std::string id;
    int32_t first = 7, second = 7;
    EXPECT_TRUE(reader.readText(id));
    EXPECT_FALSE(reader.readInt(first));
    // The 5 would parse by itself, but the failure at abc sticks; both outputs keep their 7.
    EXPECT_FALSE(reader.readInt(second));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 7);
}

TEST(TsvFields, UnquotedWordsAndNumbersAndNonFinite) {
    TsvFieldReader reader("word 1.5e3 -7 nan");
    std::string word;
    double d = 0, bad = 9;
    int64_t i = 0;
    EXPECT_TRUE(reader.readText(word));
    EXPECT_TRUE(reader.readDouble(d));
    EXPECT_TRUE(reader.readInt64(i));
    EXPECT_FALSE(reader.readDouble(bad));
    EXPECT_EQ(word, "word");
    EXPECT_EQ(d, 1500);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(bad, 9);
}

TEST(TsvFields, RowWriterJoinsFieldsWithTabsAndEndsWithCrLf) {
    std::string out;
    // real writes six significant digits, so 12.345678 becomes 12.3457, and an empty text still
    // fills its place as two quotes.
    TsvRowWriter(out).text("a\"b").integer(-7).real(12.345678).text("").end();
    TsvRowWriter(out).integer(1).end();
    EXPECT_EQ(out, "\"a\\\"b\"\t-7\t12.3457\t\"\"\r\n1\r\n");
}

TEST(TsvFields, SplitFileLinesTakesLfAndCrLf) {
    const auto lines = splitFileLines("a\r\nb\n\r\nc");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "c");
}

}  // namespace
}  // namespace kestrove
