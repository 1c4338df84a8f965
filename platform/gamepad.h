// A game controller as the games see it: every button and direction sends the scan code of a
// key, the key that the screen shown acts on, so that a pad alone takes a player through every
// screen into a game and back.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// The parts of a pad that send keys: the d-pad, the left stick's four directions, the face
// buttons, Start and Back.
enum class PadControl : uint8_t {
    PadLeft, PadRight, PadUp, PadDown,
    StickLeft, StickRight, StickUp, StickDown,
    A, B, X, Y, Start, Back,
};
// Number of PadControl values.
constexpr int PadControlCount = 14;

// What a control stands for; each action is one key.
enum class PadAction : uint8_t { Left, Right, Up, Down, Jump, Escape, Pause, F1, F2, F3, None };
// Number of PadAction values before None.
constexpr int PadActionCount = 10;

// A key as the keyboard layer posts it: a set-1 make code (0: no key) and its 224 prefix.
struct PadKey {
    uint8_t code;
    bool extended;
};

// The action of each control in a level: the d-pad and the stick on the directions, A on Jump,
// Start on Pause, Back on Escape, X, Y and B on F1, F2 and F3.
PadAction PadActionOf(PadControl control);
// The key of each action, asked at every press so that it follows the keys chosen meanwhile.
using PadKeyLookup = PadKey (*)(PadAction action);
// Sets the lookup (nullptr: the arrow keys, Space, Esc and P, and no function keys).
void SetPadKeyLookup(PadKeyLookup lookup);
// The key an action sends now.
PadKey PadKeyOf(PadAction action);

// The kind of screen shown, which decides what the pad's controls send.
enum class PadScreen : uint8_t {
    AnyKey,   // a screen that waits for a key: A and Start Enter, B Esc, the d-pad the arrows
    Options,  // the options page: A and Start 1, X 2, Y 7, Back Q, B Esc
    YesNo,    // a yes-or-no question: A and Start Y, B and Back N
    Text,     // a typed line: A and Start Enter, B Backspace, the d-pad picks letters
    Level,    // a level: the actions above, with the movement keys of the run
    Silent,   // the key selection page, which binds keyboard keys only: nothing
};
// The screen shown from now on; returns the one before.
PadScreen SetPadScreen(PadScreen screen);
// The screen shown.
PadScreen CurrentPadScreen();
// The characters the d-pad picks from on a typed line, in order.
extern const char PadLetters[];
// A control goes down or up; its action's key goes down when the first of its controls does and
// up, the same key, when the last is let go.
void PadControlChanged(PadControl control, bool down);
// The left stick's position (each axis -32768..32767): past about a third of the way a
// direction is held, and it is let go again below about a quarter.
void PadStickMoved(int x, int y);
// A pad went away: every action it held is let go.
void PadReleaseAll();

}  // namespace platform
