// The game controller's buttons and stick turned into key presses through the keyboard layer,
// each action holding its key while any control that stands for it is held.
#include "platform/gamepad.h"

#include "platform/keyboard.h"

namespace platform {

namespace {

PadKeyLookup lookup = nullptr;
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
    if (held) {
        sent = PadKeyOf(action);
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
        case PadControl::Start: return PadAction::Escape;
        case PadControl::Back: return PadAction::Pause;
        case PadControl::X: return PadAction::F1;
        case PadControl::Y: return PadAction::F2;
        case PadControl::B: return PadAction::F3;
    }
    return PadAction::None;
}

void SetPadKeyLookup(PadKeyLookup l) { lookup = l; }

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
