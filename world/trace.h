// The state trace's writer for both games (--trace=FILE, docs/TRACE.md): the file, a line built
// in place, the names of the keys of a pass, and the line at the end of an attempt. Each game
// writes its own frame line with it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstring>

#include "world/keyflags.h"

namespace world {

// A trace line built in place: text and decimal numbers appended without a format string, as
// the trace is written at every frame and formatting is most of its cost.
struct TraceLine {
    char text[8192];
    size_t length = 0;

    // A string literal, its length known when compiling.
    template <size_t N>
    void Put(const char (&s)[N]) {
        std::memcpy(text + length, s, N - 1);
        length += N - 1;
    }
    // A string of any length.
    void PutString(const char* s) {
        while (*s) text[length++] = *s++;
    }
    // One character.
    void Put(char c) { text[length++] = c; }
    // A number in decimal; the one- and two-digit numbers that most fields hold inline.
    void Unsigned(unsigned long long v) {
        if (v < 10) {
            text[length++] = static_cast<char>('0' + v);
        } else if (v < 100) {
            text[length] = static_cast<char>('0' + v / 10);
            text[length + 1] = static_cast<char>('0' + v % 10);
            length += 2;
        } else {
            UnsignedWide(v);
        }
    }
    // A number of three digits or more in decimal.
    void UnsignedWide(unsigned long long v);
    // A number in decimal, with its sign when negative.
    void Signed(long long v);
    // true or false.
    void Bool(bool b);
    // The names of the keys held in k as a JSON list, in a fixed order; F1 to F3 only where the
    // game has function keys.
    void Keys(const KeyFlagSet& k);
    // The end of a frame line: the Kelthars 1..guardCount as [x,y] pairs, the lifts
    // 1..liftCount by their y, the keys of the pass, and the line's end.
    template <typename Guard, typename Lift>
    void Figures(const Guard* guards, int guardCount, const Lift* lifts, int liftCount,
                 const KeyFlagSet& keys) {
        Put(",\"guards\":[");
        for (int i = 1; i <= guardCount; ++i) {
            if (i > 1) Put(',');
            Put('[');
            Unsigned(guards[i].x);
            Put(',');
            Unsigned(guards[i].y);
            Put(']');
        }
        Put("],\"lifts\":[");
        for (int i = 1; i <= liftCount; ++i) {
            if (i > 1) Put(',');
            Unsigned(lifts[i].y);
        }
        Put("],\"keys\":");
        Keys(keys);
        Put("}\n");
    }
};

// Opens the trace file (replacing it); without this call nothing is written.
void OpenTrace(const char* path);
// Flushes and closes the trace file.
void CloseTrace();
// True while a trace file is open.
bool TraceOpen();
// Writes a finished line.
void WriteTraceLine(const TraceLine& line);
// Writes the end of an attempt (its level, result, the score and lives) and flushes the file.
void TraceAttemptEnd(int level, unsigned result);

}  // namespace world
