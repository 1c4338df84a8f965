// The screens that end a game: game over and game completed.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace frontend {

// The six lines and the three closing lines of the completed screen, and the backdrop hook.
struct CompletedTexts {
    const char* lines[6];       // at x 180, y 40..90, colour 34
    const char* pointers[3];    // at x 180, y 110..130, colour 58
    void (*backdrop)();         // rufo1 draws its level-1 frame first; nullptr in rufo2
};
// "GAME OVER" for 4 s over the picture, then the dissolve.
void GameOverScreen();
// The completed page with the game's texts; waits for a key, then the dissolve.
void GameCompletedScreen(const CompletedTexts& texts);

}  // namespace frontend
