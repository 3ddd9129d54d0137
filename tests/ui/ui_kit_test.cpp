/*
 * Tests the shared interface helpers: palette and colour arithmetic, text fitting, index stepping,
 * row hit tests, drawing and background texture loading. The pure helpers are checked with tables
 * of inputs and results, while text fitting is also compared with a slow reference that cuts one
 * character at a time. Drawing tests share the window of the UiKitDrawing fixture, so they clear
 * or repaint it themselves and read the frame back before ending it. Texture slots are driven in
 * the order a frame loop uses: sync the path, let the worker decode, then poll for the result.
 */
#include "ui/ui_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/window_test_support.h"
#include "test_support/temp_dir.h"

// The AddressSanitizer runtime calls this function by name to get its default options; here it
// turns leak detection off. Being weak, it gives way to another definition in the same program,
// and in a build without the sanitizer nothing calls it.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove {
namespace {

using test::describe;
using test::near;

// Exact match including alpha, for computed colours; pixels read from a frame are mostly compared
// with near and a tolerance instead.
bool sameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// True when every multi-byte character of the text is whole.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length, and a continuation byte in lead position gives 0, which
        // fails. For c3 a9, c3 gives 2 and a9 must then have 10 as its top bits; c3 alone at the
        // end fails because i + 2 passes the size.
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST(UiPalette, EachThemeHasItsColoursAndUnknownThemesAreNeon) {
    struct Case {
        int theme;
        Color background, accent, accentAlt, danger;
    };
    // Themes 4 and -1 repeat the row of theme 0, the fallback on either side of the valid range 0
    // to 3.
    const Case cases[] = {
        {0, {13, 17, 20, 255}, {239, 74, 80, 255}, {44, 119, 255, 255}, {239, 74, 80, 255}},
        {1, {19, 18, 24, 255}, {242, 117, 156, 255}, {106, 211, 198, 255}, {239, 74, 80, 255}},
        {2, {15, 18, 14, 255}, {221, 240, 77, 255}, {67, 177, 255, 255}, {255, 92, 76, 255}},
        {3, {14, 15, 16, 255}, {238, 238, 232, 255}, {130, 205, 255, 255}, {240, 95, 95, 255}},
        {4, {13, 17, 20, 255}, {239, 74, 80, 255}, {44, 119, 255, 255}, {239, 74, 80, 255}},
        {-1, {13, 17, 20, 255}, {239, 74, 80, 255}, {44, 119, 255, 255}, {239, 74, 80, 255}},
    };
    for (const Case& c : cases) {
        Settings s;
        s.theme = c.theme;
        const UiPalette p = uiPalette(s);
        EXPECT_TRUE(sameColor(p.background, c.background)) << c.theme;
        EXPECT_TRUE(sameColor(p.accent, c.accent)) << c.theme;
        EXPECT_TRUE(sameColor(p.accentAlt, c.accentAlt)) << c.theme;
        EXPECT_TRUE(sameColor(p.danger, c.danger)) << c.theme;
    }
    // In theme 3 the accent is the text colour itself, so nothing may rely on the two being
    // distinct.
    const UiPalette mono = uiPaletteForTheme(3);
    EXPECT_TRUE(sameColor(mono.accent, mono.text));
    const UiPalette voltage = uiPaletteForTheme(2);
    EXPECT_TRUE(sameColor(voltage.panelRaised, Color{34, 44, 35, 255}));
    EXPECT_TRUE(sameColor(voltage.textDim, Color{171, 184, 158, 255}));
}

TEST(UiColors, AlphaAndBlendClampAndTruncate) {
    // The factor replaces the old alpha and does not scale it: 0.5 * 255 = 127.5 is cut to 127,
    // whatever the 4 was.
    EXPECT_EQ(colorWithAlpha({1, 2, 3, 4}, 0.5f).a, 127);
    EXPECT_EQ(colorWithAlpha({1, 2, 3, 4}, 1.7f).a, 255);
    EXPECT_EQ(colorWithAlpha({1, 2, 3, 4}, -2.0f).a, 0);
    EXPECT_EQ(colorWithAlpha({1, 2, 3, 4}, 0.5f).r, 1);
    // Channels are blended apart and truncated: 0 to 255 gives 127.5 and so 127, 100 to 0 gives
    // 50. Alpha is blended in the same way.
    EXPECT_TRUE(sameColor(lerpColor({0, 100, 255, 0}, {255, 0, 0, 255}, 0.5f), Color{127, 50, 127, 127}));
    EXPECT_TRUE(sameColor(lerpColor({10, 20, 30, 40}, {200, 200, 200, 200}, -1.0f), Color{10, 20, 30, 40}));
    EXPECT_TRUE(sameColor(lerpColor({10, 20, 30, 40}, {200, 200, 200, 200}, 3.0f), Color{200, 200, 200, 200}));
}

TEST(UiColors, MeterColourByBand) {
    // Theme 1 has three distinct colours for the bands. Theme 0 uses one colour for both accent
    // and danger, so there the step from 15 to 16 would go unnoticed.
    const UiPalette p = uiPaletteForTheme(1);
    struct Case {
        int meter;
        Color expected;
    };
    // The values sit on both sides of each border: up to 10 is accentAlt, 11 to 15 accent, 16 and
    // above danger. Meters below zero fall into the lowest band.
    for (const Case& c : {Case{-3, p.accentAlt}, Case{10, p.accentAlt}, Case{11, p.accent}, Case{15, p.accent},
                          Case{16, p.danger}, Case{99, p.danger}})
        EXPECT_TRUE(sameColor(meterColor(c.meter, p), c.expected)) << c.meter;
}

TEST(UiFitText, KeepsFittingTextAndCutsTheRestToFit) {
    const std::string text = "A rather long song title that cannot fit";
    const int full = MeasureText(text.c_str(), 20);
    EXPECT_EQ(fitText(text, 20, static_cast<float>(full)), text);
    // Text widths are whole pixels, so a fraction of a pixel in the box adds no room and must not
    // upset the fit.
    EXPECT_EQ(fitText(text, 20, static_cast<float>(full) + 0.9f), text);
    for (float width : {float(full - 1), full / 2.0f, 80.0f, 40.5f}) {
        const std::string cut = fitText(text, 20, width);
        // Four bytes are at least one character and the three dots.
        ASSERT_GE(cut.size(), 4u) << width;
        EXPECT_EQ(cut.substr(cut.size() - 3), "...") << width;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - 3), 0), 0u) << "a prefix of the text: " << cut;
        EXPECT_LE(MeasureText(cut.c_str(), 20), static_cast<int>(width)) << cut;
        // The longest prefix that fits: one more byte would not.
        const std::string longer = text.substr(0, cut.size() - 2) + "...";
        // The cut is k bytes and three dots, so cut.size() - 2 is k + 1. A cut of 12 bytes keeps
        // 9, and 10 are tried here. One byte is one character because this text is plain ASCII.
        EXPECT_GT(MeasureText(longer.c_str(), 20), static_cast<int>(width)) << cut;
    }
    // Not even one character and "..." fit: "..." alone.
    EXPECT_EQ(fitText(text, 20, 3), "...");
    // No room at all: nothing.
    for (float width : {0.0f, -5.0f}) {
        EXPECT_EQ(fitText(text, 20, width), "") << width;
        EXPECT_EQ(fitText("", 20, width), "") << width;
    }
}

TEST(UiFitText, NeverCutsAMultiByteCharacter) {
    // Two-, three- and four-byte characters.
    const std::string text = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5 \xc3\xa9\xc3\xa9";
    const int full = MeasureText(text.c_str(), 20);
    // Steps of three pixels move the cut through the whole text, including spots where a byte-wise
    // cut would split a character and leave a lone lead that validUtf8 rejects.
    for (int width = 0; width <= full; width += 3) {
        const std::string cut = fitText(text, 20, static_cast<float>(width));
        EXPECT_TRUE(validUtf8(cut)) << width << ": " << cut;
    }
    // A stray continuation byte at the end is removed on its own.
    const std::string broken = std::string("abcdefghijkl") + "\x80";
    // The box is exactly as wide as eight letters and the dots, so the stray byte at the end must
    // not cost any of those eight.
    EXPECT_TRUE(fitText(broken, 20, static_cast<float>(MeasureText("abcdefgh...", 20))).starts_with("abcdefgh"));
}

// fitText as it first was: measure the whole text, then cut one character at
// a time from the end and measure again, until the copy and "..." fit. The
// copy lives in one buffer so that long texts stay quick with a cheap measure.
std::size_t withoutLastCharacter(std::string_view text) {
    if (text.empty()) return 0;
    // The result is a new length, not a new string, so the caller can shorten its buffer in place.
    std::size_t end = text.size() - 1;
    std::size_t continuation = 0;
    // A character has at most three continuation bytes, so the walk back stops there even in a
    // long run of stray ones.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && continuation < 3) {
        --end;
        ++continuation;
    }
    const auto lead = static_cast<unsigned char>(text[end]);
    const std::size_t expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // If the lead does not call for exactly the continuation bytes found, only the last byte goes.
    // In "f\x80\x80" the walk reaches f with two continuation bytes where none are expected, so
    // the length drops from 3 to 2. For "a\xc3\xa9" one is expected and one found, and the length
    // becomes 1.
    if (continuation > 0 && expected != continuation) return text.size() - 1;
    return end;
}

using Measure = std::function<int(const std::string&)>;

// The slow but plain rule that fitText is held to. The measure is passed in, so the same search
// runs with the real font and with made-up widths.
std::string referenceFit(const std::string& text, float maxWidth, const Measure& measure) {
    // Written as a negation so that a NaN width also returns nothing.
    if (!(maxWidth > 0)) return "";
    // Capped before the conversion, since turning a float beyond the range of int into an int is
    // undefined.
    const int limit = static_cast<int>(std::min(maxWidth, 1.0e9f));
    if (measure(text) <= limit) return text;
    std::string candidate = text;
    std::size_t length = text.size();
    while (length > 0) {
        // Drops the dots of the previous round together with the cut character. The length only
        // shrinks, so the bytes that stay are still the start of the text.
        candidate.resize(length);
        candidate += "...";
        if (measure(candidate) <= limit) return candidate;
        // The view leaves the dots out; otherwise the first of them would be taken for the last
        // character.
        length = withoutLastCharacter(std::string_view(candidate).substr(0, length));
    }
    return "...";
}

// A font of its own rules: every byte is a glyph, some of them zero wide,
// glyphs are spaced as MeasureText spaces them, lines are measured apart and a
// NUL ends the text.
int tableWidth(const std::string& text, int fontSize) {
    // Sizes under 10 count as 10, and the division is in integers: size 8 gives 1, 23 gives 2 and
    // 31 gives 3.
    const int spacing = std::max(fontSize, 10) / 10;
    int widest = 0;
    int line = 0;
    int glyphs = 0;
    for (const char c : text) {
        if (c == '\0') break;
        if (c == '\n') {
            // Starts the next line at zero, while widest keeps the longest line so far.
            line = glyphs = 0;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Control and continuation bytes are 0 wide, lead bytes 9, and the rest 2 to 8 depending
        // on the byte, so neighbouring letters differ. The letter a is 97, and 2 + 97 % 7 gives 8;
        // b gives 2.
        const int advance = byte < 0x20 || (byte & 0xC0) == 0x80 ? 0 : byte >= 0xC0 ? 9 : 2 + byte % 7;
        // Spacing comes before every glyph but the first of its line, zero-wide ones included. At
        // size 20 "ab" is 8 + 2 + 2 = 12.
        line += advance + (glyphs++ > 0 ? spacing : 0);
        widest = std::max(widest, line);
    }
    return widest;
}

// Texts whose cuts the fast fitText must place where the reference does.
const std::vector<std::string>& fitTexts() {
    using namespace std::string_literals;
    // Some literals are split because a hex escape swallows every hex digit that follows, so a
    // letter such as b right after \x8b would become part of the escape. The s suffix keeps the
    // bytes after an embedded NUL, which a plain literal would lose on conversion to a string.
    static const std::vector<std::string> texts = {
        "A rather long song title that cannot fit in a small box",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb5 \xc3\xa9\xc3\xa9 and more words",
        // Zero-width spaces and combining accents between letters.
        "a\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b" "b\xcc\x81\xcc\x81" "c\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b" "defg",
        std::string(40, '\x01') + "zero width control bytes, then letters",
        // Broken sequences: a cut lead, stray continuations, a lead no character has.
        "abc\xe2\x82 def\x80\x80 \xf8\x80\x80\x80 ghi \xc3",
        "short\nthe second line is far too long for the box\nthird",
        "ab\ncd\n\nef",
        "a line too long for any narrow box first\nthen more",
        "fits\0 and then a long tail that MeasureText never reads"s,
        "a long head that does not fit the box at all\0tail"s,
        "",
    };
    return texts;
}

TEST(UiFitText, CutsWhereMeasuringEveryShorterCopyWould) {
    // Includes a size below 10 and two that are not multiples of 10, where the spacing is clamped
    // or rounded down.
    for (const int size : {8, 14, 20, 23, 31}) {
        const Measure font = [size](const std::string& t) { return MeasureText(t.c_str(), size); };
        const Measure table = [size](const std::string& t) { return tableWidth(t, size); };
        for (const std::string& text : fitTexts()) {
            for (const Measure* measure : {&font, &table}) {
                // Every width up to the whole text, and each exact width at
                // which a cut or the text itself just fits.
                std::vector<float> widths = {0.5f, 1, 5};
                // Runs up to 8 pixels past the full width, so texts that fit with room to spare
                // are covered as well.
                for (int w = 8; w <= (*measure)(text) + 8; w += 7) widths.push_back(static_cast<float>(w));
                for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                    // Takes every byte position, even inside a character. These exact widths catch
                    // a fit that is off by one pixel, which the steps of 7 could miss.
                    widths.push_back(static_cast<float>((*measure)(text.substr(0, cut) + "...")));
                }
                widths.push_back(static_cast<float>((*measure)(text)));
                for (const float width : widths) {
                    // Stops at the first difference, since one wrong rule would otherwise repeat
                    // over many widths.
                    ASSERT_EQ(fitText(text, size, width, *measure), referenceFit(text, width, *measure))
                        << "size " << size << ", width " << width << ", " << (measure == &font ? "font" : "table")
                        << ": " << text;
                }
            }
        }
    }
}

TEST(UiFitText, MeasuresABoxWorthOfA64KiBTextAFewTimes) {
    std::string text;
    while (text.size() < (64u << 10)) text += "Title \xe6\x97\xa5\xe6\x9c\xac \xc3\xa9\xe2\x80\x8b ";
    int calls = 0;
    std::size_t longest = 0;
    // Wraps the real measure to record how often it runs and the longest text it is given.
    const Measure font = [&](const std::string& t) {
        ++calls;
        longest = std::max(longest, t.size());
        return MeasureText(t.c_str(), 20);
    };
    const std::string cut = fitText(text, 20, 400, font);
    EXPECT_LE(calls, 12);
    // The text is over 64 KiB, so staying within 1024 bytes shows that the search works from the
    // start of the text and does not measure all of it even once.
    EXPECT_LE(longest, 1024u);
    // The reference's cut: this one fits and one more character would not.
    ASSERT_TRUE(cut.ends_with("..."));
    const std::string kept = cut.substr(0, cut.size() - 3);
    ASSERT_EQ(text.rfind(kept, 0), 0u);
    EXPECT_LE(MeasureText(cut.c_str(), 20), 400);
    std::size_t next = kept.size() + 1;
    while (next < text.size() && withoutLastCharacter(std::string_view(text).substr(0, next)) != kept.size()) ++next;
    EXPECT_GT(MeasureText((text.substr(0, next) + "...").c_str(), 20), 400);

    // With a measure cheap enough for the reference to run over the whole text.
    calls = 0;
    const Measure perByte = [&](const std::string& t) {
        ++calls;
        // Nine pixels a byte less 2, so 44 bytes make 394 and 45 make 403. In a box of 400 that
        // leaves 41 bytes of text and the dots. The text repeats every 19 bytes, so byte 41 ends
        // "Tit" in the third repeat and no character is split.
        return static_cast<int>(t.size()) * 9 - 2;
    };
    const std::string fast = fitText(text, 20, 400, perByte);
    EXPECT_LE(calls, 12);
    EXPECT_EQ(fast, referenceFit(text, 400, perByte));
}

TEST(UiFitText, FontSizeShrinksByPointsNotBelowEight) {
    const std::string text = "Marvelous";
    const int at30 = MeasureText(text.c_str(), 30);
    EXPECT_EQ(fitFontSize(text, 30, at30), 30);
    // One pixel too little forces a smaller size. The checks below pin the largest one that fits:
    // it fits itself, and one point more does not.
    const int shrunk = fitFontSize(text, 30, at30 - 1);
    EXPECT_LT(shrunk, 30);
    EXPECT_LE(MeasureText(text.c_str(), shrunk), at30 - 1);
    EXPECT_GT(MeasureText(text.c_str(), shrunk + 1), at30 - 1);
    // Text that can never fit stops at 8 points. A starting size already below 8 is kept, and one
    // below 1 becomes 1.
    EXPECT_EQ(fitFontSize(text, 30, 1), 8);
    EXPECT_EQ(fitFontSize(text, 6, 1), 6);
    EXPECT_EQ(fitFontSize(text, -4, 1), 1);
}

TEST(UiSteppers, WrapInBothDirectionsAndSurviveBadIndices) {
    struct Case {
        int index, count, next, previous;
    };
    // A count of zero or less gives index 0. A bad index is wrapped first and then stepped: -7 of
    // 5 becomes 3, so next is 4 and previous is 2.
    const Case cases[] = {
        {0, 5, 1, 4}, {4, 5, 0, 3}, {2, 1, 0, 0}, {3, 0, 0, 0}, {3, -2, 0, 0},
        // An index outside the list wraps to a valid one.
        {-1, 5, 0, 3}, {-7, 5, 4, 2}, {12, 5, 3, 1},
    };
    for (const Case& c : cases) {
        int n = c.index;
        nextIndex(n, c.count);
        EXPECT_EQ(n, c.next) << c.index << " of " << c.count;
        int p = c.index;
        previousIndex(p, c.count);
        EXPECT_EQ(p, c.previous) << c.index << " of " << c.count;
    }
}

TEST(UiSteppers, WheelStepsRepeatAndRefuseNothingToMove) {
    struct Case {
        int index, count, step;
        bool moved;
        int after;
    };
    // Steps may exceed the count: 0 + 7 in a list of 3 lands on 1. The smallest int lands on 1
    // too, and checks that the step is never negated or added in a way that overflows. A zero step
    // or an empty list leaves the index as it was, without clamping it.
    const Case cases[] = {
        {1, 5, -3, true, 3}, {1, 5, 3, true, 4}, {4, 5, 1, true, 0}, {0, 5, -1, true, 4}, {2, 5, 0, false, 2},
        {2, 0, 1, false, 2}, {0, 3, 7, true, 1}, {0, 3, -2147483647 - 1, true, 1}, {-1, 4, 1, true, 0},
    };
    for (const Case& c : cases) {
        int index = c.index;
        EXPECT_EQ(stepIndexByWheel(index, c.count, c.step), c.moved) << c.index << " " << c.count << " " << c.step;
        EXPECT_EQ(index, c.after) << c.index << " " << c.count << " " << c.step;
    }
    struct Wheel {
        float move;
        int step;
    };
    // Movement under 0.01 is ignored. The sign is turned round, so a positive wheel move goes to
    // an earlier row, and a large move still counts as one step.
    for (const Wheel& w : {Wheel{0.005f, 0}, Wheel{-0.005f, 0}, Wheel{0, 0}, Wheel{0.01f, -1}, Wheel{1, -1},
                           Wheel{-0.01f, 1}, Wheel{-3, 1}})
        EXPECT_EQ(wheelStepFrom(w.move), w.step) << w.move;
    EXPECT_STREQ(onOffText(true), "On");
    EXPECT_STREQ(onOffText(false), "Off");
    // An empty list has no valid index, so 0 is returned and callers must check the count before
    // using it.
    EXPECT_EQ(clampIndex(5, 0), 0);
    EXPECT_EQ(clampIndex(-2, 3), 0);
    EXPECT_EQ(clampIndex(9, 3), 2);
}

TEST(UiClock, RoundsToWholeSecondsWithTwoDigitSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Rounding comes before the split into minutes, so 59.5 becomes 60 and reads 1:00, never 0:60.
    // Minutes do not turn into hours: 3725 is 62 * 60 + 5. Negative, NaN and infinite times read
    // 0:00.
    for (const Case& c : {Case{0, "0:00"}, Case{83.4, "1:23"}, Case{3725, "62:05"}, Case{125.4, "2:05"},
                          Case{125.5, "2:06"}, Case{59.5, "1:00"}, Case{-3, "0:00"}, Case{std::nan(""), "0:00"},
                          Case{1.0 / 0.0, "0:00"}})
        EXPECT_EQ(formatClock(c.seconds), c.text) << c.seconds;
}

TEST(UiRows, MenuRowsStepByRowHeightPlusGapAndHitTheFirstHolder) {
    const std::vector<UiRow> rows = menuListRows(3, 100, 200, 300, 40);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // A row of 40 and a gap of 12 make a step of 52, so the tops are at 200, 252 and 304.
        EXPECT_FLOAT_EQ(rows[i].y, 200 + 52.0f * i);
        EXPECT_FLOAT_EQ(rows[i].x, 100);
        EXPECT_FLOAT_EQ(rows[i].width, 300);
        EXPECT_EQ(rows[i].index, i);
    }
    EXPECT_TRUE(menuListRows(0, 0, 0, 10, 10).empty());
    // The top edge of a row belongs to it, so y 252 is in row 1. Row 0 ends at 240, which puts 245
    // in the gap, and x 400 is 100 + 300, just outside.
    ASSERT_NE(hitRow(rows, {150, 252}), nullptr);
    EXPECT_EQ(hitRow(rows, {150, 252})->index, 1);
    EXPECT_EQ(hitRow(rows, {150, 245}), nullptr);  // the gap between rows
    EXPECT_EQ(hitRow(rows, {400, 210}), nullptr);  // right edge is outside
    std::vector<UiRow> overlapping{{0, 0, 10, 10, 7}, {0, 0, 20, 20, 8}};
    // Where rows overlap the first in the vector wins, and the result carries that row's own
    // index, 7, not its position.
    EXPECT_EQ(hitRow(overlapping, {5, 5})->index, 7);
}

TEST(UiModalRows, ClicksKeysAndWheelSelectAndActivate) {
    const std::vector<UiRow> rows = menuListRows(4, 100, 100, 200, 40);  // rows at y 100, 152, 204, 256
    struct Case {
        const char* what;
        int row;
        ModalRowInput input;
        int after;
        bool moved, activate;
    };
    // A click on a row selects and activates it but does not count as moved. A click between rows
    // is swallowed, while one beside them lets the keys through. Back beats next, and next is
    // applied before select, so both in one frame activate the new row. Clamping a bad index is
    // not a move either.
    const Case cases[] = {
        {"nothing", 2, {}, 2, false, false},
        {"click on a row", 0, {.clicked = true, .pointer = {150, 210}}, 2, false, true},
        {"click in a gap does nothing", 1, {.clicked = true, .pointer = {150, 145}}, 1, false, false},
        {"click beside the rows falls through to keys", 1, {.clicked = true, .pointer = {10, 10}, .next = true}, 2,
         true, false},
        {"back selects row 0 and activates", 3, {.back = true, .next = true}, 0, false, true},
        {"previous wraps", 0, {.previous = true}, 3, true, false},
        {"next wraps", 3, {.next = true}, 0, true, false},
        {"wheel", 1, {.wheel = 1}, 2, true, false},
        {"select activates the row", 2, {.select = true}, 2, false, true},
        {"move and select in one frame", 2, {.next = true, .select = true}, 3, true, true},
        {"an index out of range is clamped", 9, {}, 3, false, false},
        {"a negative index is clamped", -4, {.select = true}, 0, false, true},
    };
    for (const Case& c : cases) {
        int row = c.row;
        const ModalRowStep step = stepModalRows(row, rows, c.input);
        EXPECT_EQ(row, c.after) << c.what;
        EXPECT_EQ(step.moved, c.moved) << c.what;
        EXPECT_EQ(step.activate, c.activate) << c.what;
    }
    int row = 5;
    const ModalRowStep none = stepModalRows(row, {}, {.select = true});
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(none.activate) << "nothing to carry out in an empty list";
}

TEST(UiTextureCover, CropsTheLongerSideInFloatingPoint) {
    struct Case {
        int tw, th;
        Rectangle dest;
        Rectangle source;
    };
    // The side that is too long is cut equally at both ends. For 300 x 200 into a square the full
    // height stays, the width becomes 200, and x is (300 - 200) / 2 = 50. In the last case the
    // width stays, the height is 280 / 1.5 = 186.67, and half of the remaining 13.33 is y.
    const Case cases[] = {
        {300, 200, {0, 0, 100, 100}, {50, 0, 200, 200}},
        {200, 300, {0, 0, 100, 100}, {0, 50, 200, 200}},
        {400, 100, {0, 0, 200, 100}, {100, 0, 200, 100}},
        // 3:2 is wider than 7:5, though both truncate to 1 in integers.
        {300, 200, {0, 0, 140, 100}, {10, 0, 280, 200}},
        {280, 200, {0, 0, 150, 100}, {0, 6.6666667f, 280, 186.66667f}},
    };
    for (const Case& c : cases) {
        const Rectangle s = textureCoverSource(c.tw, c.th, c.dest);
        EXPECT_NEAR(s.x, c.source.x, 0.01) << c.tw << "x" << c.th;
        EXPECT_NEAR(s.y, c.source.y, 0.01) << c.tw << "x" << c.th;
        EXPECT_NEAR(s.width, c.source.width, 0.01) << c.tw << "x" << c.th;
        EXPECT_NEAR(s.height, c.source.height, 0.01) << c.tw << "x" << c.th;
    }
}

// Drawing tests share one hidden window.
struct UiKitDrawing : ::testing::Test {
    // Runs once for the suite, not once per test. Textures belong to this window's graphics
    // context, so tests unload theirs before the suite closes it.
    static void SetUpTestSuite() { ASSERT_TRUE(test::openTestWindow(640, 400)); }
    static void TearDownTestSuite() { CloseWindow(); }
};

TEST_F(UiKitDrawing, EveryFilledShapeShowsWhateverItsPointOrder) {
    BeginDrawing();
    ClearBackground(BLACK);
    const Color fill{40, 200, 90, 255};
    const Color outline{250, 250, 250, 255};
    const Direction dirs[] = {Direction::Left, Direction::Down, Direction::Up, Direction::Right};
    for (int i = 0; i < 4; ++i)
        drawNoteGlyph({60.0f + 100 * i, 60}, dirs[i], 60, fill, outline, 1, NoteShape::Arrows);
    drawNoteGlyph({60, 180}, Direction::Left, 60, fill, outline, 1, NoteShape::Bars);
    drawNoteGlyph({160, 180}, Direction::Left, 60, fill, outline, 1, NoteShape::Circles);
    drawNoteGlyph({260, 180}, Direction::Left, 60, fill, outline, 1, NoteShape::Diamonds);
    // The value 9 names no shape, and the probe below expects a diamond for it.
    drawNoteGlyph({360, 180}, Direction::Left, 60, fill, outline, 1, static_cast<NoteShape>(9));
    // On screen y grows downwards, so this order turns clockwise and the next one
    // counter-clockwise. Raylib wants triangles counter-clockwise and culls the others, so
    // fillTriangleFan has to cope with both.
    const Vector2 clockwise[] = {{460, 150}, {520, 150}, {520, 210}, {460, 210}};
    const Vector2 counter[] = {{540, 150}, {540, 210}, {600, 210}, {600, 150}};
    fillTriangleFan(clockwise, 4, fill);
    fillTriangleFan(counter, 4, fill);
    drawNoteGlyph({60, 320}, Direction::Up, 60, fill, outline, 0, NoteShape::Diamonds);  // fully transparent
    // Read before EndDrawing, which swaps the buffers.
    const test::Frame frame = test::readFrame();
    EndDrawing();

    struct Probe {
        int x, y;
        bool filled;
        const char* what;
    };
    // Each point is a glyph centre plus an offset. Left and right arrows differ in where the head
    // lies, so the point beside the shaft, 22 above the centre, must stay unfilled to show that
    // the left arrow is not just a block.
    const Probe probes[] = {
        {60 - 20, 60, true, "left arrow, head"},    {60 + 20, 60, true, "left arrow, shaft"},
        {60, 60 - 22, false, "left arrow, beside the shaft"},
        {160, 60 + 20, true, "down arrow, head"},   {260, 60 - 20, true, "up arrow, head"},
        {360 + 20, 60, true, "right arrow, head"},  {360 - 20, 60, true, "right arrow, shaft"},
        {60, 180, true, "bar"},                     {60 + 30, 180 + 10, true, "bar, wide side"},
        {160 + 22, 180, true, "circle"},            {260 + 25, 180, true, "diamond, right corner"},
        {260, 180 - 25, true, "diamond, top corner"}, {360, 180 + 20, true, "unknown shape as diamond"},
        {490, 180, true, "clockwise fan"},          {570, 180, true, "counter-clockwise fan"},
        {60, 320, false, "transparent glyph"},
    };
    for (const Probe& p : probes) {
        const Color got = frame.at(p.x, p.y);
        // Compares two booleans, so a probe marked false fails if the fill colour does show up
        // there.
        EXPECT_EQ(near(got, fill, 8), p.filled) << p.what << ": " << describe(got);
    }
    // The circle's centre dot is the outline colour at 0.42 alpha over the fill.
    EXPECT_FALSE(near(frame.at(160, 180), fill, 8)) << describe(frame.at(160, 180));
}

TEST_F(UiKitDrawing, BackdropDrawsHeaderRuleFooterGridAndTitles) {
    Settings s;
    s.theme = 1;
    const UiPalette p = uiPalette(s);
    BeginDrawing();
    drawBackdrop(s, "Song Select", "Imported 3 charts.");
    const test::Frame frame = test::readFrame();
    EndDrawing();
    // Header: panelRaised at alpha 137 over the background.
    const Color header = lerpColor(p.background, p.panelRaised, 137 / 255.0f);
    EXPECT_TRUE(near(frame.at(600, 50), header, 3)) << describe(frame.at(600, 50));
    // An alpha of 204 is 0.8. With theme 1 red goes from 19 towards 242, so 19 + 0.8 * 223 is
    // about 197; green comes to 97 and blue to 129.
    const Color rule = lerpColor(p.background, p.accent, 204 / 255.0f);
    EXPECT_TRUE(near(frame.at(600, 105), rule, 3)) << describe(frame.at(600, 105));
    const Color footer = lerpColor(p.background, p.panel, 183 / 255.0f);
    EXPECT_TRUE(near(frame.at(600, 395), footer, 3)) << describe(frame.at(600, 395));
    // Grid lines are faint but not the plain background.
    EXPECT_TRUE(near(frame.at(330, 150), p.background, 2)) << describe(frame.at(330, 150));
    // A one-pixel line lights the column at or just left of its x.
    auto lineAt = [&](const test::Frame& f, int x, int y) {
        // The pixel 10 to the right serves as the plain reference, so the test needs no exact line
        // colour, only a difference.
        return !sameColor(f.at(x, y), f.at(x + 10, y)) || !sameColor(f.at(x - 1, y), f.at(x + 10, y));
    };
    EXPECT_TRUE(lineAt(frame, 320, 150));
    // The horizontal line is found by comparing two heights in one column, and row 175 is accepted
    // as well as 176.
    EXPECT_TRUE(!sameColor(frame.at(330, 176), frame.at(330, 150)) || !sameColor(frame.at(330, 175), frame.at(330, 150)));
    // Some title pixels are lit in the text colours.
    auto anyNear = [&](int x0, int y0, int x1, int y1, Color c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (near(frame.at(x, y), c, 40)) return true;
        return false;
    };
    EXPECT_TRUE(anyNear(44, 26, 200, 62, p.text)) << "product title";
    EXPECT_TRUE(anyNear(46, 70, 200, 92, p.accentAlt)) << "screen title";
    EXPECT_TRUE(anyNear(44, 354, 200, 374, p.text)) << "status line";

    // Without the grid the middle is plain; an empty status draws nothing.
    s.backgroundGrid = false;
    BeginDrawing();
    drawBackdrop(s, "", "");
    const test::Frame plain = test::readFrame();
    EndDrawing();
    EXPECT_FALSE(lineAt(plain, 320, 150));
    EXPECT_TRUE(sameColor(plain.at(330, 176), plain.at(330, 150)));
    EXPECT_TRUE(sameColor(plain.at(330, 175), plain.at(330, 150)));
    // Row 362 runs through the band where the status text was found before, so any leftover glyph
    // would break the plain footer colour.
    for (int x = 44; x < 200; x += 2) ASSERT_TRUE(sameColor(plain.at(x, 362), footer) || near(plain.at(x, 362), footer, 3));
}

TEST_F(UiKitDrawing, MenuListHighlightsOnlyTheSelectedRow) {
    Settings s;
    const UiPalette p = uiPalette(s);
    const std::vector<std::string> items{"Play", "Settings", "Quit"};
    BeginDrawing();
    ClearBackground(BLACK);
    const std::vector<UiRow> rows = drawMenuList(s, items, 1, 100, 100, 300, 40);
    // Drawn in the same frame further down, at y 300, where its first row would cover the point
    // checked for blankness below.
    const std::vector<UiRow> none = drawMenuList(s, {}, 0, 100, 300, 300, 40);
    const test::Frame frame = test::readFrame();
    EndDrawing();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(none.empty());
    // The hit row of the selected item keeps the unshifted rectangle.
    EXPECT_FLOAT_EQ(rows[1].x, 100);
    EXPECT_FLOAT_EQ(rows[1].width, 300);
    // Accent bar at rowX + 8 .. + 13 (rowX drifts 5 to 7 px) only on row 1.
    EXPECT_TRUE(near(frame.at(100 + 7 + 10, 152 + 20), p.accent, 10)) << describe(frame.at(117, 172));
    EXPECT_FALSE(near(frame.at(100 + 7 + 10, 100 + 20), p.accent, 10));
    EXPECT_TRUE(near(frame.at(250, 100 + 35), p.panel, 3)) << describe(frame.at(250, 135));
    // Nothing below the list for the empty list.
    EXPECT_TRUE(frame.blank(250, 320));

    BeginDrawing();
    ClearBackground(BLACK);
    // Index 7 is past the three items. It must highlight nothing, so it is not clamped to the last
    // row.
    drawMenuList(s, items, 7, 100, 100, 300, 40);
    const test::Frame outside = test::readFrame();
    EndDrawing();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(near(outside.at(117, 120 + 52 * i), p.accent, 10)) << i;
}

TEST_F(UiKitDrawing, ButtonTextStaysInsideItsButton) {
    const Color fill{30, 30, 60, 255};
    const Color border{90, 90, 90, 255};
    const Color ink{250, 250, 250, 255};
    // Looks for the ink colour only, which is far from fill and border, so a hit means text and
    // not the button itself.
    auto inkIn = [&](const test::Frame& f, Rectangle r) {
        for (int y = int(r.y); y < int(r.y + r.height); ++y)
            for (int x = int(r.x); x < int(r.x + r.width); ++x)
                if (near(f.at(x, y), ink, 60)) return true;
        return false;
    };
    BeginDrawing();
    ClearBackground(BLACK);
    drawSmallButton({20, 20, 90, 28}, "A very long button caption indeed", fill, border, ink);
    drawSmallButton({20, 80, 90, 28}, "OK", fill, border, ink);
    drawButton({200, 20, 200, 80}, "Play", "Solo dance", fill, border, ink);
    drawLabelValue({200, 140, 120, 50}, "Percent", "99.99999999999999%", ink, uiPaletteForTheme(0));
    const std::string full = "100.00%";
    // Four pixels less than the value needs at 23 points, so it overflows only slightly and can be
    // made to fit by shrinking instead of cutting.
    const float tight = static_cast<float>(MeasureText(full.c_str(), 23) - 4);
    drawLabelValue({200, 200, tight, 50}, "Percent", full, ink, uiPaletteForTheme(0));
    const test::Frame f = test::readFrame();
    EndDrawing();
    EXPECT_TRUE(inkIn(f, {24, 24, 82, 20})) << "caption drawn";
    EXPECT_FALSE(inkIn(f, {0, 20, 20, 28})) << "caption cut before the left edge";
    EXPECT_FALSE(inkIn(f, {110, 20, 60, 28})) << "caption cut before the right edge";
    EXPECT_TRUE(inkIn(f, {50, 84, 30, 20}));
    EXPECT_TRUE(inkIn(f, {208, 28, 184, 24})) << "title";
    EXPECT_TRUE(inkIn(f, {208, 52, 184, 24})) << "sub-label";
    // The cell spans x 200 to 320, so ink from 320 onwards would be overflow.
    EXPECT_FALSE(inkIn(f, {320, 160, 60, 30})) << "value cut to the cell width";
    // A value a little too wide shrinks and stays inside its cell.
    EXPECT_TRUE(inkIn(f, {200 + tight - 14, 222, 14, 22}));
    EXPECT_FALSE(inkIn(f, {200 + tight + 1, 222, 20, 22}));
    EXPECT_EQ(fitText(full, fitFontSize(full, 23, static_cast<int>(tight)), tight), full)
        << "one point smaller fits whole, so nothing is cut";
}

TEST_F(UiKitDrawing, AvatarBoxShowsTheUpperCaseInitialOrAQuestionMark) {
    Settings s;
    const UiPalette p = uiPalette(s);
    const Color border{250, 250, 250, 255};
    // Draws one box in a frame of its own and returns which inner pixels are lit. The scan starts
    // 10 pixels inside the box because the border has the same colour as the letter.
    auto litPixels = [&](std::string_view name) {
        BeginDrawing();
        ClearBackground(BLACK);
        drawAvatarBox(p, {10, 10, 80, 80}, nullptr, name, border);
        const test::Frame f = test::readFrame();
        EndDrawing();
        std::vector<bool> lit;
        for (int y = 20; y < 80; ++y)
            for (int x = 20; x < 80; ++x) lit.push_back(near(f.at(x, y), border, 60));
        return lit;
    };
    EXPECT_EQ(litPixels("kay"), litPixels("K"));
    EXPECT_EQ(litPixels(""), litPixels("?"));
    // Guards the two equalities above, which would also hold if no letter were drawn at all.
    EXPECT_NE(litPixels("kay"), litPixels("?"));
    // A name starting with a multi-byte character shows that character, not a broken byte.
    EXPECT_NE(litPixels("\xc3\xa9lan"), litPixels("\xc3"));
}

TEST_F(UiKitDrawing, TextureCoverDrawsNothingIntoAnEmptyRectangle) {
    kestrove::TempDir dir;
    const std::filesystem::path png = dir.path / "shot.png";
    BeginDrawing();
    ClearBackground(RED);
    EndDrawing();
    TakeScreenshot(png.string().c_str());
    const Texture2D t = LoadTexture(png.string().c_str());
    ASSERT_NE(t.id, 0u);
    BeginDrawing();
    ClearBackground(BLACK);
    // A zero height, a zero width and a texture without an id must each draw nothing. The fourth
    // call uses a full rectangle and proves that the texture works, so the blank areas are not due
    // to a failed load.
    drawTextureCover(t, {10, 10, 50, 0}, WHITE);
    drawTextureCover(t, {10, 10, 0, 50}, WHITE);
    drawTextureCover(Texture2D{}, {100, 10, 50, 50}, WHITE);
    drawTextureCover(t, {200, 10, 50, 50}, WHITE);
    const test::Frame f = test::readFrame();
    EndDrawing();
    UnloadTexture(t);
    EXPECT_TRUE(f.blank(10, 10));
    EXPECT_TRUE(f.blank(12, 30));
    EXPECT_TRUE(f.blank(120, 30));
    EXPECT_TRUE(near(f.at(225, 35), RED, 4)) << describe(f.at(225, 35));
}

// Lets the image worker finish the slot's decode, then takes it as a frame would.
ImageFailure settle(TextureSlot& slot) {
    // An unchanged or failed path starts no decode, so there may be nothing to wait for. The time
    // limit turns a stuck worker into a test failure instead of a hang.
    if (isImageDecodePending(slot.decode)) {
        EXPECT_TRUE(waitForImageDecode(slot.decode, std::chrono::seconds(20))) << "the image worker hung";
    }
    // The texture appears only through this call, and its return value reports a failure of the
    // decode just taken.
    return pollTextureSlot(slot);
}

TEST_F(UiKitDrawing, TextureSlotFollowsThePathAndRemembersFailures) {
    kestrove::TempDir dir;
    const std::filesystem::path good = dir.path / "good.png";
    const std::filesystem::path bad = dir.path / "bad.png";
    BeginDrawing();
    ClearBackground(BLUE);
    EndDrawing();
    TakeScreenshot(good.string().c_str());
    ASSERT_TRUE(std::filesystem::exists(good));

    TextureSlot slot;
    // Starting a decode sets pendingPath at once, while path and texture change only after the
    // poll in settle.
    syncTexturePath(slot, good);
    EXPECT_EQ(slot.texture.id, 0u) << "the slot shows nothing while the worker decodes";
    EXPECT_EQ(slot.pendingPath, good);
    EXPECT_EQ(settle(slot), ImageFailure::None);
    ASSERT_NE(slot.texture.id, 0u);
    EXPECT_EQ(slot.path, good);
    const unsigned int firstId = slot.texture.id;
    syncTexturePath(slot, good);
    EXPECT_EQ(slot.texture.id, firstId) << "an unchanged path does not reload";
    EXPECT_FALSE(isImageDecodePending(slot.decode));

    // A missing file empties the slot and is picked up once it appears.
    const std::filesystem::path later = dir.path / "later.png";
    syncTexturePath(slot, later);
    EXPECT_EQ(slot.texture.id, 0u);
    EXPECT_TRUE(slot.path.empty());
    // The second sync with the file still missing must not queue a decode. Absence is not
    // remembered as a failure, or the copy made next would be passed over.
    syncTexturePath(slot, later);
    EXPECT_FALSE(isImageDecodePending(slot.decode));
    std::filesystem::copy_file(good, later);
    syncTexturePath(slot, later);
    settle(slot);
    EXPECT_NE(slot.texture.id, 0u);
    EXPECT_EQ(slot.path, later);

    // A file that does not decode is not re-read until it changes: a good image
    // put in its place with the same modification time stays unseen.
    { std::ofstream(bad, std::ios::binary) << "not an image"; }
    // Taken after the stream above has closed, so it is the time the slot will see when the decode
    // fails.
    const auto badTime = std::filesystem::last_write_time(bad);
    syncTexturePath(slot, bad);
    EXPECT_EQ(settle(slot), ImageFailure::Unreadable);
    EXPECT_EQ(slot.texture.id, 0u);
    EXPECT_EQ(slot.failedPath, bad);
    std::filesystem::copy_file(good, bad, std::filesystem::copy_options::overwrite_existing);
    // Overwriting changed the modification time. Putting the old one back leaves the content as
    // the only difference, which the slot does not look at.
    std::filesystem::last_write_time(bad, badTime);
    syncTexturePath(slot, bad);
    EXPECT_FALSE(isImageDecodePending(slot.decode)) << "retried a failed file whose time did not change";
    std::filesystem::last_write_time(bad, badTime + std::chrono::seconds(5));
    syncTexturePath(slot, bad);
    settle(slot);
    EXPECT_NE(slot.texture.id, 0u) << "a changed file is tried again";

    // Leaving a path while its decode runs drops the decode; nothing arrives late.
    syncTexturePath(slot, good);
    // An empty path means no picture: it cancels the running decode and clears the texture left
    // from the bad.png step.
    syncTexturePath(slot, {});
    EXPECT_FALSE(isImageDecodePending(slot.decode));
    EXPECT_EQ(pollTextureSlot(slot), ImageFailure::None);
    EXPECT_EQ(slot.texture.id, 0u);
    EXPECT_TRUE(slot.path.empty());
    unloadTextureSlot(slot);
}

TEST_F(UiKitDrawing, TextureSlotRefusesAnOversizedPictureOnceWithoutDecodingIt) {
    kestrove::TempDir dir;
    // The signature and header of a 60000 x 60000 PNG and nothing more.
    const unsigned char giant[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    // Decoding 60000 x 60000 pixels at four bytes each would take 14.4 GB, so the size has to be
    // judged from the header.
    const std::filesystem::path path = dir.path / "background.png";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // slot looks at it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(giant), sizeof giant);
    // The counter also covers runs from other tests, so only its change across this test has a
    // meaning. No change shows that the picture was refused before the decoder started.
    const uint64_t runs = imageDecoderRuns();
    TextureSlot slot;
    syncTexturePath(slot, path);
    EXPECT_EQ(settle(slot), ImageFailure::TooLarge);
    // Repeats what a frame loop does. The failure is handed out once by settle, and later frames
    // must neither report it again nor start a new attempt.
    for (int frame = 0; frame < 3; ++frame) {
        syncTexturePath(slot, path);
        EXPECT_EQ(pollTextureSlot(slot), ImageFailure::None) << "reported or retried again";
    }
    EXPECT_FALSE(isImageDecodePending(slot.decode));
    EXPECT_EQ(slot.texture.id, 0u);
    EXPECT_EQ(imageDecoderRuns(), runs);
}

}  // namespace
}  // namespace kestrove
