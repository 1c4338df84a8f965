// The values of the game in progress, shared by both games' level loops and the front end.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/cells.h"

#include "platform/picture.h"
#include "platform/random.h"
#include "world/level_map.h"

using namespace platform;

namespace world {

// Holds the score, lives and energy that outlast one attempt, with the rules for blocked steps,
// lift starts, the pulsing palette colour and extra lives.
GameValuesRec GameValues = {0, 0, 7, 100, 1};

// A solid floor blocks only from the ninth pixel row of its cell down: y 40 passes, y 41 does not.
bool StepBlocked(int c, uint16_t y) {
    const uint8_t t = CellTypeAt(c, topRow(y));
    if (t == TypeSolidFloor) return y % 16 >= 9;
    return InSet(StepWallTypes, t);
}

// With stop 4 and r 10 the track runs from 64 to 144 and the lift starts on an even y from 66 to
// 142.
void StartLiftOnTrack(int stop, int r, uint16_t* topY, uint16_t* y, int8_t* speed) {
    const uint16_t bottomY = static_cast<uint16_t>(16 * (r - 1));
    if (stop != 0 && stop < r - 1) {
        *topY = static_cast<uint16_t>(16 * stop);
        *y = static_cast<uint16_t>(bottomY - Random(static_cast<uint16_t>(bottomY - *topY - 2)) - 1);
        *y = static_cast<uint16_t>(*y & 0xFFFE);
        *speed = Random(2) == 0 ? 2 : -2;
    } else {
        // Draws twice like the moving case, so the number of random calls doesn't depend on the
        // track.
        Random(0);
        Random(2);
        *topY = bottomY;
        *y = bottomY;
        *speed = 0;
    }
}

void PulseGlow(uint8_t* level, int8_t* step) {
    SetPaletteEntry(72, static_cast<uint8_t>(4 * *level), 58, static_cast<uint8_t>(4 * *level));
    // The step turns before it is added, so a level of 0 must come with a negative step.
    if (*level == 0 || *level == 15) *step = static_cast<int8_t>(-*step);
    *level = static_cast<uint8_t>(*level + *step);
}

void AwardExtraLife(void (*redraw)()) {
    GameValuesRec& g = GameValues;
    // Compares whole 20000s: going from 19900 to 20100 gives one life.
    if (g.score / 20000 > g.lastLifeScore / 20000) {
        ++g.lives;
        if (redraw) redraw();
        g.lastLifeScore = g.score;
        if (g.lives > 10) g.lives = 10;
    }
}

}  // namespace world
