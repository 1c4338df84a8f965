// bench: the hot paths of the programs on Google Benchmark, in-process and headless: a rufo2 view,
// a pass of each game, the build-up of a rufo1 screen, a second of the speaker's sound and the
// bot's planning of each rufo2 level. Each game reads its data from the build's data folder.
//   bench [--benchmark_filter=REGEX] [other Google Benchmark options]
// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/tune.h"
#include "rufo2/game.h"
#include "rufo2/game_def.h"
#include "rufo1/game_def.h"
#include "rufo1/game.h"
#include "rufo1/level_loop.h"
#include "rufo1/startup.h"
#include "rufo1/screen.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/startup.h"
#include "rufo2/view.h"
#include "tools/bot/planner.h"
#include "tools/bot/playbot_rufo2.h"
#include "world/cells.h"
#include "world/keyflags.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace frontend;
using namespace rufo2;

namespace tools {
namespace {

// The level whose view and passes are measured: the largest and busiest of rufo2.
constexpr int BenchLevel = 3;
// Random draws at start-up, as the bot's shipped runs make them.
constexpr long BenchSkip = 3;

// The random seed right after the start-up: every attempt begins from it, as the bot's own
// fresh process does.
uint32_t startSeed = 0;

// The game whose rules, data and pictures are in place, or nullptr before the first.
const GameDef* current = nullptr;

// Goes into a game's data folder; a missing folder ends the benchmarks.
void EnterDataFolder(const char* game) {
    const std::string dir = std::string(RUFO_DATA_DIR) + "/" + game;
    if (chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "bench: no data folder %s\n", dir.c_str());
        std::exit(2);
    }
}

// The platform's start as the programs make it, headless, once per process; then the rules,
// data and pictures of game, as its own start-up loads them.
void EnterGame(const GameDef& game) {
    if (!current) {
        StartPlatformHeadless("bench");
        rufo2::StartUp(BenchSkip);
        startSeed = RandomSeed();
    }
    if (&game == current) return;
    current = &game;
    EnterDataFolder(game.name);
    UseGame(game);
    if (&game == &rufo2::Rufo2Def)
        rufo2::StartPlay();
    else
        rufo1::StartPlay();
}

// rufo2's start-up as far as a level needs it.
void StartRufo2() { EnterGame(rufo2::Rufo2Def); }

// A fresh first attempt at level, as a new game starts it (and as the bot sets it up: unpaced,
// not drawing), from the seed the start-up left; drawing or not.
void FirstAttempt(int level, bool drawing) {
    SetRandomSeed(startSeed);
    tools::playbot::Rufo2PlayRules.setUpAttempt(level);
    ViewDrawing = drawing;
}

// Holds Right or Left as the keyboard handler would leave the key flags.
void HoldWalk(bool right) {
    KeyFlagSet held{0};
    held.Set(right ? GameKey::Right : GameKey::Left, true);
    WriteKeyFlags(held);
}

// The rufo1 level whose screen and passes are measured.
constexpr int Rufo1BenchLevel = 1;

// A fresh first attempt at a rufo1 level on its built-up screen, as a new game starts it.
void Rufo1FirstAttempt(int level) {
    SetRandomSeed(startSeed);
    rufo1::NewGame();
    rufo1::StartAttempt(level);
    rufo1::SetUpAttempt(level);
}

// One view of the scrolling level: the cells, lifts, Kelthars, Rufo and the frame composed and
// copied to the picture.
void Rufo2View(benchmark::State& state) {
    StartRufo2();
    FirstAttempt(BenchLevel, true);
    for (auto _ : state) {
        RenderView();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Rufo2View);

// One pass of the level loop with Rufo walking right and left in turn: the keys, the steps, the
// Kelthars and lifts, eight frames and one view. A new attempt begins whenever one ends. The view
// is 0 none (the planner's passes), 1 owed to a picture no one looks at (a headless run), or 2
// drawn at every pass (looked at after each).
void Rufo2Pass(benchmark::State& state) {
    StartRufo2();
    const bool drawing = state.range(0) != 0, looked = state.range(0) == 2;
    FirstAttempt(BenchLevel, drawing);
    int n = 0;
    for (auto _ : state) {
        HoldWalk((n++ / 40) % 2 == 0);
        RunPass();
        if (looked) SettlePicture();
        if (AttemptOver()) {
            state.PauseTiming();
            FirstAttempt(BenchLevel, drawing);
            state.ResumeTiming();
        }
    }
    SettlePicture();
    ViewDrawing = true;
}
BENCHMARK(Rufo2Pass)->ArgName("view")->Arg(2)->Arg(1)->Arg(0);

// One pass of a rufo1 level with Rufo walking right and left in turn: the keys, the steps, the
// Kelthars and lifts and eight frames, each drawing its figures over their saved backgrounds.
// A new attempt begins whenever one ends.
void Rufo1Pass(benchmark::State& state) {
    EnterGame(rufo1::Rufo1Def);
    Rufo1FirstAttempt(Rufo1BenchLevel);
    int n = 0;
    for (auto _ : state) {
        HoldWalk((n++ / 40) % 2 == 0);
        rufo1::RunPass();
        if (rufo1::AttemptOver()) {
            state.PauseTiming();
            Rufo1FirstAttempt(Rufo1BenchLevel);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(Rufo1Pass);

// The build-up of a rufo1 screen: the picture cleared and every cell drawn in random order.
void Rufo1ScreenBuildUp(benchmark::State& state) {
    EnterGame(rufo1::Rufo1Def);
    rufo1::LoadLevelMap(MapsRecord(rufo1::Rufo1Def.maps, Rufo1BenchLevel));
    for (auto _ : state) {
        rufo1::BuildScreen();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Rufo1ScreenBuildUp)->Unit(benchmark::kMicrosecond);

// One second of the speaker's sound at 48 kHz, in the audio device's buffers of 512 samples,
// with a new tone every 20 ms as a tune makes them.
void SpeakerSecond(benchmark::State& state) {
    static float buffer[512];
    SpeakerSynth synth;
    SpeakerReset(&synth);
    unsigned step = 0;
    for (auto _ : state) {
        for (int done = 0; done < SpeakerSampleRate; done += 512) {
            if (done % 960 < 512) SpeakerSetTone(&synth, (step++ % 7) == 6 ? 0 : 220 + 55 * (step % 12));
            SpeakerRender(&synth, buffer, 512);
        }
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(SpeakerSecond)->Unit(benchmark::kMicrosecond);

// The bot's plan of a whole level, from the attempt's set-up to its last key; the planner never
// draws.
void BotPlanLevel(benchmark::State& state) {
    StartRufo2();
    const int level = static_cast<int>(state.range(0));
    long passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FirstAttempt(level, false);
        state.ResumeTiming();
        tools::playbot::PlanResult r =
            tools::playbot::PlanAttempt(tools::playbot::Rufo2PlayRules, tools::playbot::PlanLimits{});
        if (!r.ok) state.SkipWithError(r.why.c_str());
        passes = r.simulatedPasses;
    }
    state.counters["passes simulated"] = static_cast<double>(passes);
    ViewDrawing = true;
}
BENCHMARK(BotPlanLevel)->ArgName("level")->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tools

BENCHMARK_MAIN();
