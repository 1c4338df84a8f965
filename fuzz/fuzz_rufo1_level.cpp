// Fuzz target: a rufo1 screen of any cells, loaded from its MAPS1 record as the game loads it,
// built up and played in-process for a few passes with fuzzed keys.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "fuzz_common.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/tune.h"
#include "rufo1/game.h"
#include "rufo1/level_screen.h"
#include "rufo1/level_loop.h"
#include "rufo1/startup.h"
#include "rufo1/screen.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/keyflags.h"
#include "rufo1/game_def.h"
#include "world/rules.h"

using namespace platform;
using namespace world;

namespace {

// Passes played from one input: one for every byte after the cells, at least 2, at most 40
// (320 frames: energy drains once).
// The screen's build-up and set-up take much of an input's time; few passes keep the
// executions many.
constexpr size_t MinPasses = 2, MaxPasses = 40;

void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    fuzzing::EnterWorkDir();
    StartPlatformHeadless("fuzz");
    rufo1::StartUp(0);
    // Blocks of a pattern of every colour: what is drawn does not change the rules.
    static uint8_t blocks[BlocksFileBytes];
    for (int i = 0; i < BlocksFileBytes; ++i) blocks[i] = static_cast<uint8_t>(i * 7 + i / 256);
    fuzzing::WriteFile("BLOCKS", blocks, sizeof blocks);
    rufo1::StartPlay();
}

// The keys of one pass from one byte: the movement keys only (Esc and P open screens that wait
// for a key, and rufo1 has no function keys).
KeyFlagSet KeysOf(uint8_t b) {
    KeyFlagSet k{0};
    const GameKey keys[] = {GameKey::Left, GameKey::Right, GameKey::Up, GameKey::Down, GameKey::Jump};
    for (int i = 0; i < 5; ++i) k.Set(keys[i], (b >> i) & 1);
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    // The first 220 bytes are the screen (missing ones empty): the MAPS1 record of level 1;
    // every further byte is one pass.
    const size_t cells = size < static_cast<size_t>(ScreenMapBytes) ? size : ScreenMapBytes;
    const long first = MapsLevelOffset(Rufo1Maps, 1);
    const size_t bytes = static_cast<size_t>(MapsLevelOffset(Rufo1Maps, 2));
    static uint8_t maps[MapsFileBytes(Rufo1Maps)];
    std::memset(maps, 0, bytes);
    // A cell beyond the 198 blocks ends the build-up with the game's failure path ("Disk access
    // error.", its reading of that block fails), so the target takes every cell modulo 198.
    for (size_t i = 0; i < cells; ++i) maps[first + static_cast<long>(i)] = static_cast<uint8_t>(data[i] % BlockCount);
    fuzzing::WriteFile("MAPS1", maps, bytes);
    rufo1::NewGame();
    GameValues.startLevel = 1;
    rufo1::StartAttempt(1);
    rufo1::SetUpAttempt(1 + (size > 0 ? data[size - 1] : 0) % 20);
    size_t passes = size - cells;
    if (passes < MinPasses) passes = MinPasses;
    if (passes > MaxPasses) passes = MaxPasses;
    for (size_t p = 0; p < passes && !rufo1::AttemptOver(); ++p) {
        const size_t at = cells + p;
        WriteKeyFlags(KeysOf(at < size ? data[at] : 0));
        rufo1::RunPass();
    }
    // The attempt left without its end's sequences: the keyboard as after an attempt.
    RemoveKeyboardHandler();
    SetKeyRepeat(1, 11);
    SetInGame(false);
    return 0;
}
