/*
 * Generates the endless taps of a battle without a chart and checks their timing, numbering and
 * mix of kinds. Each fillUntil call adds taps to a side up to a time horizon and remembers where
 * it stopped, so later calls continue from there. Lanes and kinds come from a seeded random source
 * held by the generator, which makes the order and number of draws part of its behaviour.
 */
#include "engine/note_generator.h"

#include <gtest/gtest.h>

#include "engine/player_state.h"

namespace kestrove {
namespace {

TEST(NoteGenerator, RegularTapsStartAtTwoSecondsOneABeat) {
    NoteGenerator generator(1337, 126);
    PlayerState side("ryx");
    generator.fillUntil(side, 1.999);
    EXPECT_TRUE(side.notes.empty());
    generator.fillUntil(side, 2.0);  // a horizon equal to nextTime adds that note
    ASSERT_EQ(side.notes.size(), 1u);
    generator.fillUntil(side, 2.0 + 60.0 / 126.0);
    ASSERT_EQ(side.notes.size(), 2u);
    EXPECT_EQ(side.notes[0].time, 2.0);
    EXPECT_EQ(side.notes[0].id, 1);
    EXPECT_EQ(side.notes[0].beat, 0);
    EXPECT_DOUBLE_EQ(side.notes[1].time, 2.0 + 60.0 / 126.0);
    EXPECT_EQ(side.notes[1].id, 2);
    EXPECT_EQ(side.notes[1].beat, 1);
}

TEST(NoteGenerator, ExtraTapEveryEighthBeatFromStepFourteen) {
    NoteGenerator generator(4242, 126);
    PlayerState side("p2");
    // The half interval of slack keeps rounding from losing step 30, while step 31 stays out of
    // reach.
    generator.fillUntil(side, 2.0 + 30.5 * generator.interval);
    // Steps 0..30 plus extras after 14, 22 and 30.
    ASSERT_EQ(side.notes.size(), 31u + 3u);
    int extras = 0;
    for (size_t i = 1; i < side.notes.size(); ++i) {
        EXPECT_GE(side.notes[i].time, side.notes[i - 1].time);
        EXPECT_EQ(side.notes[i].id, static_cast<int>(i + 1));
        // An extra tap carries the beat of the tap before it although it sounds half an interval
        // later, so equal beats pick out the extras.
        if (side.notes[i].beat == side.notes[i - 1].beat) {
            ++extras;
            const int step = static_cast<int>(side.notes[i].beat);
            EXPECT_TRUE(step == 14 || step == 22 || step == 30) << step;
            EXPECT_NEAR(side.notes[i].time - side.notes[i - 1].time, generator.interval * 0.5, 1e-9);
        }
    }
    EXPECT_EQ(extras, 3);
}

TEST(NoteGenerator, TapsAreBattleTapsAboutHalfAttack) {
    NoteGenerator generator(1337, 126);
    PlayerState side("ryx");
    generator.fillUntil(side, 2.0 + 5000 * generator.interval);
    int attacks = 0;
    for (const Note& note : side.notes) {
        EXPECT_FALSE(note.isHold());
        EXPECT_NE(note.kind, NoteKind::Dance);
        EXPECT_GE(static_cast<int>(note.lane), 0);
        EXPECT_LE(static_cast<int>(note.lane), 3);
        attacks += note.kind == NoteKind::Attack ? 1 : 0;
    }
    // About 5600 taps put the expected random spread near 0.007, so 0.03 leaves ample room around
    // 0.54.
    EXPECT_NEAR(static_cast<double>(attacks) / side.notes.size(), 0.54, 0.03);
}

TEST(NoteGenerator, DrawsLaneThenUniformForEachNote) {
    NoteGenerator generator(77, 126);
    // The same seed replays the generator's draws outside it. Swapping the two draws, or adding a
    // third, would change every generated battle; the final comparison of the sources catches an
    // extra draw.
    RandomSource copy(77);
    const Note note = generator.makeNote(3.0);
    EXPECT_EQ(static_cast<int>(note.lane), drawLane(copy));
    EXPECT_EQ(note.kind, drawUniform(copy) < 0.54 ? NoteKind::Attack : NoteKind::Defense);
    EXPECT_EQ(generator.random, copy);
}

TEST(NoteGenerator, SeedsDifferAndResetDoesNotRepeat) {
    // Takes the generator by reference, so its random state moves on between calls.
    auto lanes = [](NoteGenerator& generator) {
        PlayerState side("x");
        generator.fillUntil(side, 2.0 + 40 * generator.interval);
        std::vector<int> result;
        for (const Note& note : side.notes) result.push_back(static_cast<int>(note.lane));
        return result;
    };
    NoteGenerator first(1337, 126);
    NoteGenerator second(4242, 126);
    const std::vector<int> a = lanes(first);
    EXPECT_NE(a, lanes(second));
    // Reset rewinds the time, ids and steps but not the random source, so the next round gets new
    // lanes.
    first.reset(2.0);
    EXPECT_EQ(first.nextId, 1);
    EXPECT_EQ(first.step, 0);
    EXPECT_NE(a, lanes(first));
    PlayerState side("x");
    // An infinite horizon adds nothing; filling up to it would never finish.
    first.fillUntil(side, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(side.notes.empty());
}

}  // namespace
}  // namespace kestrove
