// The password start: a level's password typed on its own screen starts a game at that level.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace frontend {

// Reads a password and runs a game from the level it names (level 1 when it names none);
// an empty line, or one of blanks only, returns at once without a game.
void PasswordStart();
// The level that typed names after its blanks are taken out and its letters upper-cased: the
// last level whose password it equals, 1 when none; 0 when nothing but blanks was typed.
int PasswordLevel(const char* typed);

}  // namespace frontend
