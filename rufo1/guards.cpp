// Kelthars walk their floors and turn where the floor ahead ends; lifts travel between the top
// and the bottom of their shaft, drawn opaque, and carry Rufo; a Kelthar touching Rufo kills.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/guards.h"

#include <cstdint>
#include <cstdlib>

#include "frontend/screen_utils.h"
#include "platform/shared.h"
#include "rufo1/level_screen.h"
#include "rufo1/sprites.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/level_map.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

// A Kelthar's picture at x: 3, 4, 5, 4 by (x div 4) mod 4, plus 3 walking left.
uint8_t GuardWalkPicture(uint16_t x, int step) {
    static constexpr uint8_t cycle[4] = {3, 4, 5, 4};
    return static_cast<uint8_t>(cycle[(x / 4) % 4] + (step < 0 ? 3 : 0));
}

// True when the pixel column x of Rufo's probe lies in the Kelthar's deadly span.
bool InSpan(const Guard& g, int x) { return g.x + 3 <= x && x <= g.x + 10; }

}  // namespace

void MoveGuards() {
    AttemptRec& s = Attempt;
    for (int n = 1; n <= s.guardCount; ++n) {
        Guard& g = s.guards[n];
        if (!s.guardsFrozen) {
            // One step a pass. Only at a cell boundary does he look ahead: the cell below the
            // next column must carry him on, or he turns before stepping.
            if (g.x % 16 == 0) {
                const int c = g.step > 0 ? g.x / 16 + 2 : g.x / 16;
                const int r = g.y / 16 + 2;
                if (!InSet(StandTypes, CellTypeAt(c, r))) g.step = static_cast<int8_t>(-g.step);
            }
            g.x = U16(g.x + g.step);
        }
        const uint8_t* picture = GuardPicture(GuardWalkPicture(g.x, g.step));
        EraseSprite(1 + n);
        SaveSprite(1 + n, g.x, g.y, picture);
        StampFigure(g.x, g.y, picture, s.guardsFrozen ? FrozenColour : 0);
    }
}

void CatchTest() {
    AttemptRec& s = Attempt;
    for (int n = 1; n <= s.guardCount; ++n) {
        const Guard& g = s.guards[n];
        if (std::abs(static_cast<int>(g.y) - static_cast<int>(s.playerY)) > 10) continue;
        if (InSpan(g, s.playerX + 2) || InSpan(g, s.playerX + 10)) Die();
    }
}

void MoveLifts() {
    AttemptRec& s = Attempt;
    for (int n = 1; n <= s.liftCount; ++n) {
        Lift& l = s.lifts[n];
        l.y = U16(l.y + l.speed);
        if (n == s.ridingLift) {
            const uint16_t old = s.playerY;
            s.playerY = U16((s.playerY + l.speed) & 0xFFFE);
            const bool head =
                InSet(HeadWallTypes, CellTypeAt(centreColumn(s.playerX), topRow(s.playerY))) ||
                CellTypeAt(centreColumn(s.playerX), centreRow(s.playerY)) == TypeMiddleWall;
            if (head) {
                // He has met a wall and drops off; the lift goes on without him.
                s.ridingLift = 0;
                s.falling = true;
                s.playerY = old;
            }
        }
        if (l.y > l.bottomY || l.y < l.topY) {
            l.speed = static_cast<int8_t>(-l.speed);
            l.y = U16(l.y + 2 * l.speed);
            if (n == s.ridingLift) s.playerY = U16(s.playerY + 2 * l.speed);
        }
        if (n == s.ridingLift) {
            s.picture = WalkPicture(s.playerX, s.facing);
            EraseSprite(1);
            if (SpriteDrawing) DrawBlock(l.x, l.y, s.liftPicture);
            SaveSprite(1, s.playerX, s.playerY, CurrentPlayerPicture());
            StampFigure(s.playerX, s.playerY, CurrentPlayerPicture());
        } else if (SpriteDrawing) {
            DrawBlock(l.x, l.y, s.liftPicture);
        }
        // A lift drawn next to him may have painted over him.
        if (l.x / 24 == s.playerX / 24 && s.ridingLift == 0)
            StampFigure(s.playerX, s.playerY, CurrentPlayerPicture());
    }
}

}  // namespace rufo1
