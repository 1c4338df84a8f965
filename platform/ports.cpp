// The two I/O ports the programs read: the last byte the keyboard sent, and the retrace bit
// of the display at the current time.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/ports.h"

#include "platform/clock.h"

namespace platform {

namespace {
uint8_t keyboardPort = 0;
}  // namespace

uint8_t InPort(uint16_t port) {
    switch (port) {
        case 0x60:
            return keyboardPort;
        case 0x3DA: {
            // Bit 3: vertical retrace; bit 0: display disabled (retrace or blanking).
            uint8_t v = 0;
            if (InRetrace()) v |= 0x08 | 0x01;
            return v;
        }
        default:
            return 0xFF;
    }
}

void SetKeyboardPort(uint8_t b) { keyboardPort = b; }

}  // namespace platform
