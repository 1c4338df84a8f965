// The program's one pseudo-random generator: a 32-bit linear congruential seed that starts at 0.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Draws: seed := seed * 134775813 + 1; yields (seed div 65536) mod n, or 0 when n is 0.
uint16_t Random(uint16_t n);
// The seed, for tests.
uint32_t RandomSeed();
// Sets the seed back to a value (tests only; programs never set it).
void SetRandomSeed(uint32_t seed);

}  // namespace platform
