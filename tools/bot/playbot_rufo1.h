// rufo1 as the player bot plays it: the record of its rules that the planner works through.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tools/bot/planner.h"

namespace tools::playbot {

// The rules of rufo1 (its attempt's record, game values and screen map, its passes and lifts).
extern const PlayRules Rufo1PlayRules;

// The start-up of rufo1 as far as a game from a start level needs it, headless (sound on),
// with K draws first; program names the program in its messages.
extern void (*const StartRufo1ForBot)(long skip, const char* program);

}  // namespace tools::playbot
