// The state trace's frame line: the level state, the game values and the keys of the pass, one
// JSON object per frame, so that tests can follow a run frame by frame.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/trace.h"

#include "platform/clock.h"
#include "rufo2/level_state.h"
#include "world/attempt.h"
#include "world/cells.h"
#include "world/trace.h"

using namespace platform;
using namespace world;

namespace rufo2 {

void TraceFrame() {
    if (!TraceOpen()) return;
    const LevelRec& s = Level;
    const GameValuesRec& g = GameValues;
    // At most 160 Kelthars and 160 lifts: well inside the line's 8192 bytes.
    static_assert(MaxGuards * 14 + MaxLifts * 6 + 1024 < TraceLine::MaxBytes);
    static TraceLine line;
    StartTraceLine(line);
    // The time moves on only at the first frame of a pass: the line's start is copied too while
    // it and the level stay the same.
    const long long time[] = {static_cast<long long>(MachineTimeMs()), PlayingLevel};
    static TracePart opening;
    if (!line.Reuse(opening, time, 2)) {
        line.Put("{\"ms\":"); line.Unsigned(MachineTimeMs());
        line.Put(",\"level\":"); line.Signed(PlayingLevel);
        line.Keep(opening, 0, time, 2);
    }
    line.Put(",\"frameCount\":"); line.Signed(Attempt.frameCount);
    // The fields from playerX to result change on few frames: they are formatted only when one
    // of them did, and copied from the last line otherwise. Every field shown is in the list.
    const AttemptRec& a = Attempt;
    const long long shown[] = {s.playerX,         s.playerY,     s.facing,          a.falling,
                               a.climbing,        a.jumping,     a.jumpSpeed,       a.jumpDir,
                               a.jumpPhase,       a.ridingLift,  g.energy,          g.score,
                               g.lives,           s.ambrelCollected, s.ambrelTotal, a.guardsFrozen,
                               s.teleportAvailable, s.teleportX, s.teleportY,       a.dead,
                               a.completed,       a.result};
    static TracePart state;
    if (!line.Reuse(state, shown, sizeof shown / sizeof shown[0])) {
        const size_t start = line.length;
        line.Put(",\"playerX\":"); line.Unsigned(s.playerX);
        line.Put(",\"playerY\":"); line.Unsigned(s.playerY);
        line.Put(",\"facing\":"); line.Signed(s.facing);
        line.Put(",\"falling\":"); line.Bool(Attempt.falling);
        line.Put(",\"climbing\":"); line.Bool(Attempt.climbing);
        line.Put(",\"jumping\":"); line.Bool(Attempt.jumping);
        line.Put(",\"jumpSpeed\":"); line.Signed(Attempt.jumpSpeed);
        line.Put(",\"jumpDir\":"); line.Signed(Attempt.jumpDir);
        line.Put(",\"jumpPhase\":"); line.Unsigned(Attempt.jumpPhase);
        line.Put(",\"ridingLift\":"); line.Unsigned(Attempt.ridingLift);
        line.Put(",\"energy\":"); line.Unsigned(g.energy);
        line.Put(",\"score\":"); line.Signed(g.score);
        line.Put(",\"lives\":"); line.Unsigned(g.lives);
        line.Put(",\"ambrelCollected\":"); line.Unsigned(s.ambrelCollected);
        line.Put(",\"ambrelTotal\":"); line.Unsigned(s.ambrelTotal);
        line.Put(",\"guardsFrozen\":"); line.Bool(Attempt.guardsFrozen);
        line.Put(",\"teleportAvailable\":"); line.Bool(s.teleportAvailable);
        line.Put(",\"teleportX\":"); line.Unsigned(s.teleportX);
        line.Put(",\"teleportY\":"); line.Unsigned(s.teleportY);
        line.Put(",\"dead\":"); line.Bool(Attempt.dead);
        line.Put(",\"completed\":"); line.Bool(Attempt.completed);
        line.Put(",\"result\":"); line.Unsigned(Attempt.result);
        line.Keep(state, start, shown, sizeof shown / sizeof shown[0]);
    }
    line.Figures(s.guards, s.guardCount, s.lifts, s.liftCount, PassKeys);
    WriteTraceLine(line);
}

}  // namespace rufo2
