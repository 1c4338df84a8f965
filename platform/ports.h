// The I/O ports that the programs read, as the PC gave them: the keyboard data byte and the
// input status register of the display.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Reads an I/O port: 0x60 the keyboard data byte, 0x3DA the input status register.
uint8_t InPort(uint16_t port);
// Sets the byte that the keyboard data port 0x60 returns (the keyboard layer's side).
void SetKeyboardPort(uint8_t b);

}  // namespace platform
