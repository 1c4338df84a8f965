// The interrupt vector table and the two I/O ports the programs read.
#include "platform/interrupts.h"

#include "platform/clock.h"

namespace platform {

namespace {
InterruptHandler vectors[256];
uint8_t keyboardPort = 0;
}  // namespace

InterruptHandler GetVector(int n) { return vectors[n & 255]; }

void SetVector(int n, InterruptHandler h) { vectors[n & 255] = h; }

void RaiseInterrupt(int n) {
    InterruptHandler h = vectors[n & 255];
    if (h) h();
}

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
