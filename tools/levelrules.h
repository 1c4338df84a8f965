// The checks of the level checker: what makes a level of rufo1 or rufo2 unplayable, found on the
// map as the game would set it up. Shared by levelcheck, levelshot and the tests.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/rules.h"

namespace tools::levelrules {

// A game's levels differ in size and in a few rules of set-up, which its definition gives.
using Game = world::GameDef;

// True for a Kelthar start value.
bool IsGuardValue(int v);
// True for a Rufo start value.
bool IsPlayerValue(int v);

// One problem found in a level: the cell (column, row from 1), or 0, 0 for the level as a whole.
struct Finding {
    int column;
    int row;
    std::string message;
};

// A level map (cells column after column) with the accessors the checks use.
struct LevelView {
    const Game& game;
    const uint8_t* cells;
    // The value of cell (c, r), both from 1.
    int At(int c, int r) const { return cells[game.maps.rows * (c - 1) + (r - 1)]; }
};

// A lift's track as set-up finds it: the row of the LiftStop that gives its top, or 0.
int LiftStopRow(const LevelView& m, int c, int r);
// The map after set-up has taken out the lifts, the Kelthars and the first Rufo start.
std::vector<uint8_t> AfterSetUp(const LevelView& m);
// Checks one level; appends what it finds to out.
void CheckLevel(const Game& game, const uint8_t* cells, std::vector<Finding>* out);

}  // namespace tools::levelrules
