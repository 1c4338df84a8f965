// The program's one pseudo-random generator. The seed starts at 0 and is never taken from the
// clock, so every run draws the same sequence for the same calls.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/random.h"

namespace platform {

namespace {
uint32_t seed = 0;
}

uint16_t Random(uint16_t n) {
    seed = seed * 134775813u + 1u;
    if (n == 0) return 0;
    return static_cast<uint16_t>((seed >> 16) % n);
}

uint32_t RandomSeed() { return seed; }

void SetRandomSeed(uint32_t s) { seed = s; }

}  // namespace platform
