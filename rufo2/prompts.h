// What the player can do from a running level besides playing: the overview map (F1), the
// quit prompt (Esc) and the pause (P).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace rufo2 {

// The whole level in miniature until Jump is pressed and released.
void OverviewMap();
// "Quit game (Y/N)?": yes ends the attempt with result 2.
void QuitPrompt();
// "Paused" until a key types a character.
void Pause();

}  // namespace rufo2
