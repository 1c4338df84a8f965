// The game controller's buttons and stick turned into key presses through the keyboard layer,
// each action holding its key while any control that stands for it is held; the key is the one
// the screen shown acts on. On a typed line the d-pad picks letters instead.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/gamepad.h"

#include <cstring>

#include "platform/keyboard.h"

namespace platform {

namespace {

PadKeyLookup lookup = nullptr;
PadScreen screen = PadScreen::AnyKey;
int picked = -1;  // on a typed line, the index in PadLetters of the letter last picked; -1 none
bool controlHeld[PadControlCount];
PadKey actionKey[PadActionCount];  // the key sent when the action went down; code 0 while up

// Stick thresholds: a direction is taken past PressAt and let go below ReleaseAt, so that a
// stick resting near the edge does not chatter.
constexpr int PressAt = 11000;
constexpr int ReleaseAt = 8000;

PadKey DefaultKey(PadAction action) {
    switch (action) {
        case PadAction::Left: return {75, true};
        case PadAction::Right: return {77, true};
        case PadAction::Up: return {72, true};
        case PadAction::Down: return {80, true};
        case PadAction::Jump: return {57, false};
        case PadAction::Escape: return {1, false};
        case PadAction::Pause: return {25, false};
        default: return {0, false};
    }
}

// Make codes of the keys the screens use.
constexpr PadKey No = {0, false}, Enter = {28, false}, Esc = {1, false}, Backspace = {14, false},
                 Shift = {42, false}, Left = {75, true}, Right = {77, true}, Up = {72, true},
                 Down = {80, true}, Digit1 = {2, false}, Digit2 = {3, false}, Digit7 = {8, false},
                 KeyQ = {16, false}, KeyY = {21, false}, KeyN = {49, false};

// The key of each action on the screens other than a level, the same for every game (the
// controller's table in docs/WINDOW.md). On a typed line the directions pick letters instead.
const PadKey screenKeys[4][PadActionCount] = {
    //  Left  Right  Up    Down  Jump(A) Escape(Back) Pause(Start) F1(X)   F2(Y)   F3(B)
    {Left, Right, Up, Down, Enter, Esc, Enter, No, No, Esc},              // AnyKey
    {Left, Right, Up, Down, Digit1, KeyQ, Digit1, Digit2, Digit7, Esc},   // Options
    {No, No, No, No, KeyY, KeyN, KeyY, No, No, KeyN},                     // YesNo
    {No, No, No, No, Enter, No, Enter, No, No, Backspace},                // Text
};

// The key of an action on a screen.
PadKey ScreenKey(PadScreen on, PadAction action) {
    if (on == PadScreen::Level) return PadKeyOf(action);
    if (on == PadScreen::Silent || action == PadAction::None) return No;
    return screenKeys[static_cast<int>(on)][static_cast<int>(action)];
}

// The make code of a character of PadLetters.
uint8_t LetterCode(char c) {
    static const char* const rows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const uint8_t firsts[3] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        for (const char* p = rows[r]; *p; ++p) {
            if (*p == c) return static_cast<uint8_t>(firsts[r] + (p - rows[r]));
        }
    }
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(2 + (c - '1'));
    if (c == '0') return 11;
    return 57;  // the blank
}

// A key pressed and let go at once.
void Tap(PadKey k) {
    PostKey(true, k.code, k.extended);
    PostKey(false, k.code, k.extended);
}

// The d-pad on a typed line: Up and Down put the next or the previous letter in place of the one
// just picked, Right takes it and starts afresh, Left takes back the last character.
void PickLetter(PadAction direction) {
    const int count = static_cast<int>(std::strlen(PadLetters));
    if (direction == PadAction::Right) {
        picked = -1;
        return;
    }
    if (direction == PadAction::Left) {
        picked = -1;
        Tap(Backspace);
        return;
    }
    if (picked >= 0) {
        Tap(Backspace);
        picked = direction == PadAction::Up ? (picked + 1) % count : (picked + count - 1) % count;
    } else {
        picked = direction == PadAction::Up ? 0 : count - 1;
    }
    const char c = PadLetters[picked];
    const bool letter = c >= 'A' && c <= 'Z';
    if (letter) PostKey(true, Shift.code, false);  // capitals, as a player would type them
    Tap({LetterCode(c), false});
    if (letter) PostKey(false, Shift.code, false);
}

bool ActionHeld(PadAction action) {
    for (int c = 0; c < PadControlCount; ++c) {
        if (controlHeld[c] && PadActionOf(static_cast<PadControl>(c)) == action) return true;
    }
    return false;
}

void SetControl(PadControl control, bool down) {
    const int c = static_cast<int>(control);
    if (controlHeld[c] == down) return;
    const PadAction action = PadActionOf(control);
    if (action == PadAction::None) return;
    const bool wasHeld = ActionHeld(action);
    controlHeld[c] = down;
    const bool held = ActionHeld(action);
    if (held == wasHeld) return;
    PadKey& sent = actionKey[static_cast<int>(action)];
    if (held && screen == PadScreen::Text && action <= PadAction::Down) {
        PickLetter(action);
        return;
    }
    if (held) {
        if (action > PadAction::Down) picked = -1;
        sent = ScreenKey(screen, action);
        if (sent.code != 0) PostKey(true, sent.code, sent.extended);
    } else {
        if (sent.code != 0) PostKey(false, sent.code, sent.extended);
        sent = {0, false};
    }
}

// One axis: the direction towards -32768 (less) or +32767 (more) held or let go.
void StickAxis(int v, PadControl less, PadControl more) {
    const bool lessHeld = controlHeld[static_cast<int>(less)];
    const bool moreHeld = controlHeld[static_cast<int>(more)];
    SetControl(less, lessHeld ? v < -ReleaseAt : v < -PressAt);
    SetControl(more, moreHeld ? v > ReleaseAt : v > PressAt);
}

}  // namespace

PadAction PadActionOf(PadControl control) {
    switch (control) {
        case PadControl::PadLeft:
        case PadControl::StickLeft: return PadAction::Left;
        case PadControl::PadRight:
        case PadControl::StickRight: return PadAction::Right;
        case PadControl::PadUp:
        case PadControl::StickUp: return PadAction::Up;
        case PadControl::PadDown:
        case PadControl::StickDown: return PadAction::Down;
        case PadControl::A: return PadAction::Jump;
        case PadControl::Start: return PadAction::Pause;
        case PadControl::Back: return PadAction::Escape;
        case PadControl::X: return PadAction::F1;
        case PadControl::Y: return PadAction::F2;
        case PadControl::B: return PadAction::F3;
    }
    return PadAction::None;
}

const char PadLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

void SetPadKeyLookup(PadKeyLookup l) { lookup = l; }

PadScreen SetPadScreen(PadScreen next) {
    const PadScreen before = screen;
    screen = next;
    picked = -1;
    // An action held across the change lets go of the old screen's key. Into a level, which
    // reads held keys, it holds the level's key at once (a direction held from the level start
    // screen moves Rufo); a screen that reads typed keys waits for a new press, as it would for
    // a key held down on the keyboard, so that one press never answers two screens.
    for (int a = 0; a < PadActionCount; ++a) {
        PadKey& sent = actionKey[a];
        const PadAction action = static_cast<PadAction>(a);
        if (!ActionHeld(action)) continue;
        const PadKey now = next == PadScreen::Level ? ScreenKey(next, action) : No;
        if (now.code == sent.code && now.extended == sent.extended) continue;
        if (sent.code != 0) PostKey(false, sent.code, sent.extended);
        sent = now;
        if (sent.code != 0) PostKey(true, sent.code, sent.extended);
    }
    return before;
}

PadScreen CurrentPadScreen() { return screen; }

PadKey PadKeyOf(PadAction action) { return lookup ? lookup(action) : DefaultKey(action); }

void PadControlChanged(PadControl control, bool down) { SetControl(control, down); }

void PadStickMoved(int x, int y) {
    StickAxis(x, PadControl::StickLeft, PadControl::StickRight);
    StickAxis(y, PadControl::StickUp, PadControl::StickDown);
}

void PadReleaseAll() {
    for (int c = 0; c < PadControlCount; ++c) SetControl(static_cast<PadControl>(c), false);
}

}  // namespace platform
