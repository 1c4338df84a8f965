// The attempt's skeleton that both games run.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/attempt.h"

#include "platform/keyboard.h"
#include "world/trace.h"

using namespace platform;

namespace world {

int PlayingLevel = 0;
KeyFlagSet PassKeys = {0};
void (*AttemptSetUpWatcher)(int level) = nullptr;

void SetUpAttempt(const AttemptRules& rules, int level) {
    PlayingLevel = level;
    InstallKeyboardHandler();
    ClearKeyFlags();
    DrainTypedKeys();
    SetKeyRepeat(0, 0);  // 250 ms, 30 a second
    rules.setUp();
    // After the set-up's waits (the status line waits for the retrace), in which Shift may have
    // been pressed.
    ClearShiftState();
    if (AttemptSetUpWatcher) AttemptSetUpWatcher(level);
}

void RunPass(const AttemptRules& rules) {
    DrainTypedKeys();
    PassKeys = ReadKeyFlags();
    if (!rules.passStart(PassKeys)) return;
    for (int frame = 1; frame <= FramesPerPass; ++frame) rules.frame(frame);
}

void EndAttempt(const AttemptRules& rules) {
    RemoveKeyboardHandler();
    rules.end();
    SetKeyRepeat(1, 11);  // 500 ms, about 10.9 a second
    TraceAttemptEnd(PlayingLevel, rules.result());
}

uint16_t PlayAttempt(const AttemptRules& rules, int level) {
    SetUpAttempt(rules, level);
    do {
        RunPass(rules);
    } while (!rules.over());
    EndAttempt(rules);
    return rules.result();
}

}  // namespace world
