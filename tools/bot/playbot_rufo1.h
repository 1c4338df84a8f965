// rufo1 as the player bot plays it: the record of its rules that the planner works through.
#pragma once

#include "tools/bot/planner.h"

namespace tools::playbot {

// The rules of rufo1 (its attempt's record, game values and screen map, its passes and lifts).
extern const PlayRules Rufo1PlayRules;

}  // namespace tools::playbot
