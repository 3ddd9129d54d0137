/*
 * Turns hit results into status lines and short-lived hit events, and checks both the wording and
 * the lifetime. The first tests feed hand-built results straight to the message functions, so each
 * rule is seen without a running round. The last test goes through Match, where update, press and
 * updateHolds produce the results and the match stores the lines, the event list and one message
 * age.
 */
#include "engine/match_messages.h"

#include <gtest/gtest.h>

#include "engine/match.h"
#include "engine_fixtures.h"

namespace kestrove {
namespace {

using fixtures::chartOf;
using fixtures::hold;
using fixtures::kAllHeld;
using fixtures::tap;

// Judged rows in the table below can leave the label empty, because their text comes from the
// judgement, kind, lane and junk counts. The label matters for Empty results, where it tells a
// finished hold from a stray press.
HitResult result(Judgement judgement, NoteKind kind, int lane, int sent = 0, int cleared = 0, std::string label = "") {
    HitResult r;
    r.judgement = judgement;
    r.kind = kind;
    r.lane = lane;
    r.junkSent = sent;
    r.junkCleared = cleared;
    r.label = std::move(label);
    return r;
}

TEST(MatchMessages, StatusLinesForEveryResult) {
    struct Case {
        HitResult result;
        const char* player;  // nullptr: unchanged
        const char* bot;     // in BotBattle
    };
    // A "Hold OK" result yields a line only when its kind has something to report: junk sent for
    // Attack, junk cleared for Defense. With zero junk, or for Dance, the old line stays. In the
    // last row lane 7 has no direction name, hence "Unknown", and kind 5 takes the same plain form
    // as Dance.
    const Case cases[] = {
        {result(Judgement::Empty, NoteKind::Attack, 0, 1, 0, "Hold OK"), "Hold queued 1", "Bot hold queued 1"},
        {result(Judgement::Empty, NoteKind::Defense, 0, 0, 1, "Hold OK"), "Hold clear 1", "Bot hold clear 1"},
        {result(Judgement::Empty, NoteKind::Dance, 0, 0, 0, "Hold OK"), nullptr, nullptr},
        {result(Judgement::Empty, NoteKind::Attack, 0, 0, 0, "Hold OK"), nullptr, nullptr},
        {result(Judgement::Empty, NoteKind::Attack, 1, 0, 0, "Empty"), "Empty", "Empty"},
        {result(Judgement::Empty, NoteKind::Dance, 1, 0, 0, "Hold released"), "Hold released", "Hold released"},
        {result(Judgement::Miss, NoteKind::Attack, 0, 0, 0, "Miss"), "Miss Attack Left", "Bot miss Left"},
        {result(Judgement::Great, NoteKind::Attack, 3, 1), "Great attack queued 1", "Bot Great queued 1"},
        {result(Judgement::Good, NoteKind::Defense, 2, 0, 1), "Good clear 1", "Bot Good clear"},
        {result(Judgement::Perfect, NoteKind::Defense, 2, 1, 2), "Perfect clear 2 / counter 1",
         "Bot Perfect clear / counter 1"},
        {result(Judgement::Great, NoteKind::Dance, 2), "Great Up", "Bot Great"},
        {result(Judgement::Bad, static_cast<NoteKind>(5), 7), "Bad Unknown", "Bot Bad"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> player = playerMessageFor(c.result);
        const std::optional<std::string> bot = botMessageFor(c.result, MatchMode::BotBattle);
        if (c.player) {
            // Comparing whole optionals makes a missing line fail the check instead of
            // dereferencing an empty optional.
            EXPECT_EQ(player, std::optional<std::string>(c.player));
        } else {
            EXPECT_EQ(player, std::nullopt) << c.result.label;
        }
        if (c.bot) {
            EXPECT_EQ(bot, std::optional<std::string>(c.bot));
        } else {
            EXPECT_EQ(bot, std::nullopt);
        }
    }
    // Against a second human the prefix changes from "Bot" to "P2"; the rest of the line is the
    // same.
    EXPECT_EQ(botMessageFor(result(Judgement::Miss, NoteKind::Attack, 0), MatchMode::LocalMultiplayer),
              std::optional<std::string>("P2 miss Left"));
}

TEST(MatchMessages, HitEventsCarryTextOnlyForLabelledResults) {
    // A completed hold and a default result give no event at all, so callers must test the
    // optional before using it.
    EXPECT_FALSE(hitEventFor(0, result(Judgement::Empty, NoteKind::Attack, 0, 1, 0, "Hold OK")));
    EXPECT_FALSE(hitEventFor(0, HitResult{}));
    // An ordinary judgement does give an event, but with empty text even though the result is
    // labelled "Great"; the judgement number carries that information.
    const std::optional<HitEvent> judged = hitEventFor(1, result(Judgement::Great, NoteKind::Attack, 2, 1, 0, "Great"));
    ASSERT_TRUE(judged);
    EXPECT_EQ(judged->side, 1);
    EXPECT_EQ(judged->text, "");
    EXPECT_EQ(judged->judgement, static_cast<int>(Judgement::Great));
    EXPECT_EQ(judged->junkSent, 1);
    EXPECT_FALSE(judged->burst);
    const std::optional<HitEvent> empty = hitEventFor(0, result(Judgement::Empty, NoteKind::Attack, 1, 0, 0, "Empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, "Empty");
    const std::optional<HitEvent> burst = hitEventFor(0, result(Judgement::Marvelous, NoteKind::Attack, 2, 5, 0, "Burst"));
    ASSERT_TRUE(burst);
    EXPECT_TRUE(burst->burst);
    EXPECT_EQ(burst->text, "Burst");
}

TEST(MatchMessages, ListKeepsTheNewestTwentyFour) {
    std::vector<HitEvent> events;
    // The lane serves as a serial number here. Appending 25 events to a list that holds 24 drops
    // lane 0 from the front and leaves 1 to 24 in order.
    for (int i = 0; i < 25; ++i) {
        HitEvent event;
        event.lane = i;
        appendHitEvent(events, event);
    }
    ASSERT_EQ(events.size(), 24u);
    EXPECT_EQ(events.front().lane, 1);
    EXPECT_EQ(events.back().lane, 24);
}

TEST(MatchMessages, EventsExpireByKind) {
    // Both events age together. The plain one survives 0.65 s and is gone at 0.70 s, while the
    // burst lasts through 0.80 s and is gone at 0.90 s.
    std::vector<HitEvent> events(2);
    events[1].burst = true;
    ageHitEvents(events, 0.65f);
    EXPECT_EQ(events.size(), 2u);  // not past the limit yet
    ageHitEvents(events, 0.05f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].burst);
    ageHitEvents(events, 0.1f);
    EXPECT_EQ(events.size(), 1u);  // 0.8 s
    ageHitEvents(events, 0.1f);
    EXPECT_TRUE(events.empty());
}

TEST(MatchMessages, MatchWritesLinesAndAgesThem) {
    Match match;
    match.setMode(MatchMode::Singleplayer);
    match.loadChart(chartOf({tap(2.0, 2), hold(3.0, 4.0, 1)}));
    match.update(2.0);
    // The press carries its own time, apart from the clock at 2.0: 2.05 is 50 ms after the note
    // and rates Great.
    match.press(0, 2, NoteKind::Dance, 2.05);
    EXPECT_EQ(match.playerMessage, "Great Up");
    ASSERT_EQ(match.hitEvents.size(), 1u);
    EXPECT_EQ(match.hitEvents[0].text, "");
    EXPECT_EQ(match.messageAge, 0);
    match.press(0, 0, NoteKind::Dance, 2.1);
    EXPECT_EQ(match.playerMessage, "Empty");
    EXPECT_EQ(match.hitEvents.back().text, "Empty");
    // A completed Dance hold changes neither line and adds no event.
    match.update(1.0);
    // The clock is now 3.0, the head of the hold. The next step takes it to 4.0, the hold's end,
    // so the updateHolds call below can complete it.
    match.press(0, 1, NoteKind::Dance, 3.0);
    match.update(1.0);
    // Taken after the press and the step, so that any difference later can only come from
    // completing the hold.
    const std::string line = match.playerMessage;
    const size_t events = match.hitEvents.size();
    match.updateHolds(0, kAllHeld, kAllHeld, kAllHeld);
    EXPECT_TRUE(match.players[0].notes.back().holdDone);
    EXPECT_EQ(match.playerMessage, line);
    EXPECT_EQ(match.hitEvents.size(), events);
    // The age stops at 10 however long the step is.
    match.update(30.0);
    EXPECT_EQ(match.messageAge, 10.0f);

    Match bot;
    // The default mode is a bot battle, which turns this Dance tap into an Attack note. One 5 s
    // step is enough for the bot to play it and for the idle player to miss it.
    bot.loadChart(chartOf({tap(2.0, 0)}));
    bot.setBotSkill(1.0);
    bot.update(5.0);
    EXPECT_EQ(bot.botMessage, "Bot Marvelous queued 2");
    EXPECT_EQ(bot.playerMessage, "Miss Attack Left");
    bot.messageAge = 3;
    // Writing a bot line this way does not restart the age, which stays at 3.
    bot.updateBotMessage(result(Judgement::Miss, NoteKind::Attack, 0));
    EXPECT_EQ(bot.messageAge, 3.0f);
}

}  // namespace
}  // namespace kestrove
