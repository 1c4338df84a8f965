// The PC keyboard's set-1 make codes of the keys the programs name (a key's break code is its
// make code with bit 7 set); the one table of them for the games, the screens, the tools and the
// tests.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

constexpr uint8_t KeyEsc = 1;          // Escape
constexpr uint8_t Key1 = 2, Key2 = 3, Key3 = 4, Key4 = 5, Key5 = 6, Key6 = 7, Key7 = 8,
                  Key8 = 9;            // the digits of the top row
constexpr uint8_t KeyQ = 16;           // Q
constexpr uint8_t KeyW = 17;           // W
constexpr uint8_t KeyY = 21;           // Y
constexpr uint8_t KeyP = 25;           // P
constexpr uint8_t KeyEnter = 28;       // Enter
constexpr uint8_t KeyS = 31;           // S
constexpr uint8_t KeyF = 33;           // F
constexpr uint8_t KeyG = 34;           // G
constexpr uint8_t KeyApostrophe = 40;  // '
constexpr uint8_t KeyZ = 44;           // Z
constexpr uint8_t KeyX = 45;           // X
constexpr uint8_t KeyC = 46;           // C
constexpr uint8_t KeyN = 49;           // N
constexpr uint8_t KeySlash = 53;       // /
constexpr uint8_t KeySpace = 57;       // Space
constexpr uint8_t KeyF1 = 59;          // F1
constexpr uint8_t KeyF2 = 60;          // F2
constexpr uint8_t KeyF3 = 61;          // F3
constexpr uint8_t KeyUpArrow = 72;     // Up Arrow (after the 224 prefix; Keypad 8 without it)
constexpr uint8_t KeyLeftArrow = 75;   // Left Arrow (Keypad 4)
constexpr uint8_t KeyRightArrow = 77;  // Right Arrow (Keypad 6)
constexpr uint8_t KeyDownArrow = 80;   // Down Arrow (Keypad 2)
constexpr uint8_t KeyPageDown = 81;    // Page Down (Keypad 3)

}  // namespace platform
