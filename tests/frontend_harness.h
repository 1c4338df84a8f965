// Shared pieces of the front-end tests: a headless platform started once, keys typed at given
// program times, snapshots of the picture and palette taken while a screen runs, and a
// watchdog that stops a screen that waits for ever.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/screen_utils.h"
#include "headless_start.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/keyboard.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "world/keyflags.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace harness {

// Starts the headless platform, the graphics and the start palette once per test program.
inline void StartHeadlessGraphics() {
    static bool started = false;
    if (started) return;
    started = true;
    StartHeadless();
    InitGraphics();
    SaveStartPalette();
}

// One key going down or up at a program time.
struct KeyEvent {
    bool down;
    uint8_t code;
    bool extended;
};
constexpr int MaxKeyEvents = 1024;
inline KeyEvent keyEvents[MaxKeyEvents];
inline int keyEventCount = 0;

inline void PostEvent(void* context) {
    const KeyEvent* e = static_cast<const KeyEvent*>(context);
    PostKey(e->down, e->code, e->extended);
}

// Presses and releases a key ms milliseconds of program time from now.
inline void PressAt(uint64_t ms, uint8_t code, bool extended = false) {
    if (keyEventCount + 2 > MaxKeyEvents) keyEventCount = 0;  // old events have long run
    KeyEvent* down = &keyEvents[keyEventCount++];
    KeyEvent* up = &keyEvents[keyEventCount++];
    *down = {true, code, extended};
    *up = {false, code, extended};
    uint64_t t = MachineTimeNs() + ms * NsPerMs;
    ScheduleAt(t, PostEvent, down);
    ScheduleAt(t + 5 * NsPerMs, PostEvent, up);
}

// The make code of a plain character: lower-case letters, digits, blank, backspace ('\b'),
// Enter ('\r') and Escape (27).
inline uint8_t ScanCodeOf(char c) {
    static const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t firsts[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        const char* p = std::strchr(rows[r], c);
        if (c && p) return static_cast<uint8_t>(firsts[r] + (p - rows[r]));
    }
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(2 + (c - '1'));
    if (c == '0') return 11;
    if (c == ' ') return 57;
    if (c == '\b') return 14;
    if (c == '\r') return 28;
    if (c == 27) return 1;
    ADD_FAILURE() << "no scan code for character " << static_cast<int>(c);
    return 0;
}

// Types the characters one every 30 ms, the first ms milliseconds from now; returns the time
// after the last one.
inline uint64_t TypeAt(uint64_t ms, const char* text) {
    for (const char* p = text; *p; ++p, ms += 30) PressAt(ms, ScanCodeOf(*p));
    return ms;
}

// Runs the platform forward by ms so that scheduled keys reach the typed-character buffer.
inline void Settle(unsigned ms = 50) { Delay(ms); }

// Throws away everything typed so far.
inline void ClearTyped() {
    Settle();
    DrainTypedKeys();
}

// A copy of the picture and the palette at a program time.
struct Snapshot {
    bool taken = false;
    uint8_t picture[PictureBytes];
    uint8_t palette[768];
};
inline void TakeSnapshot(void* context) {
    Snapshot* s = static_cast<Snapshot*>(context);
    std::memcpy(s->picture, VisiblePicture, PictureBytes);
    ReadPalette(s->palette);
    s->taken = true;
    // FRONTEND_SHOTS=DIR keeps every snapshot as a PNG for a look by eye.
    if (const char* dir = std::getenv("FRONTEND_SHOTS")) {
        static int n = 0;
        char path[512];
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::snprintf(path, sizeof path, "%s/%s_%d.png", dir, t ? t->name() : "shot", n++);
        WritePicturePng(path);
    }
}
// Takes a snapshot ms milliseconds of program time from now.
inline void SnapshotAt(uint64_t ms, Snapshot* s) {
    s->taken = false;
    ScheduleAt(MachineTimeNs() + ms * NsPerMs, TakeSnapshot, s);
}

// A screen that is still waiting this long after the test began has hung: end the program.
// Only the watchdog of the running test fires; those of earlier tests are stale.
inline uintptr_t watchdogGeneration = 0;
inline void Hung(void* context) {
    if (reinterpret_cast<uintptr_t>(context) != watchdogGeneration) return;
    std::fprintf(stderr, "a screen waited for a key that never came\n");
    std::abort();
}
inline void Watchdog(uint64_t ms = 600000) {
    ++watchdogGeneration;
    ScheduleAt(MachineTimeNs() + ms * NsPerMs, Hung, reinterpret_cast<void*>(watchdogGeneration));
}

// Pixels of colour c in the rectangle (inclusive).
inline int CountColour(const uint8_t* picture, int x0, int y0, int x1, int y1, uint8_t c) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += picture[PictureWidth * y + x] == c;
    return n;
}
// Pixels in the rectangle whose colour lies in lo..hi.
inline int CountRange(const uint8_t* picture, int x0, int y0, int x1, int y1, int lo, int hi) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int c = picture[PictureWidth * y + x];
            n += c >= lo && c <= hi;
        }
    return n;
}

}  // namespace harness
