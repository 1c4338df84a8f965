// The level-start screen with its password and the level-complete box with its bonuses.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace frontend {

// Before every attempt: "Prepare for level", the number, and the password from level 2 on.
// Leaves the picture blank and the start palette restored.
void ShowLevelStart(int level, const char* password);
// Over the last view after a completed level: lists the bonuses, fades them in and holds 2 s.
// Adds energy x 20 to score.
void ShowLevelComplete(int level, uint16_t energy, int32_t* score);
// The end of a completed level: the jingle, 1000 points, the bonus box, then the score counted up
// to its new value ten points at a time with a click each, shown by the game's drawScore.
void LevelCompleteSequence(int level, void (*drawScore)());

}  // namespace frontend
