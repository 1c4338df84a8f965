// Rufo's movement rules, all on his position (the top-left pixel of his picture) and the cell
// types under the four probes. Positions are unsigned 16-bit and wrap as such.
#include "rufo2/movement.h"

#include <cstdint>

#include "rufo2/level_state.h"
#include "world/cells.h"

using namespace world;

namespace rufo2 {

namespace {

LevelStateRec& S() { return LevelState; }

uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

// The first lift, in order, that the probe column of px finds under Rufo or that he passes in
// this step of his fall; 0 for none. A landing from a jump ends the jump.
int LiftProbe(uint16_t px) {
    LevelStateRec& s = S();
    for (int i = 1; i <= s.liftCount; ++i) {
        const Lift& l = s.lifts[i];
        if (leftColumn(px) != l.x / 16 + 1) continue;
        const uint16_t top = U16(l.y - 8);
        if (s.jumping && s.jumpSpeed < 0 && s.playerY < top &&
            static_cast<int32_t>(top) < static_cast<int32_t>(s.playerY) - s.jumpSpeed) {
            s.jumping = false;
            return i;
        }
        if ((s.playerY & 0xFFFE) == top) return i;
    }
    return 0;
}

// Puts Rufo on the left edge of the ladder column he is roughly aligned with.
void SnapToLadder() {
    LevelStateRec& s = S();
    s.playerX = U16(s.playerX & 0xFFFC);
    if (s.playerX % 16 == 4) s.playerX = U16(s.playerX - 4);
}

}  // namespace

bool IsSupported() {
    LevelStateRec& s = S();
    if (s.climbing) return true;
    bool floorLeft = false, floorRight = false;
    if (s.playerY % 16 == 8) {
        const int row = topRow(s.playerY) + 1;
        floorLeft = InSet(StandTypes, CellTypeAt(leftColumn(U16(s.playerX + 2)), row));
        floorRight = InSet(StandTypes, CellTypeAt(leftColumn(U16(s.playerX + 8)), row));
    }
    const int first = LiftProbe(U16(s.playerX + 4));
    if (first) s.ridingLift = static_cast<uint8_t>(first);
    const int second = LiftProbe(U16(s.playerX + 10));
    if (second) s.ridingLift = static_cast<uint8_t>(second);
    if (!first && !second) s.ridingLift = 0;
    const bool supported = floorLeft || floorRight || first || second;
    if (supported) s.falling = false;
    return supported;
}

void Fall() {
    LevelStateRec& s = S();
    if (s.climbing) return;
    if (IsSupported()) {
        s.falling = false;
    } else {
        s.falling = true;
        s.playerY = U16((s.playerY + 2) & 0xFFFE);
    }
}

void StepLeft() {
    LevelStateRec& s = S();
    s.climbing = false;
    s.facing = -1;
    const int column = leftColumn(U16(s.playerX - 4));
    if (StepBlocked(column, s.playerY) || StepBlocked(column, U16(s.playerY + 12))) return;
    s.climbing = false;
    const uint16_t old = s.playerX;
    s.playerX = U16(s.playerX - (s.jumping ? 1 : 4));
    if (PushesBack(CellValue(leftColumn(s.playerX), centreRow(s.playerY)))) s.playerX = old;
}

void StepRight() {
    LevelStateRec& s = S();
    s.facing = 1;
    // Worked as a signed number, the division truncating towards zero.
    const int column = (static_cast<int32_t>(s.playerX) - 4) / 16 + 2;
    if (StepBlocked(column, s.playerY) || StepBlocked(column, U16(s.playerY + 12))) return;
    s.climbing = false;
    const uint16_t old = s.playerX;
    s.playerX = U16(s.playerX + (s.jumping ? 1 : 4));
    if (PushesBack(CellValue(leftColumn(s.playerX), centreRow(s.playerY)))) s.playerX = old;
}

void ClimbUp() {
    LevelStateRec& s = S();
    if (s.playerX % 16 > 4 || !IsSupported()) return;
    if (!InSet(ClimbUpTypes, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY)))) {
        s.climbing = false;
        return;
    }
    s.climbing = true;
    SnapToLadder();
    s.playerY = U16(s.playerY - 2);
    // The centre has left the ladder: he is at its top.
    if (!InSet(ClimbUpTypes, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY))))
        s.climbing = false;
}

void ClimbDown() {
    LevelStateRec& s = S();
    if (s.playerX % 16 > 4 || !IsSupported()) return;
    if (InSet(ClimbDownTypes, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY)))) {
        s.climbing = true;
        SnapToLadder();
        s.playerY = U16(s.playerY + 2);
    } else {
        s.climbing = false;
    }
}

void StartJump() {
    LevelStateRec& s = S();
    s.ridingLift = 0;
    if (s.jumping) return;
    s.climbing = false;
    s.playerY = U16(s.playerY & 0xFFF8);
    s.jumping = true;
    s.jumpSpeed = 9;
}

void JumpStep() {
    LevelStateRec& s = S();
    IsSupported();
    if (s.jumping && s.jumpSpeed < 0 && IsSupported()) {
        s.jumping = false;
        return;
    }
    if (IsSupported() && s.jumpSpeed <= 0) {
        s.jumping = false;
        s.playerX = U16(s.playerX & 0xFFFC);
        return;
    }
    s.jumpPhase = static_cast<uint8_t>(s.jumpPhase + 1);
    if (s.jumpPhase == 3) s.jumpPhase = 0;
    const uint16_t old = s.playerY;
    if (s.jumpPhase != 1) {
        if (s.jumpSpeed < -8)
            s.playerY = U16((s.playerY + 4) & 0xFFFC);
        else
            s.playerY = U16(s.playerY - s.jumpSpeed / 2);  // truncating towards zero
    }
    if (InSet(HeadWallTypes, CellTypeAt(centreColumn(s.playerX), topRow(s.playerY)))) {
        s.jumping = false;
        s.falling = true;
        s.playerY = old;
    }
    if (CellTypeAt(centreColumn(s.playerX), centreRow(s.playerY)) == TypeMiddleWall) {
        s.jumping = false;
        s.falling = true;
        s.playerY = old;
    }
    if (s.jumpPhase != 1) {
        if (s.jumpDir == -1) StepLeft();
        if (s.jumpDir == 1) StepRight();
        s.jumpSpeed = static_cast<int16_t>(s.jumpSpeed - 1);
    }
    if (IsSupported() && s.jumpSpeed <= 0) s.jumping = false;
}

void SpikeTest() {
    LevelStateRec& s = S();
    if (s.playerY % 16 != 8) return;
    if (s.jumping && s.jumpSpeed > 0) return;
    if (CellTypeAt(leftColumn(U16(s.playerX + 5)), centreRow(s.playerY)) == TypeSpikes) {
        s.result = ResultDied;
        s.dead = true;
        TakeLife();
    }
}

}  // namespace rufo2
