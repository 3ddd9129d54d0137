// The match engine: a clock advanced by frame durations, two sides judged
// from presses, junk and bursts between them, the bot, and rounds that end
// by knock-out, chart end or time limit, grouped into sets. It touches no
// window, file, clock or audio; results come back as values.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/options.h"
#include "engine/chart.h"
#include "engine/match_messages.h"
#include "engine/match_types.h"
#include "engine/note_generator.h"
#include "engine/player_state.h"
#include "engine/random_draws.h"

namespace kestrove {

inline constexpr uint32_t kMatchSeed = 20260514;

struct Match {
    std::array<PlayerState, 2> players{PlayerState("ryx"), PlayerState("p2")};
    std::array<NoteGenerator, 2> generators{NoteGenerator(1337, 126), NoteGenerator(4242, 126)};
    std::optional<Chart> chart;  // a copy with the play options applied
    RandomSource rng{kMatchSeed};
    MatchMode mode = MatchMode::BotBattle;
    double clock = 0;
    double approachTime = 2.4;
    float scrollSpeed = 1.0f;
    double botSkill = 0.76;
    BotPersonality botPersonality = BotPersonality::Steady;
    bool autoplay = false;
    bool noFail = false;
    int localSide = 0;
    bool battleJunkEnabled = true;
    int roundWinner = 0;  // 0 running, 1 player one, 2 player two
    double roundTimeLimit = 120;
    int roundsToWin = 2;
    int roundNumber = 1;
    int playerRoundsWon = 0;
    int opponentRoundsWon = 0;
    bool setComplete = false;
    MatchSummaryStats roundStats;
    std::string playerMessage = "Ready";
    std::string botMessage = "Ready";
    float messageAge = 0;
    std::vector<HitEvent> hitEvents;
    // Running maximum of the chart's note times, for the beat lookup.
    std::vector<double> chartTimeRunningMax;

    Match();

    // Full: round 1 of a new set; else the next round of this set.
    void reset(bool full);
    void restart();
    // Full reset in Singleplayer or after a finished set, else the next round.
    void nextRound();
    // Copies the chart (notes put in chart order; notes whose time is not a
    // finite number dropped, hold ends that are not finite made taps), then
    // a full reset.
    void loadChart(const Chart& newChart);

    void setMode(MatchMode newMode);
    void setScrollSpeed(float speed);
    void setBotSkill(double skill);
    void setBattleJunkEnabled(bool on);
    void setBotPersonality(BotPersonality personality);
    void setAutoplay(bool on);
    void setNoFail(bool on);
    void setLocalSide(int side);

    // One frame of dt seconds (a dt that is not a finite positive number
    // advances nothing).
    void update(double dt);
    // One key press of a side (0 player one, any other value player two);
    // the default result once the round has ended.
    HitResult press(int side, int lane, NoteKind kind, double time);
    // Hold bookkeeping of one side for this frame; `released` says when, within
    // the frame, lanes whose keys are up were let go.
    void updateHolds(int side, const LaneFlags& danceHeld, const LaneFlags& attackHeld, const LaneFlags& defenseHeld,
                     const LaneReleaseTimes& released = noLaneReleases());
    // Intro skip: moves the clock forward to the time, never back; true when
    // it moved (the caller then re-seeks the music).
    bool skipForwardTo(double time);
    // Fires a side's full burst meter; true when it fired.
    bool burst(int side);

    std::string title() const;
    double audioLeadIn() const;
    double firstNoteTime() const;
    double chartEndTime() const;
    double maxBpm() const;
    std::filesystem::path musicPath() const;
    double remainingTime() const;
    double progress() const;
    double currentBeat() const;
    std::optional<NoteKind> nearestBattleNoteKind(int side, int lane, double time) const;
    // The chart's notes as a side plays them: flags cleared, Dance in
    // Singleplayer, else chords of Attack with every fifth chord Defense.
    std::vector<Note> battleNotes() const;
    int battleValue(const PlayerState& side) const;

    // Round end.
    void checkRoundEnd();
    void endRound(int winner, RoundEndReason reason);

    // Junk (battle_junk.cpp).
    void applyAttack(PlayerState& attacker, PlayerState& defender, HitResult& result);
    int applyCounter(PlayerState& defender, PlayerState& attacker, HitResult& result);
    int sendAttackJunk(PlayerState& attacker, PlayerState& defender, const HitResult& result, const std::string& label);

    // Bot and autoplay (bot.cpp).
    double botAccuracy(NoteKind kind);
    void stepBot();
    void stepAutoplayWithBot();
    bool botWantsBurst();
    void stepAutoplay();

    // Status lines and hit events (match_messages.cpp).
    void updatePlayerMessage(const HitResult& result);
    void updateBotMessage(const HitResult& result);
    void pushHitEvent(int side, const HitResult& result);
};

// The intro can be skipped: the round runs, a chart is loaded, its first note
// lies more than 2 s in and more than 0.75 s ahead, and the skip target lies
// after the clock.
bool canSkipIntro(const Match& match);
// First note time - 1.2 s, not below 0.
double introSkipTarget(const Match& match);

}  // namespace kestrove
