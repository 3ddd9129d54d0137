#include "app/lane_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/input_actions.h"
#include "core/input_frame.h"
#include "core/settings.h"
#include "engine/match.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_input_state.h"

namespace kestrove {
namespace {

struct LaneInput : ::testing::Test {
    Settings settings;
    Match match;

    void SetUp() override {
        rl::rlInputReset();
        settings.resetKeyBindings();
        // Dance keys apart from the defense keys, so each can be pressed alone.
        settings.setKey(InputAction::P1DefenseLeft, KEY_Z);
        settings.setKey(InputAction::P1DefenseUp, KEY_X);
        Chart chart;
        chart.title = "Battle";
        Note note;
        note.lane = Direction::Up;
        note.time = 3.0;
        chart.notes = {note};
        chart.sortNotes();
        match.setMode(MatchMode::BotBattle);
        match.loadChart(chart);
    }
    void TearDown() override { rl::rlInputReset(); }

    void press(std::initializer_list<int> keys) {
        rl::rlInputReset();
        rl::rlInputNewFrame();
        for (int key : keys) rl::rlInputKey(key, true);
    }
};

TEST_F(LaneInput, PlayerTwoNeedsItsOwnAttackOrDefenseKey) {
    press({KEY_I});  // P2 Attack Up
    EXPECT_EQ(laneKeyPress(match, settings, 1, 2, 3.0), NoteKind::Attack);
    press({KEY_KP_8});  // P2 Defense Up
    EXPECT_EQ(laneKeyPress(match, settings, 7, 2, 3.0), NoteKind::Defense);  // any nonzero side is player two
    press({KEY_UP});  // a dance key means nothing to player two
    EXPECT_EQ(laneKeyPress(match, settings, 1, 2, 3.0), std::nullopt);
}

TEST_F(LaneInput, BothKeysPickDefenseWhileTheSideHasJunk) {
    press({KEY_I, KEY_KP_8});
    // Far from any note and without junk: Attack.
    EXPECT_EQ(laneKeyPress(match, settings, 1, 2, 10.0), NoteKind::Attack);
    // Near the battle note: its kind.
    EXPECT_EQ(laneKeyPress(match, settings, 1, 2, 3.0), match.nearestBattleNoteKind(1, 2, 3.0));
    ASSERT_GT(match.players[1].receiveJunk(0, 2, match.clock, 1.0, "Junk"), 0);
    EXPECT_EQ(laneKeyPress(match, settings, 1, 2, 10.0), NoteKind::Defense);
}

TEST_F(LaneInput, DanceKeyAloneOnlyHitsABattleNote) {
    press({KEY_UP});
    ASSERT_TRUE(match.nearestBattleNoteKind(0, 2, 3.1).has_value());
    EXPECT_EQ(laneKeyPress(match, settings, 0, 2, 3.1), match.nearestBattleNoteKind(0, 2, 3.1));
    EXPECT_EQ(laneKeyPress(match, settings, 0, 2, 3.5), std::nullopt);  // beyond 0.18 s
    press({});
    EXPECT_EQ(laneKeyPress(match, settings, 0, 2, 3.0), std::nullopt);
    press({KEY_X});
    EXPECT_EQ(laneKeyPress(match, settings, 0, 2, 9.0), NoteKind::Defense);
    EXPECT_EQ(laneKeyPress(match, settings, 0, 4, 3.0), std::nullopt);  // no such lane
}


// A frame collected at 50 s on the input clock whose step takes the match
// from 10.0 s to 10.016 s.
constexpr double kCollected = 50.0;
constexpr InputClock kClock{10.0, 10.016, kCollected};

InputFrame frameAt(double collectedAt) {
    InputFrame frame;
    startInputFrame(frame, collectedAt);
    return frame;
}

TEST(LaneInputClock, AChangeLiesBeforeTheCollectionByItsWallTime) {
    struct Case {
        double age;  // seconds before the collection
        double clock;
    };
    const Case cases[] = {
        {0, 10.016},
        {0.004, 10.012},
        {0.016, 10.0},
        {0.5, 10.0},     // before the previous collection: held at its clock
        {-0.003, 10.016}, // never after the collection
    };
    for (const Case& c : cases) EXPECT_NEAR(clockTimeOf(kClock, kCollected - c.age), c.clock, 1e-9) << c.age;
    EXPECT_EQ(clockTimeOf(kClock, std::nan("")), 10.016);
}

// The match clock runs in wall seconds at every rate (the rate lives in the
// note times), so the frame's step, not the rate, places a change.
TEST(LaneInputClock, TheFrameStepPlacesTheCollection) {
    Match match;
    match.clock = 4.0;
    const InputFrame frame = frameAt(kCollected);
    const InputClock before = inputClockBeforeStep(match, 0.02, frame);
    EXPECT_DOUBLE_EQ(before.previous, 4.0);
    EXPECT_DOUBLE_EQ(before.atCollection, 4.02);
    EXPECT_DOUBLE_EQ(before.collectedAt, kCollected);
    const InputClock stalled = inputClockBeforeStep(match, 1.0, frame);  // a stall is cut to 0.1 s
    EXPECT_DOUBLE_EQ(stalled.atCollection, 4.1);
    match.clock = 4.02;
    const InputClock after = inputClockAfterStep(match, 0.02, frame);
    EXPECT_DOUBLE_EQ(after.previous, 4.0);
    EXPECT_DOUBLE_EQ(after.atCollection, 4.02);
}

struct FramePresses : ::testing::Test {
    Settings settings;
    InputFrame frame = frameAt(kCollected);

    void key(int code, bool down, double age) { applyKeyChange(frame, code, down, kCollected - age); }
};

TEST_F(FramePresses, TwoPressesOfOneLaneKeepTheirOrderAndSpacing) {
    key(KEY_LEFT, true, 0.012);
    key(KEY_RIGHT, true, 0.010);
    key(KEY_LEFT, false, 0.008);
    key(KEY_LEFT, true, 0.003);
    const std::vector<LanePress> presses = lanePresses(settings, frame, kClock, 0, true);
    ASSERT_EQ(presses.size(), 3u);
    const int lanes[] = {0, 3, 0};
    const double times[] = {10.004, 10.006, 10.013};
    for (size_t i = 0; i < presses.size(); ++i) {
        EXPECT_EQ(presses[i].lane, lanes[i]) << i;
        EXPECT_NEAR(presses[i].time, times[i], 1e-9) << i;
        EXPECT_TRUE(presses[i].dance);
    }
    EXPECT_NEAR(presses[2].time - presses[0].time, 0.009, 1e-9);
}

TEST_F(FramePresses, OneChangeServesEveryActionOfItsKey) {
    key(KEY_UP, true, 0.002);  // P1 Dance Up and P1 Defense Up by default
    key(KEY_W, true, 0.001);   // P1 Attack Up
    std::vector<LanePress> presses = lanePresses(settings, frame, kClock, 0, false);
    // Attack and defense of one lane in one frame stay one press, at the first.
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_TRUE(presses[0].attack && presses[0].defense && presses[0].dance);
    EXPECT_NEAR(presses[0].time, 10.014, 1e-9);
    // Player two has other keys; solo play reads the dance keys only.
    EXPECT_TRUE(lanePresses(settings, frame, kClock, 1, false).empty());
    presses = lanePresses(settings, frame, kClock, 0, true);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_FALSE(presses[0].attack || presses[0].defense);
}

TEST_F(FramePresses, GamepadButtonsAreTimedLikeKeys) {
    frame.gamepadAvailable = true;
    applyGamepadButtonChange(frame, GAMEPAD_BUTTON_RIGHT_FACE_UP, true, kCollected - 0.005);  // P1 Attack Up (Split)
    const std::vector<LanePress> presses = lanePresses(settings, frame, kClock, 0, false);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].lane, 2);
    EXPECT_TRUE(presses[0].attack);
    EXPECT_NEAR(presses[0].time, 10.011, 1e-9);
    frame.gamepadAvailable = false;
    EXPECT_TRUE(lanePresses(settings, frame, kClock, 0, false).empty());
}

TEST_F(FramePresses, APressTheFrameKeptNoChangeForLandsAtTheCollection) {
    for (int code = 1; code < kInputKeyCount; ++code) {
        if (code != KEY_LEFT) key(code, true, 0.01);
    }
    ASSERT_EQ(frame.eventCount, kInputEventCount);
    key(KEY_LEFT, true, 0.004);
    ASSERT_TRUE(settings.actionPressed(InputAction::P1DanceLeft, frame));
    std::vector<LanePress> presses;
    for (const LanePress& p : lanePresses(settings, frame, kClock, 0, true)) {
        if (p.lane == 0) presses.push_back(p);
    }
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_DOUBLE_EQ(presses[0].time, 10.016);
}

TEST_F(FramePresses, KeysLetGoInTheFrameCarryTheirMoment) {
    key(KEY_LEFT, true, 0.5);   // down since before the frame
    key(KEY_DOWN, true, 0.5);
    startInputFrame(frame, kCollected);
    key(KEY_LEFT, false, 0.006);
    key(KEY_DOWN, false, 0.009);
    key(KEY_DOWN, true, 0.002);  // down again
    const HeldLanes held = heldLanes(settings, frame, kClock, 0);
    const auto dance = static_cast<size_t>(NoteKind::Dance);
    const auto defense = static_cast<size_t>(NoteKind::Defense);
    EXPECT_FALSE(held.dance[0]);
    EXPECT_NEAR(held.released[dance][0], 10.010, 1e-9);
    EXPECT_NEAR(held.released[defense][0], 10.010, 1e-9);  // the same key by default
    EXPECT_TRUE(held.dance[1]);
    EXPECT_TRUE(std::isnan(held.released[dance][1]));
    EXPECT_TRUE(std::isnan(held.released[dance][2]));  // never down
}

}  // namespace
}  // namespace kestrove
