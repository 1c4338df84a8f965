// The interrupt vector table.
// SPDX-License-Identifier: GPL-2.0-or-later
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
