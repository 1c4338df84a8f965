// rufo2 as the player bot plays it: the record of its rules that the planner works through.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tools/bot/planner.h"

namespace tools::playbot {

// The rules of rufo2 (its level state, game values and map, its passes and its lifts).
extern const PlayRules Rufo2PlayRules;

// The start-up of rufo2 as far as the game needs it, headless, with K draws first; program names
// the program in its messages.
extern void (*const StartRufo2ForBot)(long skip, const char* program);

}  // namespace tools::playbot
