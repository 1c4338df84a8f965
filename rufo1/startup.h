// The entry and exit of rufo1.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo1 {

// The pieces of the program, in its order, for whatever runs the game in-process as well:
// The start-up of every run, after the platform's: the game's definition, the orderly end as
// the quit hook, the fatal exit's own steps, randomSkip random draws, graphics and the start
// palette.
void StartUp(long randomSkip);
// What play needs once the front end has started: the figure pictures, and the tick where the
// sound is on.
void StartPlay();

// The whole program: start-up, the games, the orderly end. Does not return.
[[noreturn]] void Rufo1Main(int argc, char** argv);

}  // namespace rufo1
