// The games' tune: the rhythm and melody tracks of the looping background tune, the four jingles
// behind it in the melody track, and the tones of the notes.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "platform/tune.h"

namespace world {

// Jingle start positions in the melody track.
constexpr uint16_t JingleAmbrel = 320;
constexpr uint16_t JingleCapsule = 325;
constexpr uint16_t JingleDeath = 331;
constexpr uint16_t JingleComplete = 338;

// The whole tune, to hand to the TunePlayer.
extern const platform::TuneTracks GameTune;

}  // namespace world
