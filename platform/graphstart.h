// Graphics start-up of the games: built-in driver and fonts, the display check and the
// TunePlayer reset.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// Opens the 320 x 200 picture with the default palette, or prints the reason and ends the program.
void InitGraphics();
// The game's lines that InitGraphics prints when the display cannot show 256 colours.
void SetDisplayRefusal(const char* const* lines, int count);

}  // namespace platform
