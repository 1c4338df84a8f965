// Graphics start-up of the games: built-in driver and fonts, the display check and the
// TunePlayer reset.
#pragma once

namespace platform {

// Opens the 320 x 200 picture with the default palette, or prints the reason and ends the program.
void InitGraphics();

}  // namespace platform
