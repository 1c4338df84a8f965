// The state trace: the level state, the game values and the keys of the pass, one JSON object
// per frame, so that tests can follow a run frame by frame.
#include "rufo2/trace.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/shared.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "world/cells.h"

using namespace platform;
using namespace world;

namespace rufo2 {

namespace {

std::FILE* traceFile = nullptr;
std::string tracePath;

const char* Bool(bool b) { return b ? "true" : "false"; }

// Appends the names of the keys held in k, in a fixed order.
void AppendKeys(std::string& out, const KeyFlagSet& k) {
    const struct {
        bool held;
        const char* name;
    } keys[] = {{k.Has(GameKey::Left), "Left"}, {k.Has(GameKey::Right), "Right"},
                {k.Has(GameKey::Up), "Up"},     {k.Has(GameKey::Down), "Down"},
                {k.Has(GameKey::Jump), "Jump"}, {k.Has(GameKey::F1), "F1"},
                {k.Has(GameKey::F2), "F2"},     {k.Has(GameKey::F3), "F3"},
                {k.Has(GameKey::Esc), "Esc"},   {k.Has(GameKey::P), "P"}};
    out += '[';
    bool first = true;
    for (const auto& key : keys) {
        if (!key.held) continue;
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
    tracePath = path;
    traceFile = std::fopen(path, "w");
    if (!traceFile) ReportOutputFailure("--trace", path);
}

void CloseTrace() {
    if (!traceFile) return;
    bool ok = std::ferror(traceFile) == 0;
    ok = std::fclose(traceFile) == 0 && ok;
    traceFile = nullptr;
    if (!ok) ReportOutputFailure("--trace", tracePath.c_str());
}

bool TraceOpen() { return traceFile != nullptr; }

void TraceFrame() {
    if (!traceFile) return;
    const LevelStateRec& s = LevelState;
    const GameValuesRec& g = GameValues;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"ms\":%llu,\"level\":%d,\"frameCount\":%ld,\"playerX\":%u,\"playerY\":%u,\"facing\":%d,"
                  "\"falling\":%s,\"climbing\":%s,\"jumping\":%s,\"jumpSpeed\":%d,"
                  "\"jumpDir\":%d,\"jumpPhase\":%u,\"ridingLift\":%u,\"energy\":%u,"
                  "\"score\":%ld,\"lives\":%u,\"ambrelCollected\":%u,\"ambrelTotal\":%u,"
                  "\"guardsFrozen\":%s,\"teleportAvailable\":%s,\"teleportX\":%u,"
                  "\"teleportY\":%u,\"dead\":%s,\"completed\":%s,\"result\":%u,",
                  static_cast<unsigned long long>(MachineTimeMs()), PlayingLevel,
                  static_cast<long>(s.frameCount), s.playerX, s.playerY, s.facing,
                  Bool(s.falling), Bool(s.climbing), Bool(s.jumping), s.jumpSpeed, s.jumpDir,
                  s.jumpPhase, s.ridingLift, g.energy, static_cast<long>(g.score), g.lives,
                  s.ambrelCollected, s.ambrelTotal, Bool(s.guardsFrozen),
                  Bool(s.teleportAvailable), s.teleportX, s.teleportY, Bool(s.dead),
                  Bool(s.completed), s.result);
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
                 PlayingLevel, LevelState.result, static_cast<long>(GameValues.score),
                 GameValues.lives);
    std::fflush(traceFile);
}

}  // namespace rufo2
