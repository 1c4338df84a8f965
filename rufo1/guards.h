// Kelthars and lifts of a single screen: the Kelthars' walk and their catch, the lifts' travel.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo1 {

// One step and a redraw of every Kelthar (frozen ones only redrawn).
void MoveGuards();
// Every Kelthar touching Rufo catches him and takes a life.
void CatchTest();
// Two pixels of every lift, carrying Rufo on the one he rides.
void MoveLifts();

}  // namespace rufo1
