// Rufo's movement on a single screen: standing, falling, steps, ladders and the jump.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo1 {

// True when Rufo climbs, stands on a floor, or stands or lands on a lift; sets ridingLift, may
// end a jump on a lift, and clears falling when true.
bool IsSupported();
// Two pixels down when nothing holds him.
void Fall();
// A step of 4 pixels (1 while jumping) to the left unless a wall or the screen edge is in the way.
void StepLeft();
// A step of 4 pixels (1 while jumping) to the right unless a wall or the screen edge is in the way.
void StepRight();
// Two pixels up a ladder.
void ClimbUp();
// Two pixels down a ladder.
void ClimbDown();
// Begins a jump (always leaves the lift).
void StartJump();
// One step of the jump arc, every second frame.
void JumpStep();

}  // namespace rufo1
