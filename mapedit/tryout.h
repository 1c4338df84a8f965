// Trying a map at once: the game started on the map being edited, or the player bot asked
// whether it can be finished, each in a temporary folder of its own with copies of the files.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace mapedit {

// The map to try: a rufo1 screen (220 bytes) or a rufo2 level (7920 bytes), and its level.
struct TryMap {
    const uint8_t* cells;
    bool rufo2;
    int level;  // rufo2: 1..5; rufo1: 1..20
};

// Starts the game (rufo1 for a screen, rufo2 for a level) at the map's level, with BLOCKS of
// the current directory and the map in a MAPS1 of its own, and waits for it to end; the
// outcome, for the status line, into status (size bytes).
void TryInGame(const TryMap& map, char* status, int size);
// Asks playbot the same: can the level be finished, in how long, with how much energy left;
// its answer into status.
void AskPlaybot(const TryMap& map, char* status, int size);

}  // namespace mapedit
