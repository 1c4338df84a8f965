// The games the player bot plays, and the look-up by definition.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/bot/bot_games.h"

#include "rufo1/game_def.h"
#include "rufo2/game_def.h"
#include "tools/bot/playbot_rufo1.h"
#include "tools/bot/playbot_rufo2.h"

namespace tools::playbot {

const BotRules BotGames[2] = {
    {&rufo2::Rufo2Def, &Rufo2PlayRules, StartRufo2ForBot},
    {&rufo1::Rufo1Def, &Rufo1PlayRules, StartRufo1ForBot},
};

const BotRules* FindBotRules(const world::GameDef& game) {
    for (const BotRules& b : BotGames)
        if (b.def == &game) return &b;
    return nullptr;
}

}  // namespace tools::playbot
