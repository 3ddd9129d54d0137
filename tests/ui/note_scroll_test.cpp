/*
 * Checks the arithmetic that turns a note's beat and time into a place and an opacity. A Match
 * supplies the current beat and clock, Settings supply the speed mode and fades, and the results
 * are compared with figures worked out by hand. The stages are tested apart: the progress and
 * alpha cases take literal inputs, so a fault in scroll distance does not spread into them.
 */
#include <gtest/gtest.h>

#include "core/options.h"
#include "core/settings.h"
#include "engine/engine_fixtures.h"
#include "engine/match.h"
#include "ui/note_scroll.h"

namespace kestrove {
namespace {

using fixtures::chartOf;
using fixtures::tap;

// A 120-BPM chart (beat = 2 x time) at clock 1.5, so the current beat is 3.
Match matchAtBeatThree(double maxBpm = 120) {
    // maxBpm is set before loading and must affect only the MMod divisor; the caller asserts that
    // the beat is still 3 even with a top BPM of 0.5.
    Chart chart = chartOf({tap(1, 0), tap(2, 1), tap(3, 2), tap(4, 3)});
    chart.maxBpm = maxBpm;
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chart);
    match.clock = 1.5;
    return match;
}

TEST(NoteScrollOffset, EachSpeedModeMeasuresTheDistanceItsOwnWay) {
    struct Case {
        const char* what;
        int32_t mode;
        double maxBpm;
        double beat;
        double time;
        double expected;
    };
    // MMod gives 650 * 2 / 120 = 10.83 and CMod 1.0 * 650 / 60 = 10.83 for the same note. The CMod
    // rows pass beat 99, so a result that used beats would be far off.
    const Case cases[] = {
        {"XMod: x2 times beats ahead", 0, 120, 5, 2.5, 2 * (5 - 3)},
        {"XMod: behind the line is negative", 0, 120, 2.5, 1.25, 2 * (2.5 - 3)},
        {"MMod: beats over the top BPM", 2, 120, 5, 2.5, 650.0 * 2 / 120},
        {"MMod: a top BPM below 1 divides by 1", 2, 0.5, 5, 2.5, 650.0 * 2},
        {"CMod: seconds ahead", 1, 120, 99, 2.5, 1.0 * 650 / 60},
        {"unknown mode scrolls like CMod", 7, 120, 99, 2.5, 1.0 * 650 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        settings.speedMode = c.mode;
        settings.xMod = 2;
        settings.mMod = 650;
        settings.cMod = 650;
        const Match match = matchAtBeatThree(c.maxBpm);
        ASSERT_NEAR(match.currentBeat(), 3.0, 1e-9);
        EXPECT_NEAR(noteScrollOffset(match, c.beat, c.time, settings), c.expected, 1e-9);
    }
}

TEST(NoteScrollOffset, WithoutAChartBeatsRunAt126Bpm) {
    Match match;
    // The time argument is 0 in both calls below, ten seconds behind the clock, so a positive 4
    // can only come from beats.
    match.clock = 10;
    Settings settings;
    settings.speedMode = static_cast<int32_t>(SpeedMode::MMod);
    settings.mMod = 126;
    // Current beat 21; four beats ahead at 126 BPM is 4 units with mMod = 126.
    EXPECT_NEAR(noteScrollOffset(match, 25, 0, settings), 4.0, 1e-9);
    settings.speedMode = static_cast<int32_t>(SpeedMode::XMod);
    settings.xMod = 1;
    EXPECT_NEAR(noteScrollOffset(match, 25, 0, settings), 4.0, 1e-9);
}

TEST(NoteProgress, ReceptorAtZeroSpawnAtEightAndClampedPastTheLine) {
    // Progress is 1 - offset / 8, held between 0 and 1.12: 9 would give -0.125 and becomes 0,
    // -0.85 gives 1.10625 just under the cap, and -3 would give 1.375.
    const struct {
        double offset;
        float progress;
    } cases[] = {{0, 1.0f}, {8, 0.0f}, {9, 0.0f}, {4, 0.5f}, {-0.85, 1.10625f}, {-3, 1.12f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(noteProgress(c.offset), c.progress) << c.offset;
}

TEST(HiddenSuddenAlpha, FadesFollowTheModifiers) {
    struct Case {
        const char* what;
        float hidden;
        float sudden;
        float progress;
        float expected;
    };
    // The half-way rows are (0.66 - 0.38) / 0.56 = 0.5 and (0.34 - 0.08) / 0.52 = 0.5. A strength
    // of 0.5 removes only half the opacity once the fade is complete.
    const Case cases[] = {
        {"no modifier", 0, 0, 0.5f, 1},
        {"hidden 1: still full at 0.38", 1, 0, 0.38f, 1},
        {"hidden 1: half way between 0.38 and 0.94", 1, 0, 0.66f, 0.5f},
        {"hidden 1: gone at 0.94", 1, 0, 0.94f, 0},
        {"hidden 1: gone past the line", 1, 0, 1.1f, 0},
        {"hidden 0.5: halves at the line", 0.5f, 0, 1.0f, 0.5f},
        {"sudden 1: nothing before 0.08", 0, 1, 0.05f, 0},
        {"sudden 1: full from 0.6", 0, 1, 0.6f, 1},
        {"sudden 1: half way between 0.08 and 0.6", 0, 1, 0.34f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;
        settings.hidden = c.hidden;
        settings.sudden = c.sudden;
        EXPECT_NEAR(hiddenSuddenAlpha(c.progress, settings), c.expected, 1e-5);
    }
}

TEST(HiddenSuddenAlpha, BothTogetherMultiply) {
    Settings settings;
    settings.hidden = 1;
    settings.sudden = 1;
    auto smooth = [](float g) { return g * g * (3 - 2 * g); };
    // Hidden fades from 0.38 over 0.56, Sudden from 0.08 over 0.52.
    const float expected = (1 - smooth(0.12f / 0.56f)) * smooth(0.42f / 0.52f);
    EXPECT_NEAR(hiddenSuddenAlpha(0.5f, settings), expected, 1e-5);
}

}  // namespace
}  // namespace kestrove
