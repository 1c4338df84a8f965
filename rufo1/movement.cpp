// Rufo's movement on a single screen. Positions are his sprite's top-left pixel; he stands at
// playerY mod 16 = 8 on the cell below his lower half, or on a lift 8 pixels above its top.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/movement.h"

#include <cstdint>

#include "rufo1/level_screen.h"
#include "rufo1/sprites.h"
#include "world/cells.h"
#include "world/level_map.h"

using namespace world;

namespace rufo1 {

namespace {

uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

// The floor under the pixel column x, when Rufo is at a standing height.
bool FloorUnder(uint16_t x) {
    const AttemptRec& s = Attempt;
    return InSet(StandTypes, CellTypeAt(leftColumn(x), topRow(s.playerY) + 1));
}

// The first lift carrying Rufo at the probe column x (its number, 0 for none); a lift whose top
// passes through his descent during a jump catches him and ends the jump.
int LiftUnder(uint16_t x) {
    AttemptRec& s = Attempt;
    for (int n = 1; n <= s.liftCount; ++n) {
        const Lift& l = s.lifts[n];
        if (l.x / 16 + 1 != leftColumn(x)) continue;
        const int32_t top = static_cast<int32_t>(l.y) - 8;
        if (s.jumping && s.jumpSpeed < 0 && s.playerY < top && top < s.playerY - s.jumpSpeed) {
            s.jumping = false;
            return n;
        }
        if ((s.playerY & 0xFFFE) == top) return n;
    }
    return 0;
}

// The sideways step itself, once its probes have let it through.
void Step(int dir) {
    AttemptRec& s = Attempt;
    s.climbing = false;
    const uint16_t old = s.playerX;
    s.playerX = U16(s.playerX + dir * (s.jumping ? 1 : 4));
    if (PushesBack(CellValue(leftColumn(s.playerX), centreRow(s.playerY)))) s.playerX = old;
    s.picture = WalkPicture(s.playerX, dir);
    if (!s.jumping) RedrawPlayer();
}

// The start of a ladder step: on the ladder's column, standing, on a cell of the set.
bool LadderStepStarts(TypeSet set) {
    AttemptRec& s = Attempt;
    if (s.playerX % 16 > 4) return false;
    if (!IsSupported()) return false;
    if (!InSet(set, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY)))) {
        s.climbing = false;
        return false;
    }
    s.climbing = true;
    s.playerX = U16(s.playerX & 0xFFFC);
    if (s.playerX % 16 == 4) s.playerX = U16(s.playerX - 4);
    return true;
}

// The climbing pictures alternate every two pixels.
uint8_t ClimbPicture(uint16_t y) { return (y / 2) % 2 == 0 ? 3 : 4; }

// True when Rufo's head or centre meets a wall at his position.
bool HeadInWall() {
    const AttemptRec& s = Attempt;
    return InSet(HeadWallTypes, CellTypeAt(centreColumn(s.playerX), topRow(s.playerY))) ||
           CellTypeAt(centreColumn(s.playerX), centreRow(s.playerY)) == TypeMiddleWall;
}

}  // namespace

bool IsSupported() {
    AttemptRec& s = Attempt;
    if (s.climbing) return true;
    bool floorA = false, floorB = false;
    if (s.playerY % 16 == 8) {
        floorA = FloorUnder(U16(s.playerX + 2));
        floorB = FloorUnder(U16(s.playerX + 8));
    }
    const int first = LiftUnder(U16(s.playerX + 4));
    if (first != 0) s.ridingLift = static_cast<uint8_t>(first);
    const int second = LiftUnder(U16(s.playerX + 10));
    if (second != 0) s.ridingLift = static_cast<uint8_t>(second);
    if (first == 0 && second == 0) s.ridingLift = 0;
    const bool supported = floorA || floorB || first != 0 || second != 0;
    if (supported) s.falling = false;
    return supported;
}

void Fall() {
    AttemptRec& s = Attempt;
    if (s.climbing) return;
    if (IsSupported()) {
        s.falling = false;
        return;
    }
    s.falling = true;
    s.playerY = U16(s.playerY + 2);
    if (IsSupported())
        s.picture = WalkPicture(s.playerX, s.facing);
    else
        s.picture = s.facing == -1 ? 2 : 1;
    RedrawPlayer();
}

void StepLeft() {
    AttemptRec& s = Attempt;
    s.facing = -1;
    if (s.playerX < 4) return;
    const int a = (s.playerX - 4) / 16 + 1;
    if (StepBlocked(a, s.playerY) || StepBlocked(a, U16(s.playerY + 12))) return;
    Step(-1);
}

void StepRight() {
    AttemptRec& s = Attempt;
    s.facing = 1;
    if (s.playerX / 16 == 19) return;
    // Truncating toward zero on the signed value: column 2 for playerX below 4.
    const int a = (static_cast<int16_t>(s.playerX) - 4) / 16 + 2;
    if (StepBlocked(a, s.playerY) || StepBlocked(a, U16(s.playerY + 12))) return;
    Step(1);
}

void ClimbUp() {
    AttemptRec& s = Attempt;
    if (!LadderStepStarts(ClimbUpTypes)) return;
    s.playerY = U16(s.playerY - 2);
    // Past the last climbable cell he stands at the ladder's top.
    if (!InSet(ClimbUpTypes, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY))))
        s.climbing = false;
    s.picture = ClimbPicture(s.playerY);
    RedrawPlayer();
}

void ClimbDown() {
    AttemptRec& s = Attempt;
    if (!LadderStepStarts(ClimbDownTypes)) return;
    s.playerY = U16(s.playerY + 2);
    s.picture = ClimbPicture(s.playerY);
    RedrawPlayer();
}

void StartJump() {
    AttemptRec& s = Attempt;
    s.ridingLift = 0;
    if (s.jumping) return;
    s.climbing = false;
    s.playerY = U16(s.playerY & 0xFFF8);
    s.jumping = true;
    s.jumpSpeed = 9;
}

void JumpStep() {
    AttemptRec& s = Attempt;
    if (IsSupported() && s.jumpSpeed <= 0) {
        s.jumping = false;
        s.playerX = U16(s.playerX & 0xFFFC);
        return;
    }
    const uint16_t oldY = s.playerY;
    if (s.jumpSpeed < -8)
        s.playerY = U16(s.playerY + 4);
    else
        s.playerY = U16(s.playerY - s.jumpSpeed / 2);
    if (HeadInWall()) {
        s.jumping = false;
        s.falling = true;
        s.playerY = oldY;
    }
    if (s.jumpDir == -1) StepLeft();
    if (s.jumpDir == 1) StepRight();
    --s.jumpSpeed;
    if (IsSupported() && s.jumpSpeed <= 0) {
        s.jumping = false;
        s.picture = WalkPicture(s.playerX, s.facing);
    } else {
        s.picture = s.facing == -1 ? 2 : 1;
    }
    RedrawPlayer();
}

}  // namespace rufo1
