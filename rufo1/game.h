// One game of rufo1: from the start level to level 20, attempt after attempt, and its passwords.
#pragma once

#include "frontend/endscreens.h"

namespace rufo1 {

// Plays a game from GameValues.startLevel; returns when it is over and the score is entered.
void PlayGame();
// The password of level (1..20).
const char* LevelPassword(int level);
// The texts of rufo1's completed page, over the front end's frame.
extern const frontend::CompletedTexts Rufo1CompletedTexts;

}  // namespace rufo1
