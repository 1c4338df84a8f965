// Kelthars and lifts: their set-up from the map's marker cells, their motion and the catch.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo2 {

// Creates the lifts from the LiftStart cells, in column order, and empties those cells.
void SetUpLifts();
// Creates the Kelthars from their start cells, in column order, and empties those cells.
void SetUpGuards();
// One step of every Kelthar that is not frozen.
void MoveGuards();
// Two pixels of every lift, carrying Rufo on the one he rides.
void MoveLifts();
// Every Kelthar touching Rufo catches him and takes a life.
void CatchTest();

}  // namespace rufo2
