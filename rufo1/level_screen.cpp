// The attempt being played, the walking pictures' cycle and the loss of a life.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/level_screen.h"

#include <cstddef>
#include <cstring>

#include "world/cells.h"

using namespace world;

namespace rufo1 {

AttemptRec Attempt;

size_t AttemptSavedBytes() { return offsetof(AttemptRec, slots); }

void SaveAttempt(uint8_t* out) { std::memcpy(out, &Attempt, AttemptSavedBytes()); }

void RestoreAttempt(const uint8_t* in) { std::memcpy(&Attempt, in, AttemptSavedBytes()); }

uint8_t WalkPicture(uint16_t x, int facing) {
    static constexpr uint8_t cycle[4] = {5, 6, 7, 6};
    return static_cast<uint8_t>(cycle[(x / 4) % 4] + (facing == -1 ? 3 : 0));
}

void TakeLife() {
    if (GameValues.lives > 0) --GameValues.lives;
}

void Die() {
    Attempt.result = ResultDied;
    Attempt.dead = true;
    TakeLife();
}

}  // namespace rufo1
