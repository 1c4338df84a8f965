// The state trace's file and its line builder.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/trace.h"

#include <cstdio>

#include "platform/exit.h"
#include "platform/files.h"
#include "world/cells.h"
#include "world/rules.h"

using namespace platform;

namespace world {

namespace {

std::FILE* traceFile = nullptr;
char tracePath[1024];  // the trace file, for the report of a failed write

}  // namespace

void TraceLine::UnsignedWide(unsigned long long v) {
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

void TraceLine::Signed(long long v) {
    if (v < 0) {
        Put('-');
        Unsigned(0ull - static_cast<unsigned long long>(v));
    } else {
        Unsigned(static_cast<unsigned long long>(v));
    }
}

void TraceLine::Bool(bool b) {
    if (b)
        Put("true");
    else
        Put("false");
}

void TraceLine::Keys(const KeyFlagSet& k) {
    const bool f = ActiveGame().functionKeys;
    const struct {
        bool held;
        const char* name;
    } keys[] = {{k.Has(GameKey::Left), "Left"}, {k.Has(GameKey::Right), "Right"},
                {k.Has(GameKey::Up), "Up"},     {k.Has(GameKey::Down), "Down"},
                {k.Has(GameKey::Jump), "Jump"}, {f && k.Has(GameKey::F1), "F1"},
                {f && k.Has(GameKey::F2), "F2"}, {f && k.Has(GameKey::F3), "F3"},
                {k.Has(GameKey::Esc), "Esc"},   {k.Has(GameKey::P), "P"}};
    Put('[');
    bool first = true;
    for (const auto& key : keys) {
        if (!key.held) continue;
        if (!first) Put(',');
        first = false;
        Put('"');
        PutString(key.name);
        Put('"');
    }
    Put(']');
}

void OpenTrace(const char* path) {
    CloseTrace();
    std::snprintf(tracePath, sizeof tracePath, "%s", path);
    traceFile = std::fopen(path, "w");
    if (!traceFile) {
        ReportOutputFailure("--trace", path);
        return;
    }
    // A frame line is about 500 bytes and there are up to 73 frames a second of program time: a
    // large buffer writes them in few calls.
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

void WriteTraceLine(const TraceLine& line) {
    fwrite_unlocked(line.text, 1, line.length, traceFile);  // one thread writes it
}

void TraceAttemptEnd(int level, unsigned result) {
    if (!traceFile) return;
    std::fprintf(traceFile, "{\"event\":\"attemptEnd\",\"level\":%d,\"result\":%u,\"score\":%ld,"
                 "\"lives\":%u}\n",
                 level, result, static_cast<long>(GameValues.score), GameValues.lives);
    std::fflush(traceFile);
}

}  // namespace world
