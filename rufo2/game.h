// One game of rufo2: from the start level to level 5, attempt after attempt.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "frontend/endscreens.h"

namespace rufo2 {

// Plays a game from GameValues.startLevel; returns when it is over and the score is entered.
void PlayGame();
// The pieces of PlayGame, for whatever plays the game in-process as well:
// A new game: the start lives, no score, the last attempt counted as completed, in a game.
void NewGame();
// The start of a level: no teleport point yet.
void StartLevel();
// The start of an attempt at level, after its start screen: full energy, Rufo at his start, and
// the level's map read afresh unless the attempt restarts the level after a death.
void StartAttempt(int level);
// The result of the last attempt, carried from attempt to attempt and level to level.
extern uint16_t LastResult;
// The texts of rufo2's completed page.
extern const frontend::CompletedTexts Rufo2CompletedTexts;

}  // namespace rufo2
