// The block editor: the block and colour pickers, editing one block pixel by pixel, and
// clearing and copying blocks of BLOCKS.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace mapedit {

// The pick result when the user chose nothing.
constexpr int NothingChosen = 300;

// Shows all 198 blocks, the chosen one framed (none: NothingChosen) and the number of the one
// under the pointer below them, and gives the one clicked (0..197), or NothingChosen on Esc or
// when BLOCKS cannot be opened; leaves the block grid on the picture and the pointer hidden.
int PickBlock(int chosen = NothingChosen);
// Shows the 256 colours and gives the one clicked, or the drawing colour on Esc; leaves the
// picture cleared and the pointer hidden.
int PickColour();
// The blocks that the shipped block source builds on block n ("on n" or "mirror n"), into
// built (room for BlockCount); their count. A change to n reaches them when the source is built.
int BlocksBuiltOn(int n, int* built);
// Asks, and replaces BLOCKS by 198 zero blocks.
void ClearBlockFile();
// Edits one block: paint with the mouse, C colour, F fill, R reflect, S save, Esc leave.
void EditBlock();
// Asks, and zeroes one picked block.
void ClearOneBlock();
// Copies a picked source block onto a picked destination block.
void CopyBlock();

}  // namespace mapedit
