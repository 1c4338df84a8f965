// The entry and exit of rufo2, its pieces, the level map's loading and the level passwords.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/files.h"
#include "world/level_map.h"

namespace rufo2 {

// Levels of the game.
constexpr int Rufo2Levels = world::Rufo2Maps.levels;
// One password: its length and its characters (a terminating 0 follows them).
struct PasswordString {
    uint8_t length;
    char chars[21];
};
// The passwords of levels 1..5 as [0..4]; stored altered until RestorePasswords has run.
extern PasswordString PasswordTable[Rufo2Levels];
// Changes every character of every entry back to its plain form, in place. Run once.
void RestorePasswords();
// The plain password of level (1..5), once restored.
const char* LevelPassword(int level);

// Reads MAPS1 record (0-based) into the LevelMap; a failure ends in FatalDiskError.
void LoadLevelMap(int record);

// The pieces of the program, in its order, for whatever runs the game in-process as well:
// The start-up of every run, after the platform's: the game's definition, the orderly end as
// the quit hook, randomSkip random draws, the reserved memory (released by a fatal exit), the
// passwords, graphics and the start palette.
void StartUp(long randomSkip);
// What play needs once the front end has started: the blocks and figure pictures, the tick.
void StartPlay();

// The whole program: start-up, the games, the orderly end. Does not return.
[[noreturn]] void Rufo2Main(int argc, char** argv);

}  // namespace rufo2
