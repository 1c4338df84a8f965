// Pickups, energy, score, lives, the status line and the teleport.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo2 {

// Ambrel under Rufo's feet: an effect, the count, a jingle and 200 points.
void PickUpAmbrel();
// An energy capsule: energy, a freeze of the Kelthars, a teleport point and 100 points.
void PickUpCapsule();
// A bonus box: 50 points.
void PickUpBonus();
// One unit of energy less; ends the freeze at its sixth tick; redraws the energy bar.
void EnergyTick();
// Redraws the score digits (after waiting for the display's retrace).
void DrawScore();
// Draws the status line's texts, score and life icons (not the energy bar).
void DrawStatusLine();
// F2: marks Rufo's place as the teleport point (costs one unit of energy).
void SetTeleportPoint();
// F3: takes Rufo back to the teleport point with its wipes and tones.
void Teleport();
// The first free pickup effect slot (1..10), 0 when all are busy.
int FindFreeEffect();

}  // namespace rufo2
