// The game's keyboard handler: on every byte the keyboard sends it sets or clears the flag of
// each game key whose make or break code it is, notes the byte, and passes the byte on to the
// handler that was in place before, so that typed characters keep reaching the system's buffer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/keyflags.h"

#include "platform/gamepad.h"
#include "platform/interrupts.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "world/rules.h"

using namespace platform;

namespace world {

volatile KeyFlagSet KeyFlags = {0};
volatile uint8_t LastScanCode = 0;
KeyBindingSet KeyBindings = DefaultKeyBindings;

namespace {

constexpr uint8_t BreakBit = 0x80;

bool installed = false;
InterruptHandler savedKeyboard = nullptr;
InterruptHandler savedSpare = nullptr;
PadScreen padScreenBefore = PadScreen::AnyKey;  // what the pad served before the handler came

// Sets key k's flag when s is the key's make code and clears it when s is its break code.
void Track(KeyFlagSet& flags, GameKey k, uint8_t code, uint8_t s) {
    if (s == code) flags.Set(k, true);
    if (s == static_cast<uint8_t>(code + BreakBit)) flags.Set(k, false);
}

}  // namespace

void KeyboardHandler() {
    const uint8_t s = InPort(0x60);
    // Every comparison is made: a binding equal to a fixed key's code moves both flags. A prefix
    // byte (224) matches nothing, so an extended key moves the flag of the code that follows.
    KeyFlagSet flags = ReadKeyFlags();
    if (ActiveGame().functionKeys) {
        Track(flags, GameKey::F2, KeyF2, s);
        Track(flags, GameKey::F3, KeyF3, s);
        Track(flags, GameKey::F1, KeyF1, s);
    }
    Track(flags, GameKey::Esc, KeyEsc, s);
    Track(flags, GameKey::P, KeyP, s);
    Track(flags, GameKey::Up, KeyBindings.up, s);
    Track(flags, GameKey::Down, KeyBindings.down, s);
    Track(flags, GameKey::Jump, KeyBindings.jump, s);
    Track(flags, GameKey::Left, KeyBindings.left, s);
    Track(flags, GameKey::Right, KeyBindings.right, s);
    WriteKeyFlags(flags);
    LastScanCode = s;
    RaiseInterrupt(VecSpare51);
}

void InstallKeyboardHandler() {
    // Installing twice would chain the handler to itself.
    if (installed) return;
    savedKeyboard = GetVector(VecKeyboard);
    savedSpare = GetVector(VecSpare51);
    SetVector(VecSpare51, savedKeyboard);
    SetVector(VecKeyboard, KeyboardHandler);
    installed = true;
    // With the game's handler in place a level is played: the pad sends the game's keys.
    padScreenBefore = SetPadScreen(PadScreen::Level);
}

void RemoveKeyboardHandler() {
    if (!installed) return;
    SetVector(VecKeyboard, savedKeyboard);
    SetVector(VecSpare51, savedSpare);
    installed = false;
    SetPadScreen(padScreenBefore);
}

bool KeyboardHandlerInstalled() { return installed; }

KeyFlagSet ReadKeyFlags() { return KeyFlagSet{KeyFlags.bits}; }

void WriteKeyFlags(KeyFlagSet keys) { KeyFlags.bits = keys.bits; }

bool KeyHeld(GameKey k) { return ReadKeyFlags().Has(k); }

void ClearKeyFlags() { WriteKeyFlags({0}); }

}  // namespace world
