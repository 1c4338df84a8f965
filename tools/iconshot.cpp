// iconshot: draws one block of BLOCKS as a square icon, for the programs' desktop entries.
//   iconshot BLOCKS BLOCK SIZE FILE.png
// BLOCK is 0..197; SIZE is a multiple of 16 (16 to 512). Every pixel of the block becomes a
// square of SIZE / 16 pixels in the display's default palette; colour 0, which the games draw as
// transparent, stays transparent.
// SPDX-License-Identifier: GPL-2.0-or-later

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "world/files.h"

using namespace platform;
using namespace world;

namespace {

uint8_t Blocks[BlocksFileBytes];

int Usage() {
    std::fprintf(stderr, "usage: iconshot BLOCKS BLOCK SIZE FILE.png (BLOCK 0..197, SIZE a multiple of 16)\n");
    return 2;
}

bool ParseInt(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

// What --help says.
const platform::ToolHelp iconshotHelp = {
    "iconshot",
    "iconshot BLOCKS BLOCK SIZE FILE.png",
    "Draws one block of a BLOCKS file as a square icon, for the programs' desktop entries.",
    "Every pixel of the block becomes a square of SIZE / 16 pixels in the display's default\n"
    "palette; colour 0, which the games draw as transparent, stays transparent. It needs no\n"
    "display.\n"
    "\n"
    "Arguments:\n"
    "  BLOCKS    the block file\n"
    "  BLOCK     the block, 0 to 197\n"
    "  SIZE      the icon's width and height, a multiple of 16 from 16 to 512\n"
    "  FILE.png  the icon to write",
    "iconshot build/data/rufo2/BLOCKS 192 64 /tmp/rufo2.png",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, iconshotHelp);
    int block = 0, size = 0;
    if (argc != 5 || !ParseInt(argv[2], 0, BlockCount - 1, &block) || !ParseInt(argv[3], 16, 512, &size) ||
        size % 16 != 0) {
        return Usage();
    }
    if (!ReadBlocksFile(argv[1], Blocks)) {
        std::fprintf(stderr, "iconshot: cannot read %s\n", argv[1]);
        return 1;
    }
    const int scale = size / 16;
    const uint8_t* b = Blocks + 256 * block;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) pixels[static_cast<size_t>(y) * size + x] = b[16 * (y / scale) + x / scale];
    }
    if (const int e = SaveIndexedPng(argv[4], pixels.data(), size, size, DefaultPalette(), true)) {
        std::fprintf(stderr, "iconshot: cannot write %s (%s)\n", argv[4], WriteErrorText(e));
        return 2;
    }
    return 0;
}
