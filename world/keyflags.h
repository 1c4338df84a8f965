// The game's own keyboard handler and the key flags it keeps: which game keys are held now.
#pragma once
#include <cstdint>

namespace world {

// The ten key flags of rufo2, in their stored order; cleared together as one block.
struct KeyFlagSet {
    bool f2, f3, f1, esc, p, up, down, jump, left, right;
};
// Held-down state of the game keys.
extern volatile KeyFlagSet KeyFlags;
// The handler keeps the F1, F2 and F3 flags (rufo2); rufo1 clears this and keeps only the seven
// flags Esc, P, Up, Down, Jump, Left, Right.
extern bool FunctionKeyFlags;
// The last raw byte the handler read.
extern volatile uint8_t LastScanCode;
// The five movement keys as make codes, in the order Left, Right, Up, Down, Jump.
struct KeyBindingSet {
    uint8_t left, right, up, down, jump;
};
// The movement keys of this run (defaults Z, X, ', /, Space).
extern KeyBindingSet KeyBindings;
// Default movement keys.
constexpr KeyBindingSet DefaultKeyBindings = {44, 45, 40, 53, 57};

// Runs on every keyboard interrupt: updates the flags and chains the previous handler.
void KeyboardHandler();
// Saves vectors 9 and 0x51, chains the old handler through 0x51 and installs KeyboardHandler.
void InstallKeyboardHandler();
// Puts both saved vectors back.
void RemoveKeyboardHandler();
// True while KeyboardHandler is installed.
bool KeyboardHandlerInstalled();
// Clears all ten flags.
void ClearKeyFlags();
// An attempt starts: handler installed, flags cleared, typed keys thrown away, repeat fast,
// shift state cleared.
void BeginAttemptKeyboard();
// An attempt ends: handler removed, repeat slow.
void EndAttemptKeyboard();

}  // namespace world
