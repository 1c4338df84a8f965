// The state trace: the level state, the game values and the keys of the pass, one JSON object
// per frame, so that tests can follow a run frame by frame.
#include "rufo2/trace.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/shared.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "world/cells.h"

using namespace platform;
using namespace world;

namespace rufo2 {

namespace {

std::FILE* traceFile = nullptr;
char tracePath[1024];  // the trace file, for the report of a failed write

// A trace line built in place: text and decimal numbers appended without a format string, as
// the trace is written at every frame and formatting is most of its cost.
struct Line {
    char text[8192];
    size_t length = 0;

    // A string literal, its length known when compiling.
    template <size_t N>
    void Put(const char (&s)[N]) {
        std::memcpy(text + length, s, N - 1);
        length += N - 1;
    }
    void PutString(const char* s) {
        while (*s) text[length++] = *s++;
    }
    void Put(char c) { text[length++] = c; }
    void Unsigned(unsigned long long v) {
        // Two digits at a time from a table of "00" to "99".
        static constexpr char pairs[201] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        char digits[20];
        int n = 20;
        while (v >= 100) {
            const unsigned k = static_cast<unsigned>(v % 100) * 2;
            v /= 100;
            digits[--n] = pairs[k + 1];
            digits[--n] = pairs[k];
        }
        if (v >= 10) {
            const unsigned k = static_cast<unsigned>(v) * 2;
            digits[--n] = pairs[k + 1];
            digits[--n] = pairs[k];
        } else {
            digits[--n] = static_cast<char>('0' + v);
        }
        std::memcpy(text + length, digits + n, 20 - n);
        length += 20 - n;
    }
    void Signed(long long v) {
        if (v < 0) {
            Put('-');
            Unsigned(0ull - static_cast<unsigned long long>(v));
        } else {
            Unsigned(static_cast<unsigned long long>(v));
        }
    }
    void Bool(bool b) {
        if (b)
            Put("true");
        else
            Put("false");
    }
};

// Appends the names of the keys held in k, in a fixed order.
void AppendKeys(Line& out, const KeyFlagSet& k) {
    const struct {
        bool held;
        const char* name;
    } keys[] = {{k.Has(GameKey::Left), "Left"}, {k.Has(GameKey::Right), "Right"},
                {k.Has(GameKey::Up), "Up"},     {k.Has(GameKey::Down), "Down"},
                {k.Has(GameKey::Jump), "Jump"}, {k.Has(GameKey::F1), "F1"},
                {k.Has(GameKey::F2), "F2"},     {k.Has(GameKey::F3), "F3"},
                {k.Has(GameKey::Esc), "Esc"},   {k.Has(GameKey::P), "P"}};
    out.Put('[');
    bool first = true;
    for (const auto& key : keys) {
        if (!key.held) continue;
        if (!first) out.Put(',');
        first = false;
        out.Put('"');
        out.PutString(key.name);
        out.Put('"');
    }
    out.Put(']');
}

}  // namespace

void OpenTrace(const char* path) {
    CloseTrace();
    std::snprintf(tracePath, sizeof tracePath, "%s", path);
    traceFile = std::fopen(path, "w");
    if (!traceFile) {
        ReportOutputFailure("--trace", path);
        return;
    }
    // A frame line is about 500 bytes and there are 73 frames a second of program time: a large
    // buffer writes them in few calls.
    static char buffer[1 << 20];
    std::setvbuf(traceFile, buffer, _IOFBF, sizeof buffer);
}

void CloseTrace() {
    if (!traceFile) return;
    const bool ok = CloseOutput(traceFile);
    traceFile = nullptr;
    if (!ok) ReportOutputFailure("--trace", tracePath);
}

bool TraceOpen() { return traceFile != nullptr; }

void TraceFrame() {
    if (!traceFile) return;
    const LevelStateRec& s = LevelState;
    const GameValuesRec& g = GameValues;
    // At most 160 Kelthars and 160 lifts: well inside the line's 8192 bytes.
    static_assert(MaxGuards * 14 + MaxLifts * 6 + 1024 < sizeof(Line::text));
    static Line line;
    line.length = 0;
    line.Put('{');
    line.Put("\"ms\":"); line.Unsigned(MachineTimeMs());
    line.Put(",\"level\":"); line.Signed(PlayingLevel);
    line.Put(",\"frameCount\":"); line.Signed(s.frameCount);
    line.Put(",\"playerX\":"); line.Unsigned(s.playerX);
    line.Put(",\"playerY\":"); line.Unsigned(s.playerY);
    line.Put(",\"facing\":"); line.Signed(s.facing);
    line.Put(",\"falling\":"); line.Bool(s.falling);
    line.Put(",\"climbing\":"); line.Bool(s.climbing);
    line.Put(",\"jumping\":"); line.Bool(s.jumping);
    line.Put(",\"jumpSpeed\":"); line.Signed(s.jumpSpeed);
    line.Put(",\"jumpDir\":"); line.Signed(s.jumpDir);
    line.Put(",\"jumpPhase\":"); line.Unsigned(s.jumpPhase);
    line.Put(",\"ridingLift\":"); line.Unsigned(s.ridingLift);
    line.Put(",\"energy\":"); line.Unsigned(g.energy);
    line.Put(",\"score\":"); line.Signed(g.score);
    line.Put(",\"lives\":"); line.Unsigned(g.lives);
    line.Put(",\"ambrelCollected\":"); line.Unsigned(s.ambrelCollected);
    line.Put(",\"ambrelTotal\":"); line.Unsigned(s.ambrelTotal);
    line.Put(",\"guardsFrozen\":"); line.Bool(s.guardsFrozen);
    line.Put(",\"teleportAvailable\":"); line.Bool(s.teleportAvailable);
    line.Put(",\"teleportX\":"); line.Unsigned(s.teleportX);
    line.Put(",\"teleportY\":"); line.Unsigned(s.teleportY);
    line.Put(",\"dead\":"); line.Bool(s.dead);
    line.Put(",\"completed\":"); line.Bool(s.completed);
    line.Put(",\"result\":"); line.Unsigned(s.result);
    line.Put(",\"guards\":");
    line.Put('[');
    for (int i = 1; i <= s.guardCount; ++i) {
        if (i > 1) line.Put(',');
        line.Put('[');
        line.Unsigned(s.guards[i].x);
        line.Put(',');
        line.Unsigned(s.guards[i].y);
        line.Put(']');
    }
    line.Put(']');
    line.Put(",\"lifts\":");
    line.Put('[');
    for (int i = 1; i <= s.liftCount; ++i) {
        if (i > 1) line.Put(',');
        line.Unsigned(s.lifts[i].y);
    }
    line.Put(']');
    line.Put(",\"keys\":");
    AppendKeys(line, PassKeys);
    line.Put("}\n");
    fwrite_unlocked(line.text, 1, line.length, traceFile);  // one thread writes it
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
