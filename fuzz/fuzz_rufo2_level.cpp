// Fuzz target: a rufo2 level of any cells played in-process for a few passes with fuzzed keys,
// as the game plays it but without its pacing, the view drawn in the first and the last passes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "fuzz_common.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/tune.h"
#include "rufo2/game.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/run_buffers.h"
#include "rufo2/startup.h"
#include "rufo2/view.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/keyflags.h"
#include "world/level_map.h"
#include "rufo2/game_def.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace rufo2;

namespace {

// Passes played from one input: one for every byte after the cells, at least 2, at most 40
// (320 frames: energy drains once).
// The level's set-up takes most of an input's time; few passes keep the executions many.
constexpr size_t MinPasses = 2, MaxPasses = 40;

void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    StartPlatformHeadless("fuzz");
    StartUp(0);
    // Blocks of a pattern of every colour: what is drawn does not change the rules.
    for (int i = 0; i < BlocksFileBytes; ++i) BlockSet[i] = static_cast<uint8_t>(i * 7 + i / 256);
    TakeFigurePictures();
    SetTickCounts(Rufo2Def.tickPaced);
    PaceByTick = false;
}

// The keys of one pass from one byte: the movement keys and the teleport keys (the keys that
// open a screen waiting for a key, F1, Esc and P, are left out).
KeyFlagSet KeysOf(uint8_t b) {
    KeyFlagSet k{0};
    const GameKey keys[] = {GameKey::Left, GameKey::Right, GameKey::Up, GameKey::Down,
                            GameKey::Jump, GameKey::F2,    GameKey::F3};
    for (int i = 0; i < 7; ++i) k.Set(keys[i], (b >> i) & 1);
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    // The first 7920 bytes are the cells (missing ones empty), every further byte one pass.
    const size_t cells = size < static_cast<size_t>(LevelRecordBytes) ? size : LevelRecordBytes;
    std::memset(LevelMap.cells, 0, sizeof LevelMap.cells);
    std::memcpy(LevelMap.cells, data, cells);

    // A new game at the level, its map the fuzzed cells rather than a record of MAPS1.
    NewGame();
    StartLevel();
    GameValues.energy = 100;
    Level.restart = false;
    Level.ambrelCollected = 0;
    SetUpAttempt(1 + (size > 0 ? data[size - 1] : 0) % 5);
    size_t passes = size - cells;
    if (passes < MinPasses) passes = MinPasses;
    if (passes > MaxPasses) passes = MaxPasses;
    for (size_t p = 0; p < passes && !AttemptOver(); ++p) {
        const size_t at = cells + p;
        WriteKeyFlags(KeysOf(at < size ? data[at] : 0));
        // The view is drawn in the first pass and the last: drawing takes most of a pass's
        // time, and the rules it takes part in run in every pass.
        ViewDrawing = p == 0 || p + 1 == passes;
        RunPass();
    }
    SettlePicture();  // a view owed by the last pass is drawn, as a look at the picture would
    ViewDrawing = true;
    // The attempt left without its end's sequences: the keyboard as after an attempt.
    RemoveKeyboardHandler();
    SetKeyRepeat(1, 11);
    SetInGame(false);
    return 0;
}
