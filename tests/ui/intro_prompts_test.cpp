/*
 * Pins the wording and the pixels of the skip-intro hint, the two-player skip prompt and the
 * versus header. Texts and the button rectangle are compared directly; the drawing tests run once
 * per window size, open a window, render frames on a black background and sample small regions of
 * them. Sample positions are derived from the button rectangle or the window width, so they follow
 * the layout at both sizes. The window must be open before a frame is rendered, so each drawing
 * test asserts on it first.
 */
#include "ui/intro_prompts.h"

#include <gtest/gtest.h>

#include "ui/screen_test_support.h"

namespace kestrove {
namespace {

using test::Frame;

// A chart whose first note lies 10 s in: the intro can be skipped at clock 0.
Match introMatch() {
    Chart chart;
    chart.title = "Long Intro";
    Note note;
    note.time = 10;
    note.beat = 20;
    chart.notes.push_back(note);
    chart.sortNotes();
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chart);
    return match;
}

TEST(IntroPromptTexts, NameTheSkipKeyEvenWhenUnbound) {
    Settings s;
    s.setKey(InputAction::SkipIntro, KEY_SPACE);
    EXPECT_EQ(skipIntroHintText(s), "Skip Intro  Space");
    EXPECT_EQ(skipIntroPromptText(s, true).title, "Other player wants to skip the intro");
    EXPECT_EQ(skipIntroPromptText(s, true).detail, "Press Space to accept.");
    EXPECT_EQ(skipIntroPromptText(s, false).title, "Skip request sent");
    EXPECT_EQ(skipIntroPromptText(s, false).detail, "Waiting for the other player to accept.");
    // Key code 0 stands for no binding. The expectation is built from keyName(0) instead of a
    // literal, so it holds whatever name an unbound key is given.
    s.setKey(InputAction::SkipIntro, 0);
    EXPECT_EQ(skipIntroHintText(s), "Skip Intro  " + keyName(0));
    EXPECT_EQ(skipIntroPromptText(s, true).detail, "Press " + keyName(0) + " to accept.");
    // The button hangs from the right edge and keeps its size: x + width is w - 214 + 170 = w -
    // 44, so at 1280 it spans 1066 to 1236.
    for (int w : {1920, 1280, 800}) {
        const Rectangle r = skipIntroButtonRectFor(w);
        EXPECT_FLOAT_EQ(r.x, w - 214.0f);
        EXPECT_FLOAT_EQ(r.y, 116);
        EXPECT_FLOAT_EQ(r.width, 170);
        EXPECT_FLOAT_EQ(r.height, 42);
    }
}

// Holds no state of its own. Each test reads its size from GetParam() and opens its own window.
struct IntroDrawing : ::testing::TestWithParam<test::WindowSize> {};

TEST_P(IntroDrawing, HintAndPromptShowOnlyInsideTheSkipWindow) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    s.theme = 1;
    const UiPalette p = uiPalette(s);
    Match match = introMatch();
    ASSERT_TRUE(canSkipIntro(match));
    const Rectangle hint = skipIntroButtonRectFor(W);
    // 520 px wide and centred: at 1920 it spans 700 to 1220, at 1280 it spans 380 to 900. Both end
    // left of the hint, so one frame can show the two without mixing their samples.
    const Rectangle prompt{W / 2.0f - 260, 116, 520, 92};

    // The first flag is the other player's request, the second this player's own. Setting both
    // here tests which one wins; the later frames use false/true and false/false.
    const Frame shown = test::renderFrame(
        [&] {
            ClearBackground(BLACK);
            drawSkipIntroHint(s, match);
            drawSkipIntroPrompt(s, match, true, true);
        },
        "intro-prompt");
    // A point near the top left corner, above the text line, where just the translucent panel over
    // black is visible.
    EXPECT_TRUE(test::near(shown.at(int(hint.x + 20), int(hint.y + 4)), test::over(BLACK, p.panel, 224), 3));
    // The strip reaches from 2 px above the top edge to 2 px below it, so the outline is found on
    // whichever side of the edge its pixels land.
    EXPECT_TRUE(test::anyNear(shown, {hint.x + 20, hint.y - 2, 10, 4}, test::over(BLACK, p.accentAlt, 163), 12));
    EXPECT_TRUE(test::anyNear(shown, {hint.x + 10, hint.y + 10, hint.width - 20, 22}, p.text, 40)) << "hint text";
    // The other player's request wins: accent outline, accept line in accentAlt.
    EXPECT_TRUE(test::anyNear(shown, {prompt.x + 200, prompt.y - 2, 10, 4}, test::over(BLACK, p.accent, 178), 12));
    EXPECT_TRUE(test::anyNear(shown, {prompt.x + 22, 170, 200, 18}, p.accentAlt, 40));

    const Frame sent = test::renderFrame([&] {
        ClearBackground(BLACK);
        drawSkipIntroPrompt(s, match, false, true);
    });
    EXPECT_TRUE(test::anyNear(sent, {prompt.x + 200, prompt.y - 2, 10, 4}, test::over(BLACK, p.accentAlt, 178), 12));
    // The outline is accentAlt in this state too, so the region stays 22 px in from the left and
    // well below the top edge; a match here could come only from the detail line.
    EXPECT_FALSE(test::anyNear(sent, {prompt.x + 22, 170, 300, 18}, p.accentAlt, 40));

    const Frame nobodyAsked = test::renderFrame([&] {
        ClearBackground(BLACK);
        drawSkipIntroPrompt(s, match, false, false);
    });
    // Tolerance 0: without a request not a single pixel of the prompt area may change.
    EXPECT_TRUE(test::allNear(nobodyAsked, prompt, BLACK, 0));

    // Past the skip window both vanish, even with a request pending.
    match.clock = 9.5;
    // At 9.5 s only half a second is left before the note at 10 s, which no longer counts as
    // skippable.
    ASSERT_FALSE(canSkipIntro(match));
    const Frame late = test::renderFrame([&] {
        ClearBackground(BLACK);
        drawSkipIntroHint(s, match);
        drawSkipIntroPrompt(s, match, true, true);
    });
    EXPECT_TRUE(test::allNear(late, hint, BLACK, 0));
    EXPECT_TRUE(test::allNear(late, prompt, BLACK, 0));
}

TEST_P(IntroDrawing, HintTextFitsItsBoxWithALongKeyName) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    s.setKey(InputAction::SkipIntro, KEY_KP_ENTER);
    const UiPalette p = uiPalette(s);
    const Match match = introMatch();
    const Rectangle hint = skipIntroButtonRectFor(W);
    const Frame f = test::renderFrame([&] {
        ClearBackground(BLACK);
        drawSkipIntroHint(s, match);
    });
    // Proves that text was drawn at all; without this the two black-strip checks below would also
    // pass for a missing label.
    EXPECT_TRUE(test::anyNear(f, {hint.x + 4, hint.y + 8, hint.width - 8, 26}, p.text, 40));
    // Both strips start 2 px outside the box, which leaves room for the outline, and would catch
    // up to 38 px of overflowing text.
    EXPECT_TRUE(test::allNear(f, {hint.x - 40, hint.y, 38, hint.height}, BLACK, 0)) << "text left of the box";
    EXPECT_TRUE(test::allNear(f, {hint.x + hint.width + 2, hint.y, 38, hint.height}, BLACK, 0)) << "right of it";
}

TEST_P(IntroDrawing, VersusHeaderLabelsBothSidesWithinTheirRoom) {
    const auto [W, H] = GetParam();
    test::ScreenWindow window(W, H);
    ASSERT_TRUE(window.ok);
    Settings s;
    const Rectangle leftLabel{60, 190, 260, 26};
    const Rectangle rightLabel{W - 320.0f, 190, 260, 26};
    auto header = [&](std::string_view a, std::string_view b, const std::string& shot = "") {
        return test::renderFrame(
            [&] {
                ClearBackground(BLACK);
                drawVersusHeader(s, a, b, nullptr, nullptr);
            },
            shot);
    };
    const Frame named = header("kestrel", "An extremely long opponent name that will not fit", "versus-header");
    const Frame empty = header("", "");
    const Frame explicitNames = header("P1", "P2");
    // An empty name must give exactly the same pixels as the literal P1 or P2, which pins the
    // fallback names without reading text from the image.
    EXPECT_TRUE(test::sameRegion(empty, explicitNames, leftLabel));
    EXPECT_TRUE(test::sameRegion(empty, explicitNames, rightLabel));
    // The right label ends at W - 70; the long one is cut to 180 px.
    EXPECT_TRUE(test::allNear(named, {W - 68.0f, 190, 60, 26}, BLACK, 0));
    EXPECT_TRUE(test::anyNear(named, {W - 80.0f, 190, 10, 26}, uiPalette(s).text, 60));
    // A label of 180 px ending at W - 70 starts at W - 250. The strip covers W - 290 to W - 251,
    // so at 1920 nothing may show from 1630 to 1669.
    EXPECT_TRUE(test::allNear(named, {W - 70.0f - 180 - 40, 190, 39, 26}, BLACK, 0));
    // The avatar boxes sit at both sides, outlined in accent and accentAlt.
    EXPECT_TRUE(test::anyNear(named, {68, 140, 4, 20}, test::over(BLACK, uiPalette(s).accent, 122), 12));
    // Mirrors the left strip: 68 to 72 and W - 72 to W - 68 both straddle an outline 70 px from
    // the window edge.
    EXPECT_TRUE(test::anyNear(named, {W - 72.0f, 140, 4, 20}, test::over(BLACK, uiPalette(s).accentAlt, 122), 12));
}

INSTANTIATE_TEST_SUITE_P(Sizes, IntroDrawing,
                         ::testing::Values(test::WindowSize{1920, 1080}, test::WindowSize{1280, 720}), test::sizeName);

}  // namespace
}  // namespace kestrove
