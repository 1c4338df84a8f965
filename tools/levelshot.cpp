// levelshot: draws a level of either game, or the grid of all blocks, to a PNG for review.
//   levelshot GAME LEVEL FILE.png [--scale=N] [--gaps]
// GAME is rufo1 or rufo2; BLOCKS and MAPS1 are read from the current directory, as the games
// read them. LEVEL 0 draws the 198 blocks in the editor's grid of 18 by 11. A level is drawn as
// its game shows it at the start, with Rufo's start (white), the Kelthars (red) and the lift
// shafts (yellow) outlined. --scale enlarges every pixel; --gaps puts a line between grid blocks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/options.h"
#include "platform/blockcopy.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "tools/games.h"
#include "tools/levelrules.h"
#include "world/cells.h"
#include "world/files.h"

using namespace platform;
using namespace world;
using namespace tools;

namespace {

using levelrules::Game;

// Marking colours of the default palette.
constexpr uint8_t PlayerMark = 15;
constexpr uint8_t GuardMark = 12;
constexpr uint8_t LiftMark = 14;
constexpr uint8_t BadMark = 13;

uint8_t Blocks[BlocksFileBytes];

// An image being drawn, one palette index per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    void Resize(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * h, 0);
    }
    void Put(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
    }
};

Image Shot;

// Draws block n with its top-left pixel at (x, y): opaque as a map cell, or as a figure with
// colour 0 transparent.
void DrawBlockAt(int x, int y, int n, bool transparent) {
    if (n < 0 || n >= BlockCount) {
        // No such block: a cross shows where the map is wrong.
        for (int i = 0; i < 16; i++) {
            Shot.Put(x + i, y + i, BadMark);
            Shot.Put(x + 15 - i, y + i, BadMark);
        }
        return;
    }
    const PixelBuffer to = {Shot.pixels.data(), static_cast<uint16_t>(Shot.width),
                            static_cast<uint16_t>(Shot.height)};
    CopyBlock16(to, static_cast<uint16_t>(x), static_cast<uint16_t>(y), Blocks + n * BlockBytes,
                transparent ? BlockLook::Transparent : BlockLook::Opaque, 0);
}

// A rectangle outline from (x0, y0) to (x1, y1), both included; dashed when asked.
void Outline(int x0, int y0, int x1, int y1, uint8_t c, bool dashed) {
    for (int x = x0; x <= x1; x++) {
        if (dashed && (x / 2) % 2) continue;
        Shot.Put(x, y0, c);
        Shot.Put(x, y1, c);
    }
    for (int y = y0; y <= y1; y++) {
        if (dashed && (y / 2) % 2) continue;
        Shot.Put(x0, y, c);
        Shot.Put(x1, y, c);
    }
}

void DrawGrid(bool gaps) {
    int step = gaps ? 17 : 16;
    Shot.Resize(18 * step - (gaps ? 1 : 0), 11 * step - (gaps ? 1 : 0));
    if (gaps) std::fill(Shot.pixels.begin(), Shot.pixels.end(), 8);
    for (int n = 0; n < BlockCount; n++) DrawBlockAt(step * (n % 18), step * (n / 18), n, false);
}

// Draws a level as its game shows it when the level starts.
void DrawLevel(const Game& game, const uint8_t* cells) {
    int cols = game.maps.columns, rows = game.maps.rows;
    const bool asPlaced = game.levelTools.figuresAsPlaced;
    Shot.Resize(16 * cols, 16 * rows);
    levelrules::LevelView map{game, cells};
    std::vector<uint8_t> after = levelrules::AfterSetUp(map);
    levelrules::LevelView shown{game, after.data()};
    // Drawn as placed, the lifts take the picture of the last one found; else each its own.
    int lastLift = 0;
    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++)
            if (CellType(map.At(c, r)) == TypeLiftStart) lastLift = map.At(c, r);

    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++) {
            int v = shown.At(c, r);
            // Neither game draws value 0; a game that draws its figures as placed also leaves out
            // the values of its skip set, which matters only for a second Rufo start left in the map.
            if (v == 0) continue;
            if (asPlaced && (v == 21 || v == 39 || levelrules::IsPlayerValue(v))) continue;
            DrawBlockAt(16 * (c - 1), 16 * (r - 1), v, false);
        }
    bool playerDrawn = false;
    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++) {
            int v = map.At(c, r);
            int x = 16 * (c - 1), y = 16 * (r - 1);
            if (CellType(v) == TypeLiftStart) {
                int stop = levelrules::LiftStopRow(map, c, r);
                int top = stop > 0 ? 16 * stop : y;
                DrawBlockAt(x, y, asPlaced ? lastLift : v, true);
                Outline(x, top, x + 15, y + 15, LiftMark, true);
            } else if (levelrules::IsGuardValue(v)) {
                // A Kelthar stands half a cell lower than its start cell, facing its first step.
                int picture = (v >= 174 && v <= 176) ? 174 : 177;
                if (asPlaced) picture = v;
                DrawBlockAt(x, y + 8, picture, true);
                Outline(x, y + 8, x + 15, y + 23, GuardMark, false);
            } else if (levelrules::IsPlayerValue(v) && !playerDrawn) {
                playerDrawn = true;
                int picture = v <= 194 ? 192 : 195;
                if (asPlaced) picture = v;
                DrawBlockAt(x, y, picture, !asPlaced);
                Outline(x - 1, y - 1, x + 16, y + 16, PlayerMark, false);
            }
        }
}

// Writes the shot at scale through the crash-safe writer; 0 or the error number.
int WriteShot(const char* path, int scale) {
    if (scale <= 1) return SaveIndexedPng(path, Shot.pixels.data(), Shot.width, Shot.height, DefaultPalette());
    std::vector<uint8_t> big(static_cast<size_t>(Shot.width) * scale * Shot.height * scale);
    int w = Shot.width * scale;
    for (int y = 0; y < Shot.height * scale; y++)
        for (int x = 0; x < w; x++)
            big[static_cast<size_t>(y) * w + x] = Shot.pixels[static_cast<size_t>(y / scale) * Shot.width + x / scale];
    return SaveIndexedPng(path, big.data(), w, Shot.height * scale, DefaultPalette());
}

int Usage() {
    std::fprintf(stderr, "usage: levelshot rufo1|rufo2 LEVEL FILE.png [--scale=N] [--gaps]\n"
                         "       LEVEL 0 draws the grid of all blocks\n");
    return 2;
}

}  // namespace

// What --help says.
const platform::ToolHelp levelshotHelp = {
    "levelshot",
    "levelshot rufo1|rufo2 LEVEL FILE.png [--scale=N] [--gaps]",
    "Draws a level of either game, or the grid of all blocks, to a PNG for review.",
    "BLOCKS and MAPS1 are read from the current directory, as the games read them. A level is\n"
    "drawn as its game shows it at the start, with Rufo's start (white), the Kelthars (red) and\n"
    "the lift shafts (yellow) outlined. It needs no display.\n"
    "\n"
    "Arguments:\n"
    "  rufo1|rufo2  the game whose layout MAPS1 has\n"
    "  LEVEL        the level (1 to 5, or 1 to 20); 0 draws the 198 blocks in a grid of 18 by 11\n"
    "  FILE.png     the picture to write\n"
    "\n"
    "Options:\n"
    "  --scale=N    every pixel as N by N (1 to 16)\n"
    "  --gaps       a line between the blocks of the grid",
    "cd build/data/rufo2 && levelshot rufo2 3 /tmp/level3.png --scale=2",
};

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, levelshotHelp);
    std::vector<std::string> args;
    int scale = 1;
    bool gaps = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a.rfind("--scale=", 0) == 0) {
            scale = std::atoi(a.c_str() + 8);
            if (scale < 1 || scale > 16) return Usage();
        } else if (a == "--gaps") {
            gaps = true;
        } else {
            args.push_back(a);
        }
    }
    const Game* found = args.size() == 3 ? FindGame(args[0].c_str()) : nullptr;
    if (!found) return Usage();
    const Game& game = *found;
    char* end = nullptr;
    long level = std::strtol(args[1].c_str(), &end, 10);
    if (*end != 0 || level < 0 || level > game.maps.levels) {
        std::fprintf(stderr, "levelshot: %s has levels 1..%d (0 for the block grid)\n",
                     args[0].c_str(), game.maps.levels);
        return 2;
    }
    if (!ReadBlocksFile("BLOCKS", Blocks)) {
        std::fprintf(stderr, "levelshot: cannot read BLOCKS (50688 bytes) in the current directory\n");
        return 1;
    }
    if (level == 0) {
        DrawGrid(gaps);
    } else {
        static uint8_t cells[LevelRecordBytes];
        int record = MapsRecord(game.maps, static_cast<int>(level));
        if (!ReadMapsLevel(game.maps, "MAPS1", static_cast<int>(level), cells)) {
            std::fprintf(stderr, "levelshot: cannot read level %ld (record %d) of MAPS1\n", level, record);
            return 1;
        }
        DrawLevel(game, cells);
    }
    if (const int e = WriteShot(args[2].c_str(), scale)) {
        std::fprintf(stderr, "levelshot: cannot write %s (%s)\n", args[2].c_str(), WriteErrorText(e));
        return 2;
    }
    return 0;
}
