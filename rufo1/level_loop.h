// One attempt at a single-screen level: set-up, passes of eight frames, each frame paced by its
// own waits, and the end sequence. The pass is a function of its own so that a program driving
// the game through the key flags can run the same rules in-process.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/keyflags.h"

namespace rufo1 {

// Plays one attempt at level (1..20) on the built-up screen; returns 0 completed, 1 died, 2 quit.
uint16_t PlayLevel(int level);

// The parts of PlayLevel, in the order it runs them.
// The set-up of an attempt: keyboard, fields, status line, lifts, ambrel, Kelthars and Rufo.
void SetUpAttempt(int level);
// One pass: keys read once, Rufo and the Kelthars moved, then up to eight frames.
void RunPass();
// Rufo's moves for the keys of a pass, as RunPass makes them: a step, a jump, a ladder step.
void MoveByKeys(const world::KeyFlagSet& k);
// True when the attempt has ended (completed, dead or quit).
bool AttemptOver();
// The end of the attempt: keyboard handler out, death or level-complete sequence, slow repeat.
void EndAttempt();


}  // namespace rufo1
