// The two games' tables of rules and limits, and the choice of the one in force.
#include "world/rules.h"

#include "platform/shared.h"
#include "world/cells.h"
#include "world/level_map.h"

using namespace platform;

namespace world {

namespace {
const GameRules* active = &Rufo2Rules;
}  // namespace

const GameRules& ActiveRules() { return *active; }

void UseGameRules(const GameRules& rules) {
    active = &rules;
    FrozenLookColour = FrozenColour;
    SetMapShape(rules.map);
}

}  // namespace world
