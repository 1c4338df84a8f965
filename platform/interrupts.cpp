// The interrupt vector table.
#include "platform/interrupts.h"

namespace platform {

namespace {
InterruptHandler vectors[256];
}  // namespace

InterruptHandler GetVector(int n) { return vectors[n & 255]; }

void SetVector(int n, InterruptHandler h) { vectors[n & 255] = h; }

void RaiseInterrupt(int n) {
    InterruptHandler h = vectors[n & 255];
    if (h) h();
}

}  // namespace platform
