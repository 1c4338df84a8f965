// rufo2 as the player bot plays it: the record of its rules that the planner works through.
#pragma once

#include "tools/bot/planner.h"

namespace tools::playbot {

// The rules of rufo2 (its level state, game values and map, its passes and its lifts).
extern const PlayRules Rufo2PlayRules;

}  // namespace tools::playbot
