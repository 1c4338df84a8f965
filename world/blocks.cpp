// The block store: the BlockSet read whole from BLOCKS and the figure pictures copied out of it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/blocks.h"

#include <cstring>

#include "platform/picture.h"
#include "platform/shared.h"

using namespace platform;

namespace world {

uint8_t* BlockSet = nullptr;
uint8_t FigurePictures[19][BlockBytes];

namespace {
constexpr int GuardBlockBase = 171;   // GuardPictures k is block 171 + k
constexpr int PlayerBlockBase = 187;  // PlayerPictures k is block 187 + k
constexpr int BlankEntry = 8;         // the BlankPicture's place in FigurePictures
}  // namespace

const uint8_t* Block(int k) { return BlockSet + BlockBytes * k; }
const uint8_t* GuardPicture(int k) { return FigurePictures[k - 1]; }
const uint8_t* PlayerPicture(int k) { return FigurePictures[BlankEntry + k]; }

void TakeFigurePictures() {
    for (int k = 1; k <= 8; ++k)
        std::memcpy(FigurePictures[k - 1], Block(GuardBlockBase + k), BlockBytes);
    for (int k = 1; k <= 10; ++k)
        std::memcpy(FigurePictures[BlankEntry + k], Block(PlayerBlockBase + k), BlockBytes);
    std::memset(FigurePictures[BlankEntry], 0, BlockBytes);
}

void LoadBlocks() {
    SettlePicture();  // an owed picture is drawn with the blocks it was composed of
    if (!ReadBlocksFile("BLOCKS", BlockSet)) FatalDiskError("BLOCKS");
    TakeFigurePictures();
}

}  // namespace world
