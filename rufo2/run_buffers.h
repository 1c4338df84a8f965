// The run's reserved memory: the two screen buffers every level is drawn through, and the block
// store, reserved once at start-up and freed at the end.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace rufo2 {

// Bytes in a ScreenBuffer: the layout of the visible picture.
constexpr int ScreenBufferBytes = 64000;

// The frame drawn around the level view (top and bottom bands).
extern uint8_t* BorderBuffer;
// Each view is composed here before it is copied to the picture; the front end's work picture.
// Its frame bands (rows 0 to 15 and 160 to 175) hold the frame only after a view of the first
// 20 frames of an attempt, which copies them from BorderBuffer and shows them; otherwise they
// hold what the cells and figures at the window's edges left there, which nothing reads: views
// show only the window's rows, the teleport copies only those, and the front end writes the
// whole buffer before it reads it.
extern uint8_t* BackBuffer;

// Reserves BorderBuffer, BackBuffer and BlockSet, or prints "Insufficient memory." and ends.
void ReserveMemory();
// Frees the three reserved blocks (those that are reserved).
void ReleaseMemory();

}  // namespace rufo2
