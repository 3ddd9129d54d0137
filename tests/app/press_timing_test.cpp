// Presses are judged at the moment their key went down, carried from the
// platform's event time to the match clock, through the real frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app_harness.h"

extern "C" __attribute__((weak)) const char* __asan_default_options() { return "detect_leaks=0"; }

namespace kestrove::test {
namespace {

constexpr double kDt = kTestFrameSeconds;

// A key pushed before the next frame is collected at that frame's end and
// pressed in the frame after it, whose step takes the clock here.
double clockOfThatCollection(const AppHarness& h) { return h.app->match.clock + 2 * kDt; }

// Frames until input pushed now would be collected at or past `time`.
void runUntilCollectionReaches(AppHarness& h, double time) {
    for (int i = 0; i < 2000 && clockOfThatCollection(h) < time; ++i) h.frame();
}

const std::vector<ReplayInput>& recordedInputs(const AppHarness& h) { return h.app->replays.recording->inputs; }

// The note of a lane played by player one, first in chart order.
const Note& firstNoteOf(const AppHarness& h, int lane) {
    for (const Note& note : h.app->match.players[0].notes) {
        if (static_cast<int>(note.lane) == lane) return note;
    }
    ADD_FAILURE() << "no note in lane " << lane;
    return h.app->match.players[0].notes.front();
}

TEST(PressTiming, AKeyIsJudgedItsWallTimeBeforeTheCollectionAtEveryRate) {
    for (const float rate : {1.0f, 1.5f}) {
        SCOPED_TRACE(rate);
        AppHarness h;
        startWithSongs(h, {"Alpha"});
        h.app->settings.playbackRate = rate;
        startFirstSong(h);
        const Note& note = firstNoteOf(h, 0);
        const double noteTime = note.time;
        runUntilCollectionReaches(h, noteTime + 0.02);
        const double collected = clockOfThatCollection(h);
        // 12 ms of wall time before the collection is 12 ms of match clock
        // at any rate: the rate is already in the note times.
        pushKey(KEY_LEFT, true, 0.012);
        pushKey(KEY_LEFT, false);
        h.run(2);
        ASSERT_EQ(recordedInputs(h).size(), 1u);
        EXPECT_NEAR(recordedInputs(h)[0].time, collected - 0.012, 1e-9);
        ASSERT_FALSE(h.app->match.hitEvents.empty());
        EXPECT_NEAR(h.app->match.hitEvents.back().offset, collected - 0.012 - noteTime, 1e-9);
        EXPECT_TRUE(note.judged);
    }
}

TEST(PressTiming, TwoPressesOfALaneInOneFrameKeepTheirOrderAndSpacing) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h);
    const double noteTime = firstNoteOf(h, 0).time;
    runUntilCollectionReaches(h, noteTime + 0.01);
    const double collected = clockOfThatCollection(h);
    pushKey(KEY_LEFT, true, 0.014);
    pushKey(KEY_LEFT, false, 0.010);
    pushKey(KEY_LEFT, true, 0.004);
    pushKey(KEY_LEFT, false);
    h.run(2);
    const std::vector<ReplayInput>& inputs = recordedInputs(h);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_NEAR(inputs[0].time, collected - 0.014, 1e-9);
    EXPECT_NEAR(inputs[1].time - inputs[0].time, 0.010, 1e-9);
    // The first press took the lane's only note; the second found none.
    const PlayerState& one = h.app->match.players[0];
    EXPECT_EQ(one.marvelousCount, 1);
    EXPECT_EQ(one.emptyCount, 1);
}

struct Press {
    int lane;
    double offset;  // from the lane's note; a press beside a note counts as Empty
};

// A solo play of the four-note song with presses at fixed offsets, each a
// share of a frame before its collection, then the same play watched back at
// another frame rate: both judge every press the same.
TEST(PressTiming, AReplayOfTimedPressesPlaysBackWithTheSameJudgements) {
    AppHarness h;
    startWithSongs(h, {"Alpha"});
    startFirstSong(h);
    // Late by 179 ms the note is nearly out of reach: the press must come
    // before the frame whose step would miss it, in play as in playback.
    std::vector<Press> presses = {{0, -0.100}, {1, 0.0071}, {0, 0.5}, {2, 0.179}, {3, 0.0305}};
    const auto timeOf = [&h](const Press& p) { return firstNoteOf(h, p.lane).time + p.offset; };
    std::sort(presses.begin(), presses.end(), [&](const Press& a, const Press& b) { return timeOf(a) < timeOf(b); });
    std::vector<double> times;
    for (const Press& p : presses) times.push_back(timeOf(p));
    size_t next = 0;
    std::vector<double> ages;
    for (int i = 0; i < 1200 && h.screen() == Screen::Gameplay; ++i) {
        while (next < presses.size() && clockOfThatCollection(h) >= times[next]) {
            const int key = h.app->settings.keyFor(danceAction(presses[next].lane));
            ages.push_back(clockOfThatCollection(h) - times[next]);
            pushKey(key, true, ages.back());
            pushKey(key, false);
            ++next;
        }
        h.frame();
    }
    ASSERT_EQ(h.screen(), Screen::Results);
    ASSERT_EQ(next, presses.size());
    bool someAged = false;
    for (double age : ages) someAged = someAged || age > 0.001;
    EXPECT_TRUE(someAged);
    const PlayerState played = h.app->match.players[0];
    EXPECT_EQ(played.badCount, 1);
    EXPECT_EQ(played.emptyCount, 1);
    EXPECT_EQ(played.missCount, 0);

    const std::optional<Replay> replay = h.app->replays.loadLatestReplay(h.app->library.entries[0].id);
    ASSERT_TRUE(replay.has_value());
    ASSERT_EQ(replay->inputs.size(), presses.size());
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(replay->inputs[i].time, times[i], 1e-9) << i;

    h.tap(KEY_ESCAPE);
    ASSERT_EQ(h.screen(), Screen::SongSelect);
    h.app->fixedFrameSeconds = 1.0f / 30.0f;
    h.tap(KEY_P);
    ASSERT_EQ(h.screen(), Screen::Gameplay) << h.status();
    ASSERT_EQ(h.status().rfind("Replaying", 0), 0u) << h.status();
    playOn(h, false);
    ASSERT_EQ(h.screen(), Screen::Results);
    const PlayerState& watched = h.app->match.players[0];
    for (int j = static_cast<int>(Judgement::Empty); j <= static_cast<int>(Judgement::Marvelous); ++j) {
        EXPECT_EQ(watched.judgementCount(static_cast<Judgement>(j)), played.judgementCount(static_cast<Judgement>(j)))
            << j;
    }
    EXPECT_EQ(watched.points, played.points);
    EXPECT_EQ(watched.score, played.score);
    EXPECT_EQ(watched.maxCombo, played.maxCombo);
}

}  // namespace
}  // namespace kestrove::test
