// How match results become the two status lines and the short-lived hit
// events the HUD draws pop-ups, shake and the timing bar from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/match_types.h"
#include "engine/player_state.h"

namespace kestrove {

struct HitEvent {
    int side = 0;  // 0 player one, 1 player two
    int lane = 0;
    int kind = 0;       // NoteKind
    int judgement = 0;  // Judgement
    double offset = 0;
    int junkSent = 0;
    std::string text;  // empty for judged notes and misses, else the label
    bool burst = false;
    float age = 0;  // seconds since it was added
};

inline constexpr size_t kMaxHitEvents = 24;
inline constexpr float kHitEventLife = 0.65f;
inline constexpr float kBurstEventLife = 0.85f;

// Player one's new status line for a result; empty when it stays as it is.
std::optional<std::string> playerMessageFor(const HitResult& result);
// Player two's new status line ("Bot" prefix in BotBattle, else "P2"); empty
// when it stays as it is.
std::optional<std::string> botMessageFor(const HitResult& result, MatchMode mode);
// The event a result adds; none for "Hold OK" and for unlabelled Empty results.
std::optional<HitEvent> hitEventFor(int side, const HitResult& result);
// Appends an event, dropping the oldest beyond 24.
void appendHitEvent(std::vector<HitEvent>& events, HitEvent event);
// Ages every event by dt and removes those past their life, keeping order.
void ageHitEvents(std::vector<HitEvent>& events, float dt);

}  // namespace kestrove
