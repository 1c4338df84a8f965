// The keyboard as the PC gave it: raw set-1 bytes, one per keyboard interrupt, with the
// typematic repeat; the system's own handler that fills the typed-character buffer; and the
// two DOS calls that read that buffer.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// True when a typed character is waiting (DOS function 0Bh).
bool KeyWaiting();
// Takes one typed character without echo, waiting for one (DOS function 08h): an entry whose
// character is 0 gives 0 and then its scan code on the next call.
uint8_t ReadChar();
// Throws away every typed character waiting.
void DrainTypedKeys();
// Sets the typematic repeat: delay code 0..3 (250..1000 ms), rate code 0..31 (30..2 a second).
void SetKeyRepeat(int delayCode, int rateCode);
// Clears the shift-state byte: releases Shift, Ctrl, Alt and the lock states.
void ClearShiftState();
// The shift-state byte (bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 6 Caps Lock, ...).
uint8_t ShiftState();

// The keyboard side: a physical key goes down or up now (code a set-1 make code; extended keys
// send the 224 prefix). The layer sends the bytes and the repeats as a keyboard would; a down
// for a key already down (the operating system's own repeat) is ignored.
void PostKey(bool down, uint8_t code, bool extended);
// Told of every key posted, before the layer acts on it (the recording of a session).
using KeyObserver = void (*)(bool down, uint8_t code, bool extended);
// Sets the observer of posted keys (nullptr: none).
void SetKeyObserver(KeyObserver observer);
// Make codes, posted as extended keys, of the two keys that send sequences of their own.
constexpr uint8_t PauseKeyCode = 69;        // Pause/Break: E1 1D 45 E1 9D C5, with Ctrl E0 46 E0 C6
constexpr uint8_t PrintScreenKeyCode = 55;  // Print Screen: E0 2A E0 37, released E0 B7 E0 AA
// True for the bytes that begin one of the keyboard's sequences (224 before an extended key,
// 225 before Pause): a key whose release byte (its code + 128) is one of them cannot be sent.
bool IsPrefixByte(uint8_t b);
// Releases every key held down (the window lost focus).
void ReleaseAllKeys();
// The system's keyboard handler in vector 9 at start: reads port 0x60 and fills the buffer.
void SystemKeyboardHandler();
// Puts the system's keyboard handler into vector 9 (platform start-up).
void InstallSystemKeyboard();

}  // namespace platform
