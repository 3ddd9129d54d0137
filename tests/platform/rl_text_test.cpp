#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_text.h"
#include "platform/window_test_support.h"

namespace {

TEST(RlTextMeasure, FollowsTheSizeAndSpacingRulesWithoutAWindow) {
    ASSERT_FALSE(IsWindowReady());
    const Font font = GetFontDefault();
    EXPECT_EQ(MeasureText("", 20), 0);
    EXPECT_GT(MeasureText("Kestrove", 20), 0);
    // Sizes below 10 measure as 10.
    EXPECT_EQ(MeasureText("Kestrove", 4), MeasureText("Kestrove", 10));
    // MeasureText is MeasureTextEx with a spacing of size/10.
    for (int size : {10, 19, 20, 35, 60})
        EXPECT_EQ(MeasureText("Kestrove", size),
                  static_cast<int>(MeasureTextEx(font, "Kestrove", static_cast<float>(size), size / 10).x))
            << size;
    // Spacing is added between glyphs, not after the last.
    const float plain = MeasureTextEx(font, "abcd", 20, 0).x;
    EXPECT_FLOAT_EQ(MeasureTextEx(font, "abcd", 20, 3).x, plain + 9);
    // Bigger text is wider; a line's height is the size; lines stack.
    EXPECT_GT(MeasureText("Kestrove", 40), MeasureText("Kestrove", 20));
    EXPECT_FLOAT_EQ(MeasureTextEx(font, "Kestrove", 24, 2).y, 24);
    const Vector2 two = MeasureTextEx(font, "wide line\nx", 20, 2);
    EXPECT_FLOAT_EQ(two.x, MeasureTextEx(font, "wide line", 20, 2).x);
    EXPECT_GT(two.y, 40);
}

TEST(RlTextMeasure, BadUtf8BytesCountAsQuestionMarks) {
    const Font font = GetFontDefault();
    EXPECT_FLOAT_EQ(MeasureTextEx(font, "a\xff" "b", 20, 0).x, MeasureTextEx(font, "a?b", 20, 0).x);
    EXPECT_GT(MeasureTextEx(font, "caf\xc3\xa9", 20, 0).x, MeasureTextEx(font, "caf", 20, 0).x);
}

// Titles in scripts DejaVu Sans lacks measure with the fallback font's
// glyphs, not as a row of '?'.
TEST(RlTextMeasure, GlyphsTheMainFontLacksMeasureFromTheFallbackFont) {
    const Font font = GetFontDefault();
    const float question = MeasureTextEx(font, "?", 20, 0).x;
    for (const char* glyph : {"東", "紅", "さ", "ク", "한", "ー"}) {
        SCOPED_TRACE(glyph);
        const float width = MeasureTextEx(font, glyph, 20, 0).x;
        EXPECT_GT(width, 0);
        EXPECT_NE(width, question);
    }
    // A code point no font has is still a '?'.
    EXPECT_FLOAT_EQ(MeasureTextEx(font, "\xf3\xa0\x80\x80", 20, 0).x, question);
}

struct RlTextDraw : ::testing::TestWithParam<const char*> {
    void SetUp() override { ASSERT_TRUE(kestrove::test::openTestWindow(640, 200, GetParam())); }
    void TearDown() override { CloseWindow(); }
};

// Columns and rows that hold any drawn pixel inside a band.
struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Extent inkExtent(const kestrove::test::Frame& f, int y0, int y1) {
    Extent e;
    for (int y = std::max(0, y0); y < std::min(f.height, y1); ++y)
        for (int x = 0; x < f.width; ++x)
            if (!f.blank(x, y)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

TEST_P(RlTextDraw, DrawnTextCoversWhatMeasureTextSays) {
    SCOPED_TRACE(kestrove::test::rendererName());
    struct Case {
        const char* text;
        int size;
    };
    for (const Case& c : {Case{"Kestrove", 10}, Case{"Wide WWW", 20}, Case{"Hold the line!", 32}, Case{"MMMM", 60},
                          Case{"東方紅魔郷", 24}, Case{"さくらんぼ", 40}, Case{"Remix 한국", 30}}) {
        SCOPED_TRACE(c.text);
        for (int frame = 0; frame < 2; ++frame) {  // the second frame draws from the glyph cache
            BeginDrawing();
            ClearBackground(BLACK);
            DrawText(c.text, 20, 40, c.size, WHITE);
            const kestrove::test::Frame f = kestrove::test::readFrame();
            EndDrawing();
            const Extent e = inkExtent(f, 0, f.height);
            const int width = MeasureText(c.text, c.size);
            EXPECT_GE(e.left, 20);
            EXPECT_LE(e.left, 20 + c.size / 5);
            EXPECT_LE(e.right, 20 + width);
            EXPECT_GE(e.right, 20 + width - c.size / 4 - 1);
            EXPECT_GE(e.top, 40);
            EXPECT_LE(e.bottom, 40 + c.size + 1);
            EXPECT_GE(e.bottom, 40 + c.size / 2);
        }
    }
}

TEST_P(RlTextDraw, TextTakesItsTintAndTheCamera) {
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode2D(Camera2D{{100, 50}, {0, 0}, 0, 1});
    DrawTextEx(GetFontDefault(), "I", {10, 10}, 40, 4, RED);
    EndMode2D();
    const kestrove::test::Frame f = kestrove::test::readFrame();
    EndDrawing();
    const Extent e = inkExtent(f, 0, f.height);
    EXPECT_GE(e.left, 110);
    EXPECT_GE(e.top, 60);
    bool sawRed = false;
    for (int x = e.left; x <= e.right; ++x)
        sawRed = sawRed || kestrove::test::near(f.at(x, (e.top + e.bottom) / 2), RED, 2);
    EXPECT_TRUE(sawRed);
}

// Text too wide to keep whole goes glyph by glyph; both ways put every glyph
// on the same pixels.
TEST_P(RlTextDraw, WideTextDrawsLikeItsCachedPrefix) {
    std::string wide;
    while (wide.size() < 200) wide += "Hold the line, pass the burst. ";
    const std::string prefix = wide.substr(0, 24);
    kestrove::test::Frame frames[2];
    for (int i = 0; i < 2; ++i) {
        BeginDrawing();
        ClearBackground(BLACK);
        DrawText(i == 0 ? prefix.c_str() : wide.c_str(), 5, 20, 40, WHITE);
        frames[i] = kestrove::test::readFrame();
        EndDrawing();
    }
    const int prefixWidth = MeasureText(prefix.c_str(), 40);
    ASSERT_GT(MeasureText(wide.c_str(), 40), 2048);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 5 + prefixWidth - 20; ++x) differing += frames[0].at(x, y).r != frames[1].at(x, y).r;
    EXPECT_EQ(differing, 0);
}

// Lines no longer drawn give their atlas room to new ones, never the room of
// a line still on screen; a line made again looks as it did the first time.
TEST_P(RlTextDraw, ChangingTextNeverDisturbsTheTextThatStays) {
    constexpr int kDistinct = 90;  // more big lines than the atlas holds at once
    std::vector<std::size_t> firstLook(kDistinct);
    kestrove::test::Frame first;
    for (int frame = 0; frame < 2 * kDistinct; ++frame) {
        BeginDrawing();
        ClearBackground(BLACK);
        DrawText("Stays put", 10, 10, 30, WHITE);
        const std::string changing = "Score " + std::to_string(frame % kDistinct * 7919) + " combo x";
        DrawText(changing.c_str(), 10, 60, 110, WHITE);
        const kestrove::test::Frame f = kestrove::test::readFrame();
        EndDrawing();
        if (frame == 0) first = f;
        const std::size_t band = static_cast<std::size_t>(f.width) * 4 * 50;
        ASSERT_TRUE(std::equal(f.rgba.begin(), f.rgba.begin() + band, first.rgba.begin())) << "frame " << frame;
        const std::size_t look = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(f.rgba.data()) + band, f.rgba.size() - band));
        if (frame < kDistinct) firstLook[frame] = look;
        else ASSERT_EQ(look, firstLook[frame % kDistinct]) << "frame " << frame;
    }
}

// A line new in a frame is drawn glyph by glyph and kept whole from the next
// frame on; both ways it looks the same, and a text that changes every frame
// (a combo count) always shows.
TEST_P(RlTextDraw, NewTextLooksTheSameBeforeAndAfterItIsCached) {
    kestrove::test::Frame frames[3];
    for (int i = 0; i < 3; ++i) {
        BeginDrawing();
        ClearBackground(BLACK);
        DrawText("Combo 1234x", 10, 10, 30, WHITE);
        DrawText(("Hits " + std::to_string(100 + i)).c_str(), 10, 60, 20, WHITE);
        frames[i] = kestrove::test::readFrame();
        EndDrawing();
    }
    const std::size_t band = static_cast<std::size_t>(frames[0].width) * 4 * 50;
    EXPECT_TRUE(std::equal(frames[0].rgba.begin(), frames[0].rgba.begin() + band, frames[1].rgba.begin()));
    EXPECT_TRUE(std::equal(frames[1].rgba.begin(), frames[1].rgba.begin() + band, frames[2].rgba.begin()));
    for (const kestrove::test::Frame& f : frames) {
        const Extent e = inkExtent(f, 55, f.height);
        EXPECT_GE(e.top, 60);
        EXPECT_GE(e.right, 10 + MeasureText("Hits 100", 20) - 6);
    }
}

// In a line of mixed scripts the Latin glyphs stay DejaVu's and the CJK ones
// come from the fallback font, inked and not drawn as '?'.
TEST_P(RlTextDraw, MixedLatinAndJapaneseKeepsTheLatinGlyphs) {
    const char* texts[3] = {"Rank 東方", "Rank", "Rank ??"};
    kestrove::test::Frame frames[3];
    for (int i = 0; i < 3; ++i) {
        BeginDrawing();
        ClearBackground(BLACK);
        DrawText(texts[i], 10, 20, 40, WHITE);
        frames[i] = kestrove::test::readFrame();
        EndDrawing();
    }
    const int latinEnd = 10 + MeasureText("Rank", 40);
    const int end = 10 + MeasureText(texts[0], 40);
    int latinDiffering = 0, cjkInk = 0, cjkLikeQuestionMarks = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < latinEnd; ++x) latinDiffering += frames[0].at(x, y).r != frames[1].at(x, y).r;
        for (int x = latinEnd + 8; x < end; ++x) {
            cjkInk += !frames[0].blank(x, y);
            cjkLikeQuestionMarks += frames[0].at(x, y).r == frames[2].at(x, y).r;
        }
    }
    EXPECT_EQ(latinDiffering, 0);
    EXPECT_GT(cjkInk, 200);
    EXPECT_LT(cjkLikeQuestionMarks, 100 * (end - latinEnd - 8));
}

// A CJK ideograph of its own for each index.
std::string ideograph(int index) {
    const int codepoint = 0x4E00 + index * 7;
    return {static_cast<char>(0xE0 | (codepoint >> 12)), static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F)),
            static_cast<char>(0x80 | (codepoint & 0x3F))};
}

// When a new glyph finds every page full of what recent frames drew, the
// atlas starts afresh inside the frame. The label queued just before (its
// place is the first to be handed out again) and the line drawn after it
// still look as they should, in that frame and the next ones.
TEST_P(RlTextDraw, StartingTheAtlasAfreshInsideAFrameSparesWhatIsQueued) {
    auto frameOf = [](const std::function<void()>& draw) {
        BeginDrawing();
        ClearBackground(BLACK);
        DrawText("Stays put", 10, 10, 30, WHITE);
        draw();
        DrawText("New 1234", 10, 60, 30, WHITE);
        kestrove::test::Frame f = kestrove::test::readFrame();
        EndDrawing();
        return f;
    };
    auto warmUp = [&] {  // from the second frame on both labels are cached
        frameOf([] {});
        return frameOf([] {});
    };
    // How many big ideographs, drawn below the window, fit beside the labels.
    warmUp();
    int fit = 0;
    frameOf([&] {
        for (const std::uint64_t before = rl::textCacheCounters().flushedRebuilds;
             rl::textCacheCounters().flushedRebuilds == before && fit < 5000; ++fit)
            DrawText(ideograph(fit).c_str(), 0, 400, 200, WHITE);
    });
    ASSERT_LT(fit, 5000);
    --fit;  // the last one found no room
    // The same again in a new window: the pages are filled to the last place,
    // then in the next frame one more glyph needs room while the label is queued.
    CloseWindow();
    ASSERT_TRUE(kestrove::test::openTestWindow(640, 200, GetParam()));
    const kestrove::test::Frame reference = warmUp();
    std::string flood;  // too wide to keep whole, so drawn glyph by glyph
    for (int i = 0; i < fit; ++i) flood += ideograph(i);
    EXPECT_TRUE(frameOf([&] { DrawText(flood.c_str(), 0, 400, 200, WHITE); }).rgba == reference.rgba);
    const std::uint64_t before = rl::textCacheCounters().flushedRebuilds;
    EXPECT_TRUE(frameOf([&] { DrawText(ideograph(fit).c_str(), 0, 400, 200, WHITE); }).rgba == reference.rgba);
    EXPECT_EQ(rl::textCacheCounters().flushedRebuilds, before + 1);
    for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(frameOf([] {}).rgba == reference.rgba) << frame;
    EXPECT_LE(rl::textCacheCounters().pages, 3);
}

INSTANTIATE_TEST_SUITE_P(Renderers, RlTextDraw, ::testing::Values("", "software"),
                         [](const auto& info) { return std::string(info.param[0] ? "Software" : "Accelerated"); });

// A long session: far more distinct lines than the atlas holds, at sizes that
// change from screen to screen, and a label drawn every frame. Late in it a
// big grade letter is drawn for the first time and needs room of a height no
// row was cut for. Old lines are forgotten and the pages start afresh; nothing
// drawn is dropped and the atlas never grows past its page cap.
TEST(RlTextCache, ALongSessionOfChangingTextNeverDropsText) {
    ASSERT_TRUE(kestrove::test::openTestWindow(320, 180));
    constexpr int kFrames = 400, kLinesPerFrame = 500;  // 200,000 distinct lines
    constexpr int kScreenFrames = 50;
    const int screenSizes[4][3] = {{10, 13, 16}, {13, 16, 19}, {16, 19, 22}, {19, 22, 25}};
    auto drawLabel = [] { DrawText("Grade", 10, 10, 20, WHITE); };
    auto same = [](const kestrove::test::Frame& a, const kestrove::test::Frame& b, int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (a.at(x, y).r != b.at(x, y).r) return false;
        return true;
    };
    BeginDrawing();
    ClearBackground(BLACK);
    drawLabel();
    const kestrove::test::Frame reference = kestrove::test::readFrame();
    EndDrawing();
    kestrove::test::Frame gradeFirstShown;
    int line = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        BeginDrawing();
        ClearBackground(BLACK);
        drawLabel();
        // Drawn below the window: the cache does the same work, the renderer none.
        const int* sizes = screenSizes[frame / kScreenFrames % 4];
        for (int i = 0; i < kLinesPerFrame; ++i, ++line) {
            std::string text;
            for (int v = line;; v /= 36) {
                text += "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
                if (v < 36) break;
            }
            DrawText(text.c_str(), 10, 400, sizes[line % 3], WHITE);
        }
        // A results screen's grade for three frames (new in the first, cached in the others), each time another.
        const int results = frame / kScreenFrames;
        const bool grade = frame >= 250 && frame % kScreenFrames >= kScreenFrames - 3;
        const char letter[2] = {"SABCDF"[results % 6], '\0'};
        if (grade) DrawText(letter, 200, 20, 100 + results * 3, WHITE);
        const kestrove::test::Frame f = kestrove::test::readFrame();
        EndDrawing();
        ASSERT_TRUE(same(f, reference, 0, 150, 0, 40)) << "label, frame " << frame;
        ASSERT_LE(rl::textCacheCounters().pages, 3);
        if (!grade) continue;
        if (frame % kScreenFrames == kScreenFrames - 3) {
            gradeFirstShown = f;
            int ink = 0;
            for (int y = 0; y < f.height; ++y)
                for (int x = 190; x < f.width; ++x) ink += !f.blank(x, y);
            ASSERT_GT(ink, 500) << "grade, frame " << frame;
        }
        ASSERT_TRUE(same(f, gradeFirstShown, 190, f.width, 0, f.height)) << "grade, frame " << frame;
    }
    const rl::TextCacheCounters counters = rl::textCacheCounters();
    EXPECT_GT(counters.evictedLines, 150000u);
    EXPECT_GT(counters.rebuilds + counters.flushedRebuilds, 0u);
    CloseWindow();
}

}  // namespace
