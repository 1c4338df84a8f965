// The state trace's frame line: the attempt's state, the game values and the keys of the pass,
// one JSON object per frame, so that tests can follow a run frame by frame.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/trace.h"

#include "platform/clock.h"
#include "rufo1/level_screen.h"
#include "world/attempt.h"
#include "world/cells.h"
#include "world/trace.h"

using namespace platform;
using namespace world;

namespace rufo1 {

void TraceFrame() {
    if (!TraceOpen()) return;
    const AttemptRec& s = Attempt;
    const GameValuesRec& g = GameValues;
    static TraceLine line;
    StartTraceLine(line);
    line.Put('{');
    line.Put("\"ms\":"); line.Unsigned(MachineTimeMs());
    line.Put(",\"level\":"); line.Signed(PlayingLevel);
    line.Put(",\"frameCount\":"); line.Unsigned(static_cast<unsigned>(s.frameCount));
    // Rufo's movement changes on about a third of the frames, the values after it on few: each
    // part is formatted only when one of its fields changed, and copied from the last line
    // otherwise. Every field a part shows is in its list.
    const long long moves[] = {s.playerX, s.playerY, s.facing,   s.picture,  s.falling,
                               s.climbing, s.jumping, s.jumpSpeed, s.jumpDir, s.ridingLift};
    static TracePart movement;
    if (!line.Reuse(movement, moves, sizeof moves / sizeof moves[0])) {
        const size_t start = line.length;
        line.Put(",\"playerX\":"); line.Unsigned(s.playerX);
        line.Put(",\"playerY\":"); line.Unsigned(s.playerY);
        line.Put(",\"facing\":"); line.Signed(s.facing);
        line.Put(",\"picture\":"); line.Unsigned(s.picture);
        line.Put(",\"falling\":"); line.Bool(s.falling);
        line.Put(",\"climbing\":"); line.Bool(s.climbing);
        line.Put(",\"jumping\":"); line.Bool(s.jumping);
        line.Put(",\"jumpSpeed\":"); line.Signed(s.jumpSpeed);
        line.Put(",\"jumpDir\":"); line.Signed(s.jumpDir);
        line.Put(",\"ridingLift\":"); line.Unsigned(s.ridingLift);
        line.Keep(movement, start, moves, sizeof moves / sizeof moves[0]);
    }
    const long long shown[] = {g.energy,          g.score,       g.lives,
                               s.freezeEnergy,    s.ambrelCollected, s.ambrelTotal,
                               s.guardsFrozen,    s.dead,        s.completed,
                               s.result};
    static TracePart values;
    if (!line.Reuse(values, shown, sizeof shown / sizeof shown[0])) {
        const size_t start = line.length;
        line.Put(",\"energy\":"); line.Unsigned(g.energy);
        line.Put(",\"freezeEnergy\":"); line.Unsigned(s.freezeEnergy);
        line.Put(",\"score\":"); line.Signed(g.score);
        line.Put(",\"lives\":"); line.Unsigned(g.lives);
        line.Put(",\"ambrelCollected\":"); line.Unsigned(s.ambrelCollected);
        line.Put(",\"ambrelTotal\":"); line.Unsigned(s.ambrelTotal);
        line.Put(",\"guardsFrozen\":"); line.Bool(s.guardsFrozen);
        line.Put(",\"dead\":"); line.Bool(s.dead);
        line.Put(",\"completed\":"); line.Bool(s.completed);
        line.Put(",\"result\":"); line.Unsigned(s.result);
        line.Keep(values, start, shown, sizeof shown / sizeof shown[0]);
    }
    line.Figures(s.guards, s.guardCount, s.lifts, s.liftCount, PassKeys);
    WriteTraceLine(line);
}

}  // namespace rufo1
