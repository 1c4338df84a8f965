// Rufo's movement rules, all on his position (the top-left pixel of his picture) and the cell
// types under the four probes. Positions are unsigned 16-bit and wrap as such.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/movement.h"

#include <cstdint>

#include "rufo2/level_state.h"
#include "world/cells.h"

using namespace world;

namespace rufo2 {

namespace {

LevelRec& S() { return Level; }

uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

// The first lift, in order, that the probe column of px finds under Rufo or that he passes in
// this step of his fall; 0 for none. A landing from a jump ends the jump. (Inline: the rules ask
// it several times a frame.)
inline int LiftProbe(uint16_t px) {
    LevelRec& s = S();
    for (int i = 1; i <= s.liftCount; ++i) {
        const Lift& l = s.lifts[i];
        if (leftColumn(px) != l.x / 16 + 1) continue;
        const uint16_t top = U16(l.y - 8);
        if (Attempt.jumping && Attempt.jumpSpeed < 0 && s.playerY < top &&
            static_cast<int32_t>(top) < static_cast<int32_t>(s.playerY) - Attempt.jumpSpeed) {
            Attempt.jumping = false;
            return i;
        }
        if ((s.playerY & 0xFFFE) == top) return i;
    }
    return 0;
}

// True when some lift stands in the column of pixel a or in that of pixel b; otherwise a probe
// of either column finds none.
inline bool LiftInColumns(uint16_t a, uint16_t b) {
    const LevelRec& s = S();
    const int ca = a / 16, cb = b / 16;
    for (int i = 1; i <= s.liftCount; ++i) {
        const int c = s.lifts[i].x / 16;
        if (c == ca || c == cb) return true;
    }
    return false;
}

// Puts Rufo on the left edge of the ladder column he is roughly aligned with.
void SnapToLadder() {
    LevelRec& s = S();
    s.playerX = U16(s.playerX & 0xFFFC);
    if (s.playerX % 16 == 4) s.playerX = U16(s.playerX - 4);
}

// IsSupported, inline here: the moves ask it up to four times a step, millions of times in a
// planner's run.
[[gnu::always_inline]] inline bool Supported() {
    LevelRec& s = S();
    if (Attempt.climbing) return true;
    bool floorLeft = false, floorRight = false;
    if (s.playerY % 16 == 8) {
        const int row = topRow(s.playerY) + 1;
        floorLeft = InSet(StandTypes, CellTypeAt(leftColumn(U16(s.playerX + 2)), row));
        floorRight = InSet(StandTypes, CellTypeAt(leftColumn(U16(s.playerX + 8)), row));
    }
    // Mostly no lift stands in either probe's column: one look at the lifts settles both.
    int first = 0, second = 0;
    if (LiftInColumns(U16(s.playerX + 4), U16(s.playerX + 10))) {
        first = LiftProbe(U16(s.playerX + 4));
        if (first) Attempt.ridingLift = static_cast<uint8_t>(first);
        second = LiftProbe(U16(s.playerX + 10));
        if (second) Attempt.ridingLift = static_cast<uint8_t>(second);
    }
    if (!first && !second) Attempt.ridingLift = 0;
    const bool supported = floorLeft || floorRight || first || second;
    if (supported) Attempt.falling = false;
    return supported;
}

}  // namespace

bool IsSupported() { return Supported(); }

void Fall() {
    LevelRec& s = S();
    if (Attempt.climbing) return;
    if (Supported()) {
        Attempt.falling = false;
    } else {
        Attempt.falling = true;
        s.playerY = U16((s.playerY + 2) & 0xFFFE);
    }
}

void StepLeft() {
    LevelRec& s = S();
    Attempt.climbing = false;
    s.facing = -1;
    const int column = leftColumn(U16(s.playerX - 4));
    if (StepBlocked(column, s.playerY) || StepBlocked(column, U16(s.playerY + 12))) return;
    Attempt.climbing = false;
    const uint16_t old = s.playerX;
    s.playerX = U16(s.playerX - (Attempt.jumping ? 1 : 4));
    if (PushesBack(CellValue(leftColumn(s.playerX), centreRow(s.playerY)))) s.playerX = old;
}

void StepRight() {
    LevelRec& s = S();
    s.facing = 1;
    // Worked as a signed number, the division truncating towards zero.
    const int column = (static_cast<int32_t>(s.playerX) - 4) / 16 + 2;
    if (StepBlocked(column, s.playerY) || StepBlocked(column, U16(s.playerY + 12))) return;
    Attempt.climbing = false;
    const uint16_t old = s.playerX;
    s.playerX = U16(s.playerX + (Attempt.jumping ? 1 : 4));
    if (PushesBack(CellValue(leftColumn(s.playerX), centreRow(s.playerY)))) s.playerX = old;
}

void ClimbUp() {
    LevelRec& s = S();
    if (s.playerX % 16 > 4 || !Supported()) return;
    if (!InSet(ClimbUpTypes, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY)))) {
        Attempt.climbing = false;
        return;
    }
    Attempt.climbing = true;
    SnapToLadder();
    s.playerY = U16(s.playerY - 2);
    // The centre has left the ladder: he is at its top.
    if (!InSet(ClimbUpTypes, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY))))
        Attempt.climbing = false;
}

void ClimbDown() {
    LevelRec& s = S();
    if (s.playerX % 16 > 4 || !Supported()) return;
    if (InSet(ClimbDownTypes, CellTypeAt(leftColumn(s.playerX), centreRow(s.playerY)))) {
        Attempt.climbing = true;
        SnapToLadder();
        s.playerY = U16(s.playerY + 2);
    } else {
        Attempt.climbing = false;
    }
}

void StartJump() {
    LevelRec& s = S();
    Attempt.ridingLift = 0;
    if (Attempt.jumping) return;
    Attempt.climbing = false;
    s.playerY = U16(s.playerY & 0xFFF8);
    Attempt.jumping = true;
    Attempt.jumpSpeed = 9;
}

void JumpStep() {
    LevelRec& s = S();
    // Only a probe of a jump on its way down can end it; otherwise the test gives the same answer
    // (and does the same) each time it is asked until Rufo moves, and the third asking is the
    // first's answer.
    const bool landing = Attempt.jumping && Attempt.jumpSpeed < 0;
    const bool supported = Supported();
    if (Attempt.jumping && Attempt.jumpSpeed < 0 && Supported()) {
        Attempt.jumping = false;
        return;
    }
    if ((landing ? Supported() : supported) && Attempt.jumpSpeed <= 0) {
        Attempt.jumping = false;
        s.playerX = U16(s.playerX & 0xFFFC);
        return;
    }
    Attempt.jumpPhase = static_cast<uint8_t>(Attempt.jumpPhase + 1);
    if (Attempt.jumpPhase == 3) Attempt.jumpPhase = 0;
    const uint16_t old = s.playerY;
    if (Attempt.jumpPhase != 1) {
        if (Attempt.jumpSpeed < -8)
            s.playerY = U16((s.playerY + 4) & 0xFFFC);
        else
            s.playerY = U16(s.playerY - Attempt.jumpSpeed / 2);  // truncating towards zero
    }
    if (InSet(HeadWallTypes, CellTypeAt(centreColumn(s.playerX), topRow(s.playerY)))) {
        Attempt.jumping = false;
        Attempt.falling = true;
        s.playerY = old;
    }
    if (CellTypeAt(centreColumn(s.playerX), centreRow(s.playerY)) == TypeMiddleWall) {
        Attempt.jumping = false;
        Attempt.falling = true;
        s.playerY = old;
    }
    if (Attempt.jumpPhase != 1) {
        if (Attempt.jumpDir == -1) StepLeft();
        if (Attempt.jumpDir == 1) StepRight();
        Attempt.jumpSpeed = static_cast<int16_t>(Attempt.jumpSpeed - 1);
    }
    if (Supported() && Attempt.jumpSpeed <= 0) Attempt.jumping = false;
}

void SpikeTest() {
    LevelRec& s = S();
    if (s.playerY % 16 != 8) return;
    if (Attempt.jumping && Attempt.jumpSpeed > 0) return;
    if (CellTypeAt(leftColumn(U16(s.playerX + 5)), centreRow(s.playerY)) == TypeSpikes) {
        Attempt.result = ResultDied;
        Attempt.dead = true;
        TakeLife();
    }
}

}  // namespace rufo2
