// The map editor: one single-screen map of a "MAP." file or one rufo2 level of MAPS1, drawn
// block by block and edited by placing the chosen block with the mouse.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace mapedit {

// The longest map name the prompt takes: the rest of its row of character cells.
constexpr int MaxMapNameLength = 36;

// True when the typed name (length bytes) may name a map file: no path separator, NUL or
// control character, not "." or "..", and not the temporary name of another map's save.
bool AcceptableMapName(const uint8_t* name, int length);
// The name of rufo2's level file in the current directory.
constexpr const char* Rufo2MapsFileName = "MAPS1";

// Asks for a map name, then edits that map until Esc or S.
void EditMap();
// Asks for a rufo2 level (1..5), then edits that record of MAPS1 until Esc or S, the view
// scrolled over its 120 x 66 cells.
void EditLevel();

}  // namespace mapedit
