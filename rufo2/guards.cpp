// Kelthars walk their floors and turn where the floor ahead ends; lifts travel between the top
// and the bottom of their shaft and carry Rufo; a Kelthar touching Rufo catches him.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/guards.h"

#include <cstdint>
#include <cstdlib>

#include "platform/random.h"
#include "rufo2/level_state.h"
#include "rufo2/movement.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/level_map.h"
#include "world/rules.h"

using namespace platform;
using namespace world;

namespace rufo2 {

namespace {

uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

}  // namespace

void SetUpLifts() {
    LevelRec& s = Level;
    s.liftCount = 0;
    for (int c = LevelMap.shape.firstColumn; c <= LastColumn(); ++c) {
        for (int r = LevelMap.shape.firstRow; r <= LastRow(); ++r) {
            const uint8_t v = CellValue(c, r);
            if (CellType(v) != TypeLiftStart) continue;
            if (s.liftCount == ActiveGame().maxLifts) continue;  // more than a level holds: left alone
            Lift& l = s.lifts[++s.liftCount];
            l.block = v;
            l.x = U16(16 * (c - 1));
            l.bottomY = U16(16 * (r - 1));
            int stop = 0;
            for (int k = r - 1; k >= 1; --k) {
                if (CellValue(c, k) == LiftStopValue) {
                    stop = k;
                    break;
                }
            }
            StartLiftOnTrack(stop, r, &l.topY, &l.y, &l.speed);
            SetCellValue(c, r, 0);
        }
    }
}

void SetUpGuards() {
    LevelRec& s = Level;
    s.guardCount = 0;
    for (int c = LevelMap.shape.firstColumn; c <= LastColumn(); ++c) {
        for (int r = LevelMap.shape.firstRow; r <= LastRow(); ++r) {
            const uint8_t v = CellValue(c, r);
            if (v < FirstGuardStart || v > LastGuardStart) continue;
            if (s.guardCount == ActiveGame().maxGuards) continue;  // more than a level holds: left alone
            Guard& g = s.guards[++s.guardCount];
            g.x = U16(16 * (c - 1));
            g.y = U16(16 * (r - 1) + 8);
            g.step = (v >= 174 && v <= 176) ? 4 : -4;
            SetCellValue(c, r, 0);
        }
    }
}

void MoveGuards() {
    LevelRec& s = Level;
    if (Attempt.guardsFrozen) return;
    for (int i = 1; i <= s.guardCount; ++i) {
        Guard& g = s.guards[i];
        if (g.step == 0) continue;
        if (g.x % 16 == 0) {
            // At a cell boundary: the floor it is about to walk onto, one column ahead and one
            // row below its own. Walls do not turn it.
            const int column = g.step > 0 ? g.x / 16 + 2 : g.x / 16;
            const int row = g.y / 16 + 2;
            if (!InSet(StandTypes, CellTypeAt(column, row))) g.step = static_cast<int8_t>(-g.step);
        }
        g.x = U16(g.x + g.step);
    }
}

void MoveLifts() {
    LevelRec& s = Level;
    IsSupported();
    for (int i = 1; i <= s.liftCount; ++i) {
        Lift& l = s.lifts[i];
        l.y = U16(l.y + l.speed);
        if (i == Attempt.ridingLift) {
            const uint16_t old = s.playerY;
            s.playerY = U16((s.playerY + l.speed) & 0xFFFE);
            if (InSet(HeadWallTypes, CellTypeAt(centreColumn(s.playerX), topRow(s.playerY))) ||
                CellTypeAt(centreColumn(s.playerX), centreRow(s.playerY)) == TypeMiddleWall) {
                // Knocked off under a wall: he falls.
                Attempt.ridingLift = 0;
                Attempt.falling = true;
                s.playerY = old;
            }
        }
        if (l.y > l.bottomY || l.y < l.topY) {
            l.speed = static_cast<int8_t>(-l.speed);
            l.y = U16(l.y + 2 * l.speed);
            if (i == Attempt.ridingLift) s.playerY = U16(s.playerY + 2 * l.speed);
        }
    }
    IsSupported();
}

void CatchTest() {
    LevelRec& s = Level;
    for (int i = 1; i <= s.guardCount; ++i) {
        const Guard& g = s.guards[i];
        if (std::abs(static_cast<int32_t>(s.playerY) - g.y) > 10) continue;
        const int32_t left = s.playerX + 2, right = s.playerX + 10;
        const int32_t from = g.x + 3, to = g.x + 10;
        if ((left >= from && left <= to) || (right >= from && right <= to)) {
            Attempt.result = ResultDied;
            Attempt.dead = true;
            TakeLife();
        }
    }
}

}  // namespace rufo2
