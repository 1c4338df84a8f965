// The state trace: the attempt's state, the game values and the keys of the pass, one JSON
// object per frame, so that tests can follow a run frame by frame.
#include "rufo1/trace.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/shared.h"
#include "rufo1/level_loop.h"
#include "rufo1/level_screen.h"
#include "world/cells.h"

using namespace platform;
using namespace world;

namespace rufo1 {

namespace {

std::FILE* traceFile = nullptr;
char tracePath[1024];  // the trace file, for the report of a failed write

const char* Bool(bool b) { return b ? "true" : "false"; }

// Appends the names of the keys held in k, in a fixed order.
void AppendKeys(std::string& out, const KeyFlagSet& k) {
    const struct {
        GameKey key;
        const char* name;
    } keys[] = {{GameKey::Left, "Left"}, {GameKey::Right, "Right"}, {GameKey::Up, "Up"},
                {GameKey::Down, "Down"}, {GameKey::Jump, "Jump"},   {GameKey::Esc, "Esc"},
                {GameKey::P, "P"}};
    out += '[';
    bool first = true;
    for (const auto& key : keys) {
        if (!k.Has(key.key)) continue;
        if (!first) out += ',';
        first = false;
        out += '"';
        out += key.name;
        out += '"';
    }
    out += ']';
}

}  // namespace

void OpenTrace(const char* path) {
    CloseTrace();
    std::snprintf(tracePath, sizeof tracePath, "%s", path);
    traceFile = std::fopen(path, "w");
    if (!traceFile) ReportOutputFailure("--trace", path);
}

void CloseTrace() {
    if (!traceFile) return;
    const bool ok = CloseOutput(traceFile);
    traceFile = nullptr;
    if (!ok) ReportOutputFailure("--trace", tracePath);
}

void TraceFrame() {
    if (!traceFile) return;
    const LevelScreenRec& s = LevelScreen;
    const GameValuesRec& g = GameValues;
    char buf[640];
    std::snprintf(buf, sizeof buf,
                  "{\"ms\":%llu,\"level\":%d,\"frameCount\":%u,\"playerX\":%u,\"playerY\":%u,"
                  "\"facing\":%d,\"picture\":%u,\"falling\":%s,\"climbing\":%s,\"jumping\":%s,"
                  "\"jumpSpeed\":%d,\"jumpDir\":%d,\"ridingLift\":%u,\"energy\":%u,"
                  "\"freezeEnergy\":%u,\"score\":%ld,\"lives\":%u,\"ambrelCollected\":%u,"
                  "\"ambrelTotal\":%u,\"guardsFrozen\":%s,\"dead\":%s,\"completed\":%s,"
                  "\"result\":%u,",
                  static_cast<unsigned long long>(MachineTimeMs()), PlayingLevel, s.frameCount,
                  s.playerX, s.playerY, s.facing, s.picture, Bool(s.falling), Bool(s.climbing),
                  Bool(s.jumping), s.jumpSpeed, s.jumpDir, s.ridingLift, g.energy,
                  s.freezeEnergy, static_cast<long>(g.score), g.lives, s.ambrelCollected,
                  s.ambrelTotal, Bool(s.guardsFrozen), Bool(s.dead), Bool(s.completed),
                  s.result);
    std::string line = buf;
    line += "\"guards\":[";
    for (int i = 1; i <= s.guardCount; ++i) {
        std::snprintf(buf, sizeof buf, "%s[%u,%u]", i > 1 ? "," : "", s.guards[i].x,
                      s.guards[i].y);
        line += buf;
    }
    line += "],\"lifts\":[";
    for (int i = 1; i <= s.liftCount; ++i) {
        std::snprintf(buf, sizeof buf, "%s%u", i > 1 ? "," : "", s.lifts[i].y);
        line += buf;
    }
    line += "],\"keys\":";
    AppendKeys(line, PassKeys);
    line += "}\n";
    std::fputs(line.c_str(), traceFile);
}

void TraceAttemptEnd() {
    if (!traceFile) return;
    std::fprintf(traceFile, "{\"event\":\"attemptEnd\",\"level\":%d,\"result\":%u,\"score\":%ld,"
                 "\"lives\":%u}\n",
                 PlayingLevel, LevelScreen.result, static_cast<long>(GameValues.score),
                 GameValues.lives);
    std::fflush(traceFile);
}

}  // namespace rufo1
