// Fuzz target: BLOCKS of any length and content read whole and record by record, the figure
// pictures taken from it and every block stamped into a picture.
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
    for (int n : {0, held - 1, held, BlockCount - 1}) {
        if (n < 0 || n >= BlockCount) continue;
        uint8_t block[BlockBytes];
        const bool read = ReadBlockRecord("BLOCKS", n, block);
        if (read != (size >= static_cast<size_t>(BlockBytes) * (n + 1))) std::abort();
        if (read && std::memcmp(block, data + BlockBytes * n, BlockBytes) != 0) std::abort();
    }
    if (!whole) return 0;
    BlockSet = blocks;
    TakeFigurePictures();
    for (int n = 0; n < BlockCount; ++n)
        platform::StampPictureInto(picture, static_cast<uint16_t>(16 * (n % 20) - 8),
                                   static_cast<uint16_t>(16 * (n / 20) - 8), Block(n));
    BlockSet = nullptr;
    return 0;
}
