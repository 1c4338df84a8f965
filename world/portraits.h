// The four portraits of the game's characters that the title and the credits show (grey
// pictures compiled from data/portraits.txt at build time), and the names of the makers.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace world {

// Width and height of one portrait in pixels.
constexpr int PortraitWidth = 88;
constexpr int PortraitHeight = 72;
// Portraits 1..4 as [0..3]: one byte per pixel, row after row, grey levels 1..62 meant for
// palette entries 0..63 set to a grey scale.
extern const uint8_t Portraits[4][PortraitWidth * PortraitHeight];
// The Brevans who made the games, contributors 1..7 as [0..6]: 1..4 are drawn by the portraits
// of the same number; rufo2 names the first four, rufo1 all seven.
extern const char* const ContributorNames[7];

}  // namespace world
