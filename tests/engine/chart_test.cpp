#include "engine/chart.h"

#include <gtest/gtest.h>

#include "core/hash.h"

namespace kestrove {
namespace {

Note makeNote(double time, int lane, int id = 0) {
    Note n;
    n.time = time;
    n.lane = static_cast<Direction>(lane);
    n.id = id;
    return n;
}

TEST(ChartModel, NotesWithinOneMicrosecondSortByLane) {
    Chart chart;
    chart.notes = {makeNote(1.0000005, 3), makeNote(1.0, 0), makeNote(2.000002, 0), makeNote(2.0, 3)};
    chart.sortNotes();
    EXPECT_EQ(chart.notes[0].lane, Direction::Left);
    EXPECT_EQ(chart.notes[1].lane, Direction::Right);
    // 2 us apart: by time whatever the lanes.
    EXPECT_EQ(chart.notes[2].time, 2.0);
    EXPECT_EQ(chart.notes[3].time, 2.000002);
}

TEST(ChartModel, EqualNotesKeepInputOrderAndIdsRenumber) {
    Chart chart;
    chart.notes = {makeNote(1.0, 2, 9), makeNote(1.0000003, 2, 9), makeNote(0.5, 1, 9)};
    chart.notes[0].beat = 10;
    chart.notes[1].beat = 20;
    chart.notes[0].judged = true;
    chart.sortNotes();
    EXPECT_EQ(chart.notes[1].beat, 10);
    EXPECT_EQ(chart.notes[2].beat, 20);
    for (size_t i = 0; i < chart.notes.size(); ++i) {
        EXPECT_EQ(chart.notes[i].id, static_cast<int>(i + 1));
        EXPECT_FALSE(chart.notes[i].judged);
    }
}

TEST(ChartModel, ClusterChainsNeverBreakTheOrder) {
    // A chain of notes each 0.6 us after the previous: raw pairwise comparison
    // is not transitive here; the sort must still be a valid strict order.
    Chart chart;
    for (int i = 0; i < 200; ++i) chart.notes.push_back(makeNote(1.0 + i * 0.0000006, (7 * i) % 4));
    chart.sortNotes();
    ASSERT_EQ(chart.notes.size(), 200u);
    for (size_t i = 1; i < chart.notes.size(); ++i) {
        EXPECT_LE(static_cast<int>(chart.notes[i - 1].lane), static_cast<int>(chart.notes[i].lane));
    }
}

TEST(ChartModel, LastNoteTimeIsLatestEndAndHoldRuleIsStrict) {
    Chart chart;
    Note longHold = makeNote(1.0, 0);
    longHold.endTime = 50.0;
    Note almostHold = makeNote(10.0, 1);
    almostHold.endTime = 10.0001;
    chart.notes = {almostHold, longHold};
    chart.sortNotes();
    EXPECT_EQ(chart.firstNoteTime, 1.0);
    EXPECT_EQ(chart.lastNoteTime, 50.0);
    EXPECT_FALSE(chart.notes[1].isHold());

    Chart empty;
    empty.firstNoteTime = 3;
    empty.lastNoteTime = 4;
    empty.sortNotes();
    EXPECT_EQ(empty.firstNoteTime, 3);
    EXPECT_EQ(empty.lastNoteTime, 4);
}

TEST(ChartModel, TapsBeforeTheClockStartStayTaps) {
    // A tap's end is 0, which lies after the head of a tap placed before the
    // play clock's start; that tap must not read as a hold ending at 0.
    Chart chart;
    chart.notes = {makeNote(-3.0, 0), makeNote(-1.5, 1)};
    chart.sortNotes();
    for (const Note& note : chart.notes) {
        EXPECT_FALSE(note.isHold()) << note.time;
        EXPECT_EQ(note.endOrTime(), note.time);
    }
    EXPECT_EQ(chart.lastNoteTime, -1.5);
    Note hold = makeNote(-3.0, 2);
    hold.endTime = 1.0;
    EXPECT_TRUE(hold.isHold());
}

TEST(ChartModel, ShuffleSeedHashesIdentity) {
    Chart chart;
    EXPECT_EQ(chart.shuffleSeed(), fnv1a32("|||0"));
    chart.title = "T";
    chart.meter = -3;
    EXPECT_EQ(chart.shuffleSeed(), fnv1a32("T|||-3"));
}

TEST(ChartModel, NamesFallBackToUnknown) {
    EXPECT_STREQ(judgementName(static_cast<Judgement>(7)), "Unknown");
    EXPECT_STREQ(directionName(static_cast<Direction>(-1)), "Unknown");
    EXPECT_STREQ(noteKindName(NoteKind::Defense), "Defense");
    EXPECT_STREQ(judgementName(Judgement::Marvelous), "Marvelous");
}

}  // namespace
}  // namespace kestrove
