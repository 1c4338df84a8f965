// The games the tools know: each game's definition, found by the name the tools' command lines
// give it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "world/rules.h"

namespace tools {

// Every game's definition, in the order the tools list them.
extern const world::GameDef* const Games[2];
// The game called name ("rufo2", "rufo1"), or nullptr.
const world::GameDef* FindGame(const char* name);

}  // namespace tools
