// One game of rufo1: from the start level to level 20, attempt after attempt, and its passwords.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "frontend/endscreens.h"

namespace rufo1 {

// Plays a game from GameValues.startLevel; returns when it is over and the score is entered.
void PlayGame();
// The pieces of PlayGame, for whatever plays the game in-process as well:
// A new game: the start lives, no score, in a game.
void NewGame();
// The start of an attempt at level, after its start screen: full energy, the level's map read
// and its screen built up afresh (every attempt plays the level from its start).
void StartAttempt(int level);
// The password of level (1..20).
const char* LevelPassword(int level);
// The texts of rufo1's completed page, over the front end's frame.
extern const frontend::CompletedTexts Rufo1CompletedTexts;

}  // namespace rufo1
