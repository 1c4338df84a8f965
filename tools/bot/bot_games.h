// The games the player bot's planner plays: each game's definition beside its rules record for
// the planner and its start-up for a plan, for the bot and the level checker's proof.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tools/bot/planner.h"
#include "world/rules.h"

namespace tools::playbot {

// One game as the planner plays it.
struct BotRules {
    const world::GameDef* def;                      // the game
    const PlayRules* rules;                         // its rules record for the planner
    void (*startUp)(long skip, const char* program);  // its start-up headless, K draws first
};
// Every game the bot plays, in the tools' order.
extern const BotRules BotGames[2];
// The bot's record of the game, or nullptr.
const BotRules* FindBotRules(const world::GameDef& game);

}  // namespace tools::playbot
