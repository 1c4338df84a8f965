// The two games' tables of rules and limits, and the choice of the one in force.
#include "world/rules.h"

#include "platform/graphstart.h"
#include "platform/shared.h"
#include "platform/tune.h"
#include "world/level_map.h"
#include "world/tune_data.h"

using namespace platform;

namespace world {

namespace {
const GameRules* active = &Rufo2Rules;
}  // namespace

const GameRules& ActiveRules() { return *active; }

void UseGameRules(const GameRules& rules) {
    active = &rules;
    FrozenLookColour = FrozenColour;
    SetTuneTracks(GameTune);
    SetDisplayRefusal(DisplayRefusal, 4);
    SetMapShape(rules.map);
}

}  // namespace world
