// One attempt at a level as both games run it: the keyboard taken over, passes of eight frames
// until the attempt is over, the game's end of it, the keyboard given back and the trace's line.
// Each game hands the skeleton the operations that are its own rules.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/keyflags.h"

namespace world {

// Frames in a pass.
constexpr int FramesPerPass = 8;

// The operations of a game's attempt.
struct AttemptRules {
    void (*setUp)();                            // the attempt's fields, status line, lifts, Kelthars, Rufo
    bool (*passStart)(const KeyFlagSet& keys);  // the keys' moves, prompts, Kelthars; false once quit
    void (*frame)(int& frame);                  // frame 1..FramesPerPass of a pass
    bool (*over)();                             // the attempt has ended (completed, dead or quit)
    void (*end)();                              // the game's end of it: death or level complete
    uint16_t (*result)();                       // 0 completed, 1 died, 2 quit
};

// The level of the attempt in progress.
extern int PlayingLevel;
// The key flags as the current pass read them.
extern KeyFlagSet PassKeys;
// When set, called with the level at the end of every attempt's set-up, before its first pass:
// a tool that plays the game (the player bot) looks at the attempt there; it changes nothing.
extern void (*AttemptSetUpWatcher)(int level);

// Ends the pass in this frame: the frame runs to its end and no further frame follows.
inline void EndPass(int& frame) { frame = FramesPerPass; }

// The set-up of an attempt at level: the keyboard handler in, its flags clear, typed keys thrown
// away and the repeat fast, then the game's set-up, then the shift state cleared.
void SetUpAttempt(const AttemptRules& rules, int level);
// One pass: the typed keys thrown away, the key flags read once, the game's start of the pass,
// then up to eight frames.
void RunPass(const AttemptRules& rules);
// The end of the attempt: the keyboard handler out, the game's end, the repeat slow again, the
// trace's line.
void EndAttempt(const AttemptRules& rules);
// Plays one attempt at level to its end; returns its result.
uint16_t PlayAttempt(const AttemptRules& rules, int level);

}  // namespace world
