// rufo1's definition: what the programs, the front end and the tools read of the single-screen
// game.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "world/rules.h"

namespace rufo1 {

// rufo1: twenty single screens of 20 x 11 cells inside border columns 0 and 21 and row 0, paced
// by frame waits; record 1 of its MAPS1 is the front end's frame and level L is record L + 1
// (record 0 is never read).
extern const world::GameDef Rufo1Def;

}  // namespace rufo1
