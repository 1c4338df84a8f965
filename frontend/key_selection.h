// The key selection page: the five movement keys chosen for the rest of the run, read as raw
// scan codes, with the names of the keys taken.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace frontend {

// Asks for Left, Right, Up, Down and Jump in turn and puts them into KeyBindings; returns with
// the picture black and the keys typed on the page thrown away.
void KeySelectionPage();
// Waits for the next make code that the game does not reserve: not Escape (1), not P (25),
// nothing of 128 or more (releases and the 224 prefix).
uint8_t ReadRawKey();
// The name of a make code, "???" for codes without one.
const char* KeyName(uint8_t code);

}  // namespace frontend
