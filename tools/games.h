// The games the tools know: each game's definition, found by the name the tools' command lines
// give it.
#pragma once

#include "world/rules.h"

namespace tools {

// Every game's definition, in the order the tools list them.
extern const world::GameDef* const Games[2];
// The game called name ("rufo2", "rufo1"), or nullptr.
const world::GameDef* FindGame(const char* name);

}  // namespace tools
