// The prompts of a level in play, written over the status line: the quit prompt and the pause.
// The level's own status line comes back afterwards.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace frontend {

// "Quit game (Y/N)?" until Y or N; true on Y. On N the status line is cleared and drawn again
// with drawStatusLine (the energy bar waits for its next tick).
bool AskToQuit(void (*drawStatusLine)());
// "Paused" until a key types a character; then the status line as after a quit prompt.
void PauseGame(void (*drawStatusLine)());

}  // namespace frontend
