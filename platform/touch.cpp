// The tap targets and the text-entry flag that the screens set for a touch screen's backend.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/touch.h"

namespace platform {

namespace {

TapTarget targets[MaxTapTargets];
int targetCount = 0;
bool readingText = false;

}  // namespace

void SetTapTargets(const TapTarget* t, int count) {
    if (count > MaxTapTargets) count = MaxTapTargets;
    if (count < 0) count = 0;
    for (int i = 0; i < count; i++) targets[i] = t[i];
    targetCount = count;
}

void ClearTapTargets() { targetCount = 0; }

uint8_t TapKeyAt(int y) {
    for (int i = 0; i < targetCount; i++) {
        if (y >= targets[i].top && y <= targets[i].bottom) return targets[i].code;
    }
    return 0;
}

uint8_t MainChoiceKey() { return targetCount > 0 ? targets[0].code : 0; }

void SetTextEntry(bool reading) { readingText = reading; }

bool TextEntry() { return readingText; }

}  // namespace platform
