// Frame cost of the game's screens: the gameplay screen of a bot battle with
// both boards dense (16th-note streams at 200 BPM with jumps and holds, junk,
// messages and judgement ticks, both sides played by the bot) and the results
// screen of that battle, 600 frames each at 1920x1080 and at 1280x720 on the
// accelerated offscreen renderer. Prints per
// screen and size the mean, p99 and worst whole-frame time (waited until its
// pixels exist), the drawing thread's CPU per frame, and of that the CPU of
// our own code (screen and layer) apart from the time inside the driver.
// --shots DIR also saves screenshots of solo and battle gameplay at both sizes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "core/settings.h"
#include "engine/match.h"
#include "platform/rl/raylib.h"
#include "platform/rl/rl_renderer.h"
#include "ui/gameplay_screen.h"
#include "ui/results_screen.h"

namespace {

using kestrove::bench::threadCpuMs;
using kestrove::bench::nowMs;

using kestrove::Chart;
using kestrove::Match;
using kestrove::MatchMode;
using kestrove::Note;
using kestrove::Settings;

constexpr double kFrameSeconds = 1.0 / 60.0;

// Two minutes of 16ths at 200 BPM: a jump every 8th row, a one-beat hold every 16.
Chart denseChart() {
    Chart chart;
    chart.title = "Dense Stream";
    chart.difficulty = "Challenge";
    chart.meter = 14;
    chart.minBpm = 200;
    chart.maxBpm = 200;
    const double rowSeconds = 60.0 / 200.0 / 4.0;
    const int lanes[8] = {0, 2, 1, 3, 2, 0, 3, 1};
    for (int row = 0; row < 1600; ++row) {
        Note note;
        note.beat = 8 + row * 0.25;
        note.time = 2.4 + row * rowSeconds;
        note.lane = static_cast<kestrove::Direction>(lanes[row % 8]);
        if (row % 16 == 0) {
            note.endBeat = note.beat + 1;
            note.endTime = note.time + 4 * rowSeconds;
        }
        chart.notes.push_back(note);
        if (row % 8 == 4) {
            Note jump = note;
            jump.endBeat = jump.endTime = 0;
            jump.lane = static_cast<kestrove::Direction>((lanes[row % 8] + 2) % 4);
            chart.notes.push_back(jump);
        }
    }
    chart.sortNotes();
    return chart;
}

Match makeMatch(MatchMode mode, const Chart& chart) {
    Match match;
    match.setMode(mode);
    match.setAutoplay(true);
    match.setBotSkill(0.82);
    match.loadChart(chart);
    return match;
}

// Keeps the battle busy: junk waiting in some lanes, more on its way, and
// full burst meters now and then.
void stirBattle(Match& match, int frame) {
    for (int side = 0; side < 2; ++side) {
        kestrove::PlayerState& p = match.players[side];
        if (frame % 90 == side * 45) p.receiveJunk((frame / 90 + side) % 4, 2, match.clock, 1.6, "junk");
        if (p.landedJunk() == 0) p.laneJunk[(frame / 60 + side) % 4] = 2;
        if (frame % 240 == 200) p.burstMeter = 100;
    }
    if (frame % 240 == 210) match.burst(0);
}

void advance(Match& match, int frame) {
    if (match.roundWinner != 0) return;  // a finished round stays as it ended (results)
    if (match.mode != MatchMode::Singleplayer) stirBattle(match, frame);
    match.update(kFrameSeconds);
}

struct Figures {
    std::vector<double> frameMs;
    double cpuMs = 0;
    double ownMs = 0;
    double driverMs = 0;
    double batches = 0;
    double vertices = 0;
};

template <typename DrawFn>
Figures measure(int frames, Match& match, DrawFn draw) {
    Figures f;
    const int warmup = 30;
    for (int i = 0; i < frames + warmup; ++i) {
        advance(match, i);
        rl::resetDrawCounters();
        const double cpu0 = threadCpuMs();
        const double wall0 = nowMs();
        BeginDrawing();
        draw();
        // Our own code ends here; what the driver did inside flushes so far is not ours.
        const double ownCpu = threadCpuMs() - cpu0 - rl::drawCounters().driverSeconds * 1e3;
        rl::finishDrawing();
        EndDrawing();
        const double wall = nowMs() - wall0;
        const double cpu = threadCpuMs() - cpu0;
        if (i < warmup) continue;
        f.frameMs.push_back(wall);
        f.cpuMs += cpu;
        f.ownMs += ownCpu;
        f.driverMs += rl::drawCounters().driverSeconds * 1e3;
        f.batches += static_cast<double>(rl::drawCounters().batches);
        f.vertices += static_cast<double>(rl::drawCounters().vertices);
    }
    return f;
}

void print(const char* screen, int width, int height, const Figures& f) {
    const kestrove::bench::FrameSpread spread = kestrove::bench::frameSpread(f.frameMs);
    if (spread.frames == 0) return;
    const double n = static_cast<double>(spread.frames);
    std::printf(
        "%s %dx%d (%s), %zu frames: mean %.2f ms, p99 %.2f ms, worst %.2f ms; drawing-thread CPU %.2f ms/frame, "
        "of it our code (screen + layer) %.3f ms; in the driver's calls %.2f ms; %.0f batches, %.0f vertices/frame\n",
        screen, width, height, rl::rendererName(), spread.frames, spread.meanMs, spread.p99Ms, spread.worstMs, f.cpuMs / n,
        f.ownMs / n, f.driverMs / n, f.batches / n, f.vertices / n);
}

void saveShots(const std::string& folder, int width, int height, const Chart& chart) {
    const Settings settings;
    for (MatchMode mode : {MatchMode::Singleplayer, MatchMode::BotBattle}) {
        Match match = makeMatch(mode, chart);
        for (int i = 0; i < 60 * 14; ++i) advance(match, i);
        BeginDrawing();
        drawGameplayScreen(match, settings, kestrove::GameplayCaptions{"", "No mods"});
        const std::string name = folder + "/gameplay-" + (mode == MatchMode::Singleplayer ? "solo" : "battle") + "-" +
                                 std::to_string(width) + "x" + std::to_string(height) + ".png";
        TakeScreenshot(name.c_str());
        EndDrawing();
        if (mode == MatchMode::Singleplayer) continue;
        match.endRound(1, kestrove::RoundEndReason::ChartComplete);
        BeginDrawing();
        drawResultsScreen(settings, match, std::nullopt, 1, true, "Score saved.");
        TakeScreenshot((folder + "/results-battle-" + std::to_string(width) + "x" + std::to_string(height) + ".png").c_str());
        EndDrawing();
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    std::string shots;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(10, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--shots") == 0) shots = argv[i + 1];
    }
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Chart chart = denseChart();
    const Settings settings;
    const int sizes[2][2] = {{1920, 1080}, {1280, 720}};
    for (const auto& size : sizes) {
        rl::chooseRenderDriver("");
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(size[0], size[1], "screen bench");
        if (!IsWindowReady()) {
            std::printf("%dx%d: no window\n", size[0], size[1]);
            continue;
        }
        SetTargetFPS(0);
        if (!shots.empty()) saveShots(shots, size[0], size[1], chart);
        Match battle = makeMatch(MatchMode::BotBattle, chart);
        const Figures gameplay = measure(frames, battle, [&] {
            drawGameplayScreen(battle, settings, kestrove::GameplayCaptions{"", "No mods"});
        });
        print("gameplay battle", size[0], size[1], gameplay);
        battle.endRound(1, kestrove::RoundEndReason::ChartComplete);
        const Figures results = measure(frames, battle, [&] {
            drawResultsScreen(settings, battle, std::nullopt, 1, true, "Score saved.");
        });
        print("results", size[0], size[1], results);
        CloseWindow();
    }
    return 0;
}
