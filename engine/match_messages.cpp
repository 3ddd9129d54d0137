/*
 * Turns a HitResult into status text and pop-up data in two steps. The free functions decide what
 * a result says and return nothing when the display should stay as it is; the Match methods at the
 * end store the answer in the match's message strings and event list. Holds and bursts are
 * recognised by their label text, so changing "Hold OK" or "Burst" where results are built also
 * changes what is shown here. Events age by frame time and are erased once past their life.
 */
#include "engine/match_messages.h"

#include <algorithm>

#include "engine/match.h"

namespace kestrove {
namespace {

bool isJudged(Judgement judgement) { return judgement >= Judgement::Bad && judgement <= Judgement::Marvelous; }

std::string laneName(int lane) { return directionName(static_cast<Direction>(lane)); }

std::string number(int value) { return std::to_string(value); }

}  // namespace

std::optional<std::string> playerMessageFor(const HitResult& r) {
    // A completed hold is told apart by its label alone, since updateHolds sets no judgement on
    // it; this test therefore has to come before the judgement tests.
    if (r.label == "Hold OK") {
        if (r.kind == NoteKind::Attack && r.junkSent > 0) return "Hold queued " + number(r.junkSent);
        if (r.kind == NoteKind::Defense && r.junkCleared > 0) return "Hold clear " + number(r.junkCleared);
        // A completed hold that moved no junk leaves the former line standing.
        return std::nullopt;
    }
    if (r.judgement == Judgement::Empty) return r.label;
    const std::string name = judgementName(r.judgement);
    if (r.judgement == Judgement::Miss) return "Miss " + std::string(noteKindName(r.kind)) + " " + laneName(r.lane);
    if (!isJudged(r.judgement)) return name + " " + laneName(r.lane);
    if (r.kind == NoteKind::Attack) return name + " attack queued " + number(r.junkSent);
    if (r.kind == NoteKind::Defense) {
        // For a defense hit junkSent is the counter, mentioned when it is above 0.
        if (r.junkSent <= 0) return name + " clear " + number(r.junkCleared);
        return name + " clear " + number(r.junkCleared) + " / counter " + number(r.junkSent);
    }
    return name + " " + laneName(r.lane);
}

std::optional<std::string> botMessageFor(const HitResult& r, MatchMode mode) {
    const std::string prefix = mode == MatchMode::BotBattle ? "Bot" : "P2";
    if (r.label == "Hold OK") {
        if (r.kind == NoteKind::Attack && r.junkSent > 0) return prefix + " hold queued " + number(r.junkSent);
        if (r.kind == NoteKind::Defense && r.junkCleared > 0) return prefix + " hold clear " + number(r.junkCleared);
        return std::nullopt;
    }
    if (r.judgement == Judgement::Empty) return r.label;
    const std::string name = judgementName(r.judgement);
    if (r.judgement == Judgement::Miss) return prefix + " miss " + laneName(r.lane);
    if (!isJudged(r.judgement)) return prefix + " " + name;
    if (r.kind == NoteKind::Attack) return prefix + " " + name + " queued " + number(r.junkSent);
    if (r.kind == NoteKind::Defense) {
        if (r.junkSent <= 0) return prefix + " " + name + " clear";
        return prefix + " " + name + " clear / counter " + number(r.junkSent);
    }
    return prefix + " " + name;
}

std::optional<HitEvent> hitEventFor(int side, const HitResult& r) {
    if (r.label == "Hold OK") return std::nullopt;
    if (r.judgement == Judgement::Empty && r.label.empty()) return std::nullopt;
    HitEvent event;
    event.side = side;
    event.lane = r.lane;
    event.kind = static_cast<int>(r.kind);
    event.judgement = static_cast<int>(r.judgement);
    event.offset = r.offset;
    event.junkSent = r.junkSent;
    event.burst = r.label == "Burst";
    if (r.judgement == Judgement::Empty || event.burst) event.text = r.label;
    return event;
}

void appendHitEvent(std::vector<HitEvent>& events, HitEvent event) {
    events.push_back(std::move(event));
    if (events.size() > kMaxHitEvents) {
        // New events go to the back, so the oldest are at the front: with 25 events, one is erased
        // here.
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - kMaxHitEvents));
    }
}

void ageHitEvents(std::vector<HitEvent>& events, float dt) {
    for (HitEvent& event : events) event.age += dt;
    std::erase_if(events, [](const HitEvent& e) { return e.age > (e.burst ? kBurstEventLife : kHitEventLife); });
}

void Match::updatePlayerMessage(const HitResult& result) {
    if (std::optional<std::string> text = playerMessageFor(result)) {
        playerMessage = std::move(*text);
        // The age restarts with new text alone, so a result without a message does not prolong the
        // old one.
        messageAge = 0;
    }
}

void Match::updateBotMessage(const HitResult& result) {
    if (std::optional<std::string> text = botMessageFor(result, mode)) botMessage = std::move(*text);
}

void Match::pushHitEvent(int side, const HitResult& result) {
    // Any side other than 0 is stored as 1.
    if (std::optional<HitEvent> event = hitEventFor(side == 0 ? 0 : 1, result)) appendHitEvent(hitEvents, std::move(*event));
}

}  // namespace kestrove
