// The player's settings file as the games use it: the movement keys it holds become the run's
// keys, and the keys chosen on the key selection page are kept in it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace world {

// With a settings file: the keys it names are the run's movement keys. Without one nothing
// changes.
void UsePlayerSettings();
// With a settings file: the run's movement keys are written into it. Without one nothing.
void KeepChosenKeys();

}  // namespace world
