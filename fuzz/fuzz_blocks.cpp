// Fuzz target: BLOCKS of any length and content read whole and record by record, the figure
// pictures taken from it and the records read stamped into a picture, clipped at its edges.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "fuzz_common.h"
#include "platform/shared.h"
#include "world/blocks.h"
#include "world/files.h"

using namespace world;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::EnterWorkDir();
    static uint8_t blocks[BlocksFileBytes];
    static uint8_t picture[320 * 200];
    fuzzing::WriteFile("BLOCKS", data, size);
    const bool whole = ReadBlocksFile("BLOCKS", blocks);
    if (whole != (size >= static_cast<size_t>(BlocksFileBytes))) std::abort();
    // The first record, the last that the file holds whole, the one after it and the last.
    const int held = static_cast<int>(size / BlockBytes);
    const int checked[] = {0, held - 1, held, BlockCount - 1};
    for (int n : checked) {
        if (n < 0 || n >= BlockCount) continue;
        uint8_t block[BlockBytes];
        const bool read = ReadBlockRecord("BLOCKS", n, block);
        if (read != (size >= static_cast<size_t>(BlockBytes) * (n + 1))) std::abort();
        if (read && std::memcmp(block, data + BlockBytes * n, BlockBytes) != 0) std::abort();
    }
    if (!whole) return 0;
    BlockSet = blocks;
    TakeFigurePictures();
    // Stamping is the same for every block: the checked ones, clipped at every edge of the
    // picture, and the first figure picture.
    const int at[][2] = {{-8, -8}, {312, 192}, {-8, 192}, {312, -8}};
    for (int i = 0; i < 4; ++i)
        if (checked[i] >= 0 && checked[i] < BlockCount)
            platform::StampPictureInto(picture, static_cast<uint16_t>(at[i][0]),
                                       static_cast<uint16_t>(at[i][1]), Block(checked[i]));
    platform::StampPictureInto(picture, 100, 100, GuardPicture(1));
    BlockSet = nullptr;
    return 0;
}
