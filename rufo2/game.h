// One game of rufo2: from the start level to level 5, attempt after attempt.
#pragma once
#include <cstdint>

namespace rufo2 {

// Plays a game from GameValues.startLevel; returns when it is over and the score is entered.
void PlayGame();
// The result of the last attempt, carried from attempt to attempt and level to level.
extern uint16_t LastResult;

}  // namespace rufo2
