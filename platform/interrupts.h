// The interrupt vector table, as the PC gave it. Handlers are plain functions; the clock calls
// them at its wait points with delivery held off.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// An interrupt handler.
using InterruptHandler = void (*)();

// Vector numbers used by the programs.
constexpr int VecKeyboard = 0x09;  // keyboard interrupt, one per byte the keyboard sends
constexpr int VecBreak = 0x1B;     // Ctrl-Break, raised by the system's keyboard handler
constexpr int VecUserTick = 0x1C;  // user timer tick, 18.2 a second
constexpr int VecSpare51 = 0x51;   // spare slot the games use to chain the previous keyboard handler

// Reads the handler in vector n (nullptr when none).
InterruptHandler GetVector(int n);
// Puts handler h into vector n.
void SetVector(int n, InterruptHandler h);
// Raises interrupt n: runs its handler, if any, in the caller's context.
void RaiseInterrupt(int n);

}  // namespace platform
