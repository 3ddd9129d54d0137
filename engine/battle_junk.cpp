/*
 * Moves junk between the two players of a match. An attack, counter or burst puts timed deliveries
 * into the opponent's incomingJunk queue; landDueJunk later moves those whose arrival has come
 * into the per-lane counts in laneJunk, where units above the cap cost health instead. Clearing
 * works on both places, the queue first. Receiving and landing must be given the same clock,
 * because arrivals are stored as absolute times. The int results count units really queued, landed
 * or cleared, which can be fewer than asked for.
 */
#include "engine/battle_junk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/match.h"
#include "engine/player_state.h"

namespace kestrove {
namespace {

bool validLane(int lane) { return lane >= 0 && lane < 4; }

// Compares by enumerator order, so it holds only while every judged grade lies between Bad and
// Marvelous.
bool isJudged(Judgement judgement) { return judgement >= Judgement::Bad && judgement <= Judgement::Marvelous; }

bool isPerfectOrBetter(Judgement judgement) {
    return judgement == Judgement::Perfect || judgement == Judgement::Marvelous;
}

// Takes up to `wanted` units from the lane's deliveries in queue order,
// removing emptied ones; the units taken.
int takePending(std::vector<JunkDelivery>& queue, int lane, int wanted) {
    // With deliveries of 2 and 3 units in the lane and 4 wanted, the first is emptied and removed
    // and the second keeps 1. The other deliveries keep their order, so the queue stays sorted by
    // arrival.
    int taken = 0;
    for (JunkDelivery& delivery : queue) {
        if (taken >= wanted) break;
        if (delivery.lane != lane || delivery.amount <= 0) continue;
        const int take = std::min(delivery.amount, wanted - taken);
        delivery.amount -= take;
        taken += take;
    }
    std::erase_if(queue, [](const JunkDelivery& d) { return d.amount <= 0; });
    return taken;
}

}  // namespace

float burstGain(Judgement judgement, NoteKind kind) {
    static constexpr float kGain[5][3] = {
        {0, 1, 1},   // Bad
        {1, 3, 2},   // Good
        {3, 6, 5},   // Great
        {4, 9, 7},   // Perfect
        {5, 10, 8},  // Marvelous
    };
    // Rows count up from Bad and columns follow the numeric value of the kind, so reordering
    // either enum shifts the gains. Values outside the table earn nothing.
    const int row = static_cast<int>(judgement) - static_cast<int>(Judgement::Bad);
    const int column = static_cast<int>(kind);
    if (row < 0 || row > 4 || column < 0 || column > 2) return 0;
    return kGain[row][column];
}

int PlayerState::receiveJunk(int lane, int amount, double clock, double delay, const std::string& label) {
    if (!junkEnabled || amount <= 0 || !validLane(lane)) return 0;
    // A negative delay counts as 0, so a delivery never arrives before the clock it was sent at.
    JunkDelivery delivery{lane, amount, clock + std::max(delay, 0.0), label};
    // After every delivery arriving at the same time or earlier: a stable sort.
    const auto at = std::upper_bound(incomingJunk.begin(), incomingJunk.end(), delivery.arrival,
                                     [](double arrival, const JunkDelivery& d) { return arrival < d.arrival; });
    incomingJunk.insert(at, std::move(delivery));
    return amount;
}

int PlayerState::receiveSpill(int count, double clock, double baseDelay, RandomSource& random,
                              const std::string& label) {
    // Returning here also leaves the random source untouched, since no lane is drawn.
    if (!junkEnabled) return 0;
    int queued = 0;
    for (int i = 0; i < count; ++i) {
        const int lane = drawLane(random);
        // Each unit is its own delivery, 0.08 after the one before: three units with a base delay
        // of 2.61 arrive after 2.61, 2.69 and 2.77.
        queued += receiveJunk(lane, 1, clock, baseDelay + 0.08 * i, label);
    }
    return queued;
}

int PlayerState::landJunk(int lane, int amount) {
    if (!junkEnabled || amount < 1 || !validLane(lane)) return 0;
    const int old = laneJunk[static_cast<size_t>(lane)];
    // Added in 64 bits because the lane count plus a large amount could overflow an int before the
    // cap is applied.
    const int64_t wanted = static_cast<int64_t>(old) + amount;
    const int now = static_cast<int>(std::min<int64_t>(wanted, kLaneJunkCap));
    laneJunk[static_cast<size_t>(lane)] = now;
    // Units that find no room cost 8 health each, down to 0 at the lowest. In a lane one below the
    // cap, 3 units land as 1 and the other 2 cost 16 health.
    const int64_t overflow = amount - (now - old);
    health = static_cast<int>(std::max<int64_t>(health - overflow * 8, 0));
    return now - old;
}

std::vector<HitResult> PlayerState::landDueJunk(double clock) {
    std::vector<HitResult> results;
    const auto isDue = [clock](const JunkDelivery& d) { return d.arrival <= clock; };
    // The queue is sorted by arrival, so the due deliveries are normally a
    // prefix; the general walk below only runs when the order was broken.
    size_t prefix = 0;
    while (prefix < incomingJunk.size() && isDue(incomingJunk[prefix])) ++prefix;
    const bool scattered = std::any_of(incomingJunk.begin() + static_cast<std::ptrdiff_t>(prefix), incomingJunk.end(), isDue);
    if (prefix == 0 && !scattered) return results;
    std::vector<JunkDelivery> staying;
    if (scattered) staying.reserve(incomingJunk.size());
    const size_t walked = scattered ? incomingJunk.size() : prefix;
    for (size_t i = 0; i < walked; ++i) {
        JunkDelivery& delivery = incomingJunk[i];
        if (!isDue(delivery)) {
            // Deliveries not yet due are moved aside in their existing order and become the new
            // queue after the walk.
            staying.push_back(std::move(delivery));
            continue;
        }
        const int added = landJunk(delivery.lane, delivery.amount);
        HitResult result;
        result.kind = NoteKind::Attack;
        result.lane = delivery.lane;
        // Here junkSent carries the units that landed, not the size of the delivery. A partly
        // blocked delivery still reads "landed"; "overflow" appears only when nothing fitted.
        result.junkSent = added;
        result.label = added > 0 ? delivery.label + " landed +" + std::to_string(added) : delivery.label + " overflow";
        results.push_back(std::move(result));
    }
    if (scattered) {
        incomingJunk = std::move(staying);
    } else {
        incomingJunk.erase(incomingJunk.begin(), incomingJunk.begin() + static_cast<std::ptrdiff_t>(prefix));
    }
    return results;
}

// Spends the amount in four steps: queued junk of this lane, queued junk of the fullest lanes,
// landed junk of this lane, landed junk of the fullest lanes. Clearing 4 in lane 1, with 1 queued
// there, 2 queued in lane 3 and 5 landed in lane 1, takes 1, 2 and 1 and leaves 4 landed.
int PlayerState::clearJunk(int lane, int amount) {
    const int wanted = std::max(amount, 0);
    int cleared = takePending(incomingJunk, lane, wanted);
    while (cleared < wanted && !incomingJunk.empty()) {
        // Summed again on every pass, because the lane just drained no longer leads. On a tie
        // max_element picks the lowest lane.
        std::array<int, 4> pending{0, 0, 0, 0};
        for (const JunkDelivery& d : incomingJunk) {
            if (validLane(d.lane)) pending[static_cast<size_t>(d.lane)] += d.amount;
        }
        const int most = static_cast<int>(std::max_element(pending.begin(), pending.end()) - pending.begin());
        // Without this stop the loop would never end if the queue held no positive amount in a
        // valid lane.
        if (pending[static_cast<size_t>(most)] <= 0) break;
        cleared += takePending(incomingJunk, most, wanted - cleared);
    }
    if (cleared < wanted && validLane(lane)) {
        int& landed = laneJunk[static_cast<size_t>(lane)];
        const int take = std::min(landed, wanted - cleared);
        landed -= take;
        cleared += take;
    }
    while (cleared < wanted) {
        const auto most = std::max_element(laneJunk.begin(), laneJunk.end());
        if (*most <= 0) break;
        const int take = std::min(*most, wanted - cleared);
        *most -= take;
        cleared += take;
    }
    return cleared;
}

int PlayerState::clearRandomLandedJunk(int count, RandomSource& random) {
    int taken = 0;
    for (int unit = 0; unit < count; ++unit) {
        if (landedJunk() <= 0) break;
        // A draw that hits an empty lane is repeated, at most 8 times per unit. After 8 misses the
        // unit is given up, so fewer than count may be taken even while junk remains.
        for (int draw = 0; draw < 8; ++draw) {
            int& lane = laneJunk[static_cast<size_t>(drawLane(random))];
            if (lane > 0) {
                --lane;
                ++taken;
                break;
            }
        }
    }
    return taken;
}

void PlayerState::setJunkEnabled(bool on) {
    junkEnabled = on;
    // Switching off drops queued and landed junk together, so nothing old lands after switching on
    // again.
    if (!on) {
        incomingJunk.clear();
        laneJunk = {0, 0, 0, 0};
    }
}

int PlayerState::landedJunk() const { return laneJunk[0] + laneJunk[1] + laneJunk[2] + laneJunk[3]; }

int PlayerState::pendingJunk() const {
    int sum = 0;
    for (const JunkDelivery& d : incomingJunk) sum += d.amount;
    return sum;
}

void PlayerState::clearBurstMeter() { burstMeter = 0; }

void Match::applyAttack(PlayerState& attacker, PlayerState& defender, HitResult& result) {
    if (result.kind != NoteKind::Attack) return;
    if (battleJunkEnabled && result.junkSent > 0) {
        // On entry junkSent is the strength of the hit; from here on it is what the defender's
        // queue accepted.
        result.junkSent = sendAttackJunk(attacker, defender, result, judgementName(result.judgement));
        if (isPerfectOrBetter(result.judgement)) attacker.addHealth(1);
    } else {
        result.junkSent = 0;
    }
}

int Match::sendAttackJunk(PlayerState& attacker, PlayerState& defender, const HitResult& result,
                          const std::string& label) {
    const int units = result.junkSent;
    if (!battleJunkEnabled || units <= 0) return 0;
    const int lane = result.lane;
    // The order of these cases matters: a hold keeps its own label even at a high combo, and a
    // chain of 12 or more sends all its units to one lane instead of splitting them.
    if (label == "Hold stack") return defender.receiveJunk(lane, units, clock, 2.15, "Hold stack");
    if (attacker.combo >= 12 && isPerfectOrBetter(result.judgement)) {
        return defender.receiveJunk(lane, units, clock, 2.2575, "Chain stack");
    }
    if (units < 2) return defender.receiveJunk(lane, units, clock, 2.15, label + " tap");
    int queued = defender.receiveJunk(lane, 1, clock, 2.15, label + " split");
    // 3 - lane is the mirrored lane, 0 with 3 and 1 with 2. Four units from lane 0 become 1 in
    // lane 0 after 2.15, 1 in lane 3 after 2.45, and 2 in drawn lanes after 2.61 and 2.69.
    queued += defender.receiveJunk(3 - lane, 1, clock, 2.15 + 0.3, label + " split");
    if (queued < units) queued += defender.receiveSpill(units - queued, clock, 2.61, rng, label + " spill");
    return queued;
}

int Match::applyCounter(PlayerState& defender, PlayerState& attacker, HitResult& result) {
    if (result.kind != NoteKind::Defense || result.junkCleared <= 0 || !isJudged(result.judgement)) return 0;
    if (!battleJunkEnabled) {
        result.junkSent = 0;
        return 0;
    }
    const int topTier = isPerfectOrBetter(result.judgement) ? 1 : 0;
    // One unit for clearing more than one, one more for Perfect or Marvelous, so the counter is 0
    // to 2 units.
    int size = (result.junkCleared > 1 ? 1 : 0) + topTier;
    // A defender with fewer than 3 units left and more than 40 health gets only the judgement's
    // unit. Clearing 2 with Marvelous then sends 1 instead of 2, and with Great sends none.
    if (defender.landedJunk() + defender.pendingJunk() < 3 && defender.health > 40) size = topTier;
    size = std::min(size, 2);
    if (size <= 0) return 0;
    const int queued = attacker.receiveJunk(result.lane, size, clock, 1.892, "Counter clear");
    result.junkSent = queued;
    return queued;
}

bool Match::burst(int side) {
    const int index = side == 0 ? 0 : 1;
    PlayerState& self = players[static_cast<size_t>(index)];
    PlayerState& other = players[static_cast<size_t>(1 - index)];
    // A refused burst changes nothing, so the meter stays full for a later try.
    if (roundWinner != 0 || self.burstMeter < 100.0f || !battleJunkEnabled) return false;
    self.clearBurstMeter();
    const int cleared = self.clearRandomLandedJunk(3, rng);
    int sent = 0;
    // The sweep goes to lanes 0, 1, 2, 3 and 0 again, arriving after 1.65, 1.81, 1.97, 2.13 and
    // 2.29.
    for (int i = 0; i < 5; ++i) sent += other.receiveJunk(i % 4, 1, clock, 1.65 + 0.16 * i, "Burst sweep");
    const std::string figures = std::to_string(sent) + " / clear " + std::to_string(cleared);
    if (index == 0) {
        playerMessage = "Burst queued " + figures;
    } else {
        botMessage = "P2 burst queued " + figures;
    }
    messageAge = 0;
    HitResult event;
    event.judgement = Judgement::Marvelous;
    event.kind = NoteKind::Attack;
    event.lane = 2;
    // The units the opponent really took, not the five that were aimed.
    event.junkSent = sent;
    event.label = "Burst";
    pushHitEvent(index, event);
    checkRoundEnd();
    return true;
}

}  // namespace kestrove
