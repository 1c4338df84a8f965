// One attempt at a level: set-up, passes of eight frames with one view each, and the end
// sequence. The pass and the frame are functions of their own so that a program driving the
// game through the key flags can run the same rules in-process.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/keyflags.h"

namespace rufo2 {

// Plays one attempt at level (1..5); returns 0 completed, 1 died, 2 quit.
uint16_t PlayLevel(int level);

// The parts of PlayLevel, in the order it runs them.
// The set-up of an attempt (keyboard, per-attempt fields, status line, frame, first-attempt
// set-up of lifts, ambrel, Kelthars and Rufo).
void SetUpAttempt(int level);
// One pass: keys read once, Rufo and the Kelthars moved, then up to eight frames.
void RunPass();
// Rufo's moves for the keys of a pass: a step, a jump and a climb, in that order (the first
// part of RunPass, also run on its own by a program that tries his moves).
void MoveByKeys(const world::KeyFlagSet& keys);
// True when the attempt has ended (completed, dead or quit).
bool AttemptOver();
// The end of the attempt: keyboard handler out, death or level-complete sequence, slow repeat.
void EndAttempt();

// When set (the default), the first frame of a pass waits for two timer ticks before its view;
// a program that runs the rules faster than the game is played clears it.
extern bool PaceByTick;

}  // namespace rufo2
