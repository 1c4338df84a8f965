// The games the tools know, and the look-up by name.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/games.h"

#include <cstring>

#include "rufo1/game_def.h"
#include "rufo2/game_def.h"

namespace tools {

const world::GameDef* const Games[2] = {&rufo2::Rufo2Def, &rufo1::Rufo1Def};

const world::GameDef* FindGame(const char* name) {
    for (const world::GameDef* g : Games)
        if (std::strcmp(name, g->name) == 0) return g;
    return nullptr;
}

}  // namespace tools
