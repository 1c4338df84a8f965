// What a touch screen needs from the screens beyond the keyboard: the picture's lines that a tap
// turns into a key (the options page's menu), and whether a screen is reading typed text (so that
// the page can open a phone's own keyboard). Backends without a touch screen ignore both.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// A band of the picture's rows that stands for one key.
struct TapTarget {
    int top, bottom;  // first and last row of the band
    uint8_t code;     // set-1 make code of the key a tap on it sends
};

// Most tap targets a screen sets at once.
constexpr int MaxTapTargets = 16;

// Sets the screen's tap targets (count at most MaxTapTargets; more are dropped).
void SetTapTargets(const TapTarget* targets, int count);
// Takes them away (the screen is left).
void ClearTapTargets();
// The key of the target at picture row y; 0 when no target covers it.
uint8_t TapKeyAt(int y);
// The key of the first target, the screen's main choice (the options page's "Start game"), which
// a controller's Jump or Start button picks; 0 when no targets are set.
uint8_t MainChoiceKey();

// A screen starts (true) or ends (false) reading typed text.
void SetTextEntry(bool reading);
// True while a screen reads typed text.
bool TextEntry();

}  // namespace platform
