#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rl/raylib.h"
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
    for (const Case& c : {Case{"Kestrove", 10}, Case{"Wide WWW", 20}, Case{"Hold the line!", 32}, Case{"MMMM", 60}}) {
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

INSTANTIATE_TEST_SUITE_P(Renderers, RlTextDraw, ::testing::Values("", "software"),
                         [](const auto& info) { return std::string(info.param[0] ? "Software" : "Accelerated"); });

}  // namespace
