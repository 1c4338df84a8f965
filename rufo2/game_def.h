// rufo2's definition: what the programs, the front end and the tools read of the scrolling game.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "world/rules.h"

namespace rufo2 {

// rufo2: five levels of 120 x 66 cells, paced by the timer tick, with F1, F2 and F3.
extern const world::GameDef Rufo2Def;

}  // namespace rufo2
