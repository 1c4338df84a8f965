// The block store of the games: the BlockSet that holds every block of BLOCKS, and the picture
// table of the moving figures taken from it.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/files.h"

namespace world {

// All 198 blocks of BLOCKS (reserved by the game that holds them); block k starts at byte 256 k.
extern uint8_t* BlockSet;
// Block k (0..197) of the BlockSet.
const uint8_t* Block(int k);

// The figure pictures back to back: entries 1..8 GuardPictures, 9 the BlankPicture,
// 10..19 PlayerPictures 1..10 (held here as [0..18]).
extern uint8_t FigurePictures[19][BlockBytes];
// GuardPictures entry k (1..8).
const uint8_t* GuardPicture(int k);
// PlayerPictures entry k (0..10); entry 0 is the BlankPicture.
const uint8_t* PlayerPicture(int k);
// Takes the figure pictures from the BlockSet: Kelthars from blocks 172.., Rufo from 188...
void TakeFigurePictures();
// Fills the BlockSet and the figure pictures from BLOCKS; a failure ends in FatalDiskError.
void LoadBlocks();

}  // namespace world
