// The game's own keyboard handler and the key flags it keeps: which game keys are held now.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/key_codes.h"
#include <cstdint>

namespace world {

// The game keys the handler keeps a flag for, in the flags' stored order. rufo1 keeps only the
// seven flags from Esc on (its rules have no function keys).
enum class GameKey : uint8_t { F2, F3, F1, Esc, P, Up, Down, Jump, Left, Right };

// A set of game keys, bit k for GameKey k: the key flags, copied and cleared whole.
struct KeyFlagSet {
    uint16_t bits;  // GameKey k held when bit k is set
    // True when key k is in the set.
    constexpr bool Has(GameKey k) const { return (bits >> static_cast<int>(k)) & 1u; }
    // Puts key k in the set or takes it out.
    constexpr void Set(GameKey k, bool held) {
        const uint16_t bit = static_cast<uint16_t>(1u << static_cast<int>(k));
        bits = static_cast<uint16_t>(held ? (bits | bit) : (bits & ~bit));
    }
};
// Held-down state of the game keys, written by the handler.
extern volatile KeyFlagSet KeyFlags;
// The key flags now, as a plain set.
KeyFlagSet ReadKeyFlags();
// Replaces the key flags by the set, as the handler would leave them with those keys held.
void WriteKeyFlags(KeyFlagSet keys);
// True while key k's flag is set.
bool KeyHeld(GameKey k);
// The last raw byte the handler read.
extern volatile uint8_t LastScanCode;
// The five movement keys as make codes, in the order Left, Right, Up, Down, Jump.
struct KeyBindingSet {
    uint8_t left, right, up, down, jump;
};
// The movement keys of this run (defaults Z, X, ', /, Space).
extern KeyBindingSet KeyBindings;
// Default movement keys.
constexpr KeyBindingSet DefaultKeyBindings = {platform::KeyZ, platform::KeyX, platform::KeyApostrophe,
                                               platform::KeySlash, platform::KeySpace};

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

}  // namespace world
