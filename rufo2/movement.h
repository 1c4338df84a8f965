// Rufo's movement: standing, falling, steps, climbing, jumping and the spikes.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo2 {

// True when Rufo climbs, stands on a floor cell, or stands or lands on a lift; sets ridingLift
// (may clear jumping on a landing) and clears falling when true.
bool IsSupported();
// Two pixels down when nothing holds him.
void Fall();
// A step of 4 pixels (1 while jumping) to the left unless a wall is in the way.
void StepLeft();
// A step of 4 pixels (1 while jumping) to the right unless a wall is in the way.
void StepRight();
// Two pixels up a ladder.
void ClimbUp();
// Two pixels down a ladder.
void ClimbDown();
// Begins a jump.
void StartJump();
// One step of the jump arc.
void JumpStep();
// Death on spikes when standing on them and not rising.
void SpikeTest();

}  // namespace rufo2
