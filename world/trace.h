// The state trace's writer for both games (--trace=FILE, docs/TRACE.md): the file, a line built
// in place, the names of the keys of a pass, and the line at the end of an attempt. Each game
// writes its own frame line with it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "world/keyflags.h"

namespace world {

// A part of a frame line kept with the values it shows, so that the next line can copy it while
// they stay the same.
struct TracePart {
    static constexpr int MaxValues = 32;  // the most values a part may show
    long long values[MaxValues];
    int count = -1;  // the values kept, -1 when no part is
    char text[1024];
    size_t length = 0;
};

// A trace line built in place: text and decimal numbers appended without a format string, as
// the trace is written at every frame and formatting is most of its cost. StartTraceLine has it
// built where the trace gathers its bytes, so that writing it copies nothing.
struct TraceLine {
    static constexpr size_t MaxBytes = 8192;  // the longest line
    char own[MaxBytes];  // where a line is built that StartTraceLine did not place
    char* text = own;    // the line's first byte
    size_t length = 0;

    TraceLine() = default;
    // Not copied: a copy's text would point at the original's.
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;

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
    // A number in decimal, inline up to four digits (the Kelthars' and lifts' coordinates,
    // many to a line).
    void Coordinate(unsigned v) {
        if (v < 100) {
            Unsigned(v);
        } else if (v < 1000) {
            text[length] = static_cast<char>('0' + v / 100);
            text[length + 1] = static_cast<char>('0' + v / 10 % 10);
            text[length + 2] = static_cast<char>('0' + v % 10);
            length += 3;
        } else if (v < 10000) {
            text[length] = static_cast<char>('0' + v / 1000);
            text[length + 1] = static_cast<char>('0' + v / 100 % 10);
            text[length + 2] = static_cast<char>('0' + v / 10 % 10);
            text[length + 3] = static_cast<char>('0' + v % 10);
            length += 4;
        } else {
            UnsignedWide(v);
        }
    }
    // Appends part's text when it was kept showing exactly values[0..count) and returns true;
    // false when they differ, and then the caller formats the part and keeps it with Keep.
    bool Reuse(const TracePart& part, const long long* values, int count);
    // Keeps the line's text from start to its end in part, as showing values[0..count).
    void Keep(TracePart& part, size_t start, const long long* values, int count) const;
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
        static_assert(sizeof(guards->x) <= 4 && sizeof(lifts->y) <= 4);
        static_assert(std::is_unsigned_v<decltype(guards->x)> && std::is_unsigned_v<decltype(guards->y)> &&
                      std::is_unsigned_v<decltype(lifts->y)>);
        // Most frames move no Kelthar and no lift, and the lifts move on other frames than the
        // Kelthars: each list is copied from the last line that formatted it while the values it
        // showed stay the same (compared in place, without a branch each).
        const bool guardsKept = guardCount >= 0 && 2 * guardCount + 1 <= FigureValuesMax;
        bool same = guardsKept && guardPart.count == 2 * guardCount + 1 &&
                    guardPart.values[0] == static_cast<uint32_t>(guardCount);
        if (same) {
            uint32_t differ = 0;
            const uint32_t* v = guardPart.values + 1;
            for (int i = 1; i <= guardCount; ++i, v += 2)
                differ |= (static_cast<uint32_t>(guards[i].x) ^ v[0]) |
                          (static_cast<uint32_t>(guards[i].y) ^ v[1]);
            same = differ == 0;
        }
        if (same) {
            std::memcpy(text + length, guardPart.text, guardPart.length);
            length += guardPart.length;
        } else {
            const size_t start = length;
            Put(",\"guards\":[");
            for (int i = 1; i <= guardCount; ++i) {
                if (i > 1) Put(',');
                Put('[');
                Coordinate(guards[i].x);
                Put(',');
                Coordinate(guards[i].y);
                Put(']');
            }
            Put(']');
            guardPart.count = -1;
            if (guardsKept && length - start <= sizeof guardPart.text) {
                guardPart.length = length - start;
                std::memcpy(guardPart.text, text + start, guardPart.length);
                int count = 0;
                guardPart.values[count++] = static_cast<uint32_t>(guardCount);
                for (int i = 1; i <= guardCount; ++i) {
                    guardPart.values[count++] = guards[i].x;
                    guardPart.values[count++] = guards[i].y;
                }
                guardPart.count = count;
            }
        }
        const bool liftsKept = liftCount >= 0 && liftCount + 1 <= FigureValuesMax;
        same = liftsKept && liftPart.count == liftCount + 1 &&
               liftPart.values[0] == static_cast<uint32_t>(liftCount);
        if (same) {
            uint32_t differ = 0;
            for (int i = 1; i <= liftCount; ++i)
                differ |= static_cast<uint32_t>(lifts[i].y) ^ liftPart.values[i];
            same = differ == 0;
        }
        if (same) {
            std::memcpy(text + length, liftPart.text, liftPart.length);
            length += liftPart.length;
        } else {
            const size_t start = length;
            Put(",\"lifts\":[");
            for (int i = 1; i <= liftCount; ++i) {
                if (i > 1) Put(',');
                Coordinate(lifts[i].y);
            }
            Put(']');
            liftPart.count = -1;
            if (liftsKept && length - start <= sizeof liftPart.text) {
                liftPart.length = length - start;
                std::memcpy(liftPart.text, text + start, liftPart.length);
                liftPart.values[0] = static_cast<uint32_t>(liftCount);
                for (int i = 1; i <= liftCount; ++i) liftPart.values[i] = lifts[i].y;
                liftPart.count = liftCount + 1;
            }
        }
        Put(",\"keys\":");
        Keys(keys);
        Put("}\n");
    }

  private:
    // The Kelthars' or the lifts' list of the last line that formatted it, and the values it
    // shows (the count, then each Kelthar's x and y, or each lift's y); count is -1 when none is
    // kept.
    static constexpr int FigureValuesMax = 512;
    struct FigurePart {
        uint32_t values[FigureValuesMax];
        int count = -1;
        char text[4096];
        size_t length = 0;
    };
    FigurePart guardPart, liftPart;
    // The keys' list of the last line and what it shows (the key bits, and whether the function
    // keys are named), -1 when none is kept.
    long keysShown = -1;
    char keysText[96];
    size_t keysLength = 0;
};

// Opens the trace file (replacing it); without this call nothing is written.
void OpenTrace(const char* path);
// Flushes and closes the trace file.
void CloseTrace();
// True while a trace file is open.
bool TraceOpen();
// Starts line afresh where the trace's next bytes go (at most TraceLine::MaxBytes of them); the
// trace must be open, and nothing else written to it until the line is.
void StartTraceLine(TraceLine& line);
// Writes a finished line.
void WriteTraceLine(const TraceLine& line);
// Writes the end of an attempt (its level, result, the score and lives) and flushes the file.
void TraceAttemptEnd(int level, unsigned result);

}  // namespace world
