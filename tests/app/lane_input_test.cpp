#include "app/lane_input.h"

#include <gtest/gtest.h>

#include "core/input_actions.h"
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

}  // namespace
}  // namespace kestrove
