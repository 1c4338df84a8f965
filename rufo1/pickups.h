// Pickups, spikes, energy and the status line of a single screen.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo1 {

// Ambrel under Rufo's feet: counted, a jingle, 200 points.
void PickUpAmbrel();
// An energy capsule: 50 energy, a freeze of the Kelthars, 100 points.
void PickUpCapsule();
// A bonus box: 50 points.
void PickUpBonus();
// Death on spikes when standing on them and not rising.
void SpikeTest();
// One unit of energy less, the energy bar redrawn, the freeze ended when it has run out.
void EnergyTick();
// Redraws the score digits (after waiting for the display's retrace).
void DrawScore();
// Draws the status line's texts, score and life icons (not the energy bar).
void DrawStatusLine();

}  // namespace rufo1
