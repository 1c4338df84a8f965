// One game of rufo2: from the start level to level 5, attempt after attempt.
#pragma once
#include <cstdint>

#include "frontend/endscreens.h"

namespace rufo2 {

// Plays a game from GameValues.startLevel; returns when it is over and the score is entered.
void PlayGame();
// The result of the last attempt, carried from attempt to attempt and level to level.
extern uint16_t LastResult;
// The texts of rufo2's completed page.
extern const frontend::CompletedTexts Rufo2CompletedTexts;

}  // namespace rufo2
