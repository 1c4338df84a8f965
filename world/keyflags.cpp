// The game's keyboard handler: on every byte the keyboard sends it sets or clears the flag of
// each game key whose make or break code it is, notes the byte, and passes the byte on to the
// handler that was in place before, so that typed characters keep reaching the system's buffer.
#include "world/keyflags.h"

#include "platform/interrupts.h"
#include "platform/keyboard.h"

using namespace platform;

namespace world {

volatile KeyFlagSet KeyFlags = {};
volatile uint8_t LastScanCode = 0;
KeyBindingSet KeyBindings = DefaultKeyBindings;
bool FunctionKeyFlags = true;

namespace {

constexpr uint8_t CodeF1 = 59, CodeF2 = 60, CodeF3 = 61, CodeEsc = 1, CodeP = 25;
constexpr uint8_t BreakBit = 0x80;

bool installed = false;
InterruptHandler savedKeyboard = nullptr;
InterruptHandler savedSpare = nullptr;

// Sets the flag when s is the key's make code and clears it when s is its break code.
void Track(volatile bool& flag, uint8_t key, uint8_t s) {
    if (s == key) flag = true;
    if (s == static_cast<uint8_t>(key + BreakBit)) flag = false;
}

}  // namespace

void KeyboardHandler() {
    const uint8_t s = InPort(0x60);
    // Every comparison is made: a binding equal to a fixed key's code moves both flags. A prefix
    // byte (224) matches nothing, so an extended key moves the flag of the code that follows.
    if (FunctionKeyFlags) {
        Track(KeyFlags.f2, CodeF2, s);
        Track(KeyFlags.f3, CodeF3, s);
        Track(KeyFlags.f1, CodeF1, s);
    }
    Track(KeyFlags.esc, CodeEsc, s);
    Track(KeyFlags.p, CodeP, s);
    Track(KeyFlags.up, KeyBindings.up, s);
    Track(KeyFlags.down, KeyBindings.down, s);
    Track(KeyFlags.jump, KeyBindings.jump, s);
    Track(KeyFlags.left, KeyBindings.left, s);
    Track(KeyFlags.right, KeyBindings.right, s);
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
}

void RemoveKeyboardHandler() {
    if (!installed) return;
    SetVector(VecKeyboard, savedKeyboard);
    SetVector(VecSpare51, savedSpare);
    installed = false;
}

bool KeyboardHandlerInstalled() { return installed; }

void ClearKeyFlags() {
    KeyFlags.f2 = false;
    KeyFlags.f3 = false;
    KeyFlags.f1 = false;
    KeyFlags.esc = false;
    KeyFlags.p = false;
    KeyFlags.up = false;
    KeyFlags.down = false;
    KeyFlags.jump = false;
    KeyFlags.left = false;
    KeyFlags.right = false;
}

void BeginAttemptKeyboard() {
    InstallKeyboardHandler();
    ClearKeyFlags();
    DrainTypedKeys();
    SetKeyRepeat(0, 0);  // 250 ms, 30 a second
    ClearShiftState();
}

void EndAttemptKeyboard() {
    RemoveKeyboardHandler();
    SetKeyRepeat(1, 11);  // 500 ms, 10.9 a second
}

}  // namespace world
