// The level screen: figure pictures and maps read from their files record by record, the screen
// built up cell by cell in random order, and the moving things of a level taken out of its map.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/screen.h"

#include <cstring>

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/random.h"
#include "platform/shared.h"
#include "rufo1/level_screen.h"
#include "rufo1/sprites.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/level_map.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

constexpr int GuardBlockBase = 171;   // GuardPictures k is block 171 + k
constexpr int PlayerBlockBase = 187;  // PlayerPictures k is block 187 + k
constexpr int BlankEntry = 8;         // the BlankPicture's place in FigurePictures
// MAPS1 record of the frame behind the front end's texts.
constexpr int FrameRecord = 1;

uint16_t CellX(int c) { return static_cast<uint16_t>(16 * (c - 1)); }
uint16_t CellY(int r) { return static_cast<uint16_t>(16 * (r - 1)); }

// Cells the build-up never draws: nothing, the second and third lift starts, the figures.
bool SkippedByBuildUp(uint8_t v) {
    return v == 0 || v == 21 || v == 39 || (v >= FirstGuardStart && v <= LastGuardStart) ||
           (v >= 188 && v <= LastPlayerStart);
}

// Reads a record of the block file held open; a failure ends the program.
void ReadHeldBlock(int n, uint8_t* out) {
    if (!ReadOpenBlock(n, out)) FatalDiskError("BLOCKS");
}

}  // namespace

void LoadSpritePictures() {
    if (!OpenBlockFile("BLOCKS")) FatalDiskError("BLOCKS");
    for (int k = 1; k <= 8; ++k) ReadHeldBlock(GuardBlockBase + k, FigurePictures[k - 1]);
    for (int k = 1; k <= 10; ++k) ReadHeldBlock(PlayerBlockBase + k, FigurePictures[BlankEntry + k]);
    std::memset(FigurePictures[BlankEntry], 0, BlockBytes);
    CloseBlockFile();
}

void LoadLevelMap(int n) {
    uint8_t record[ScreenMapBytes];
    if (!ReadScreenRecord("MAPS1", n, record)) FatalDiskError("MAPS1");
    for (int c = 1; c <= ScreenColumns; ++c)
        for (int r = 1; r <= ScreenRows; ++r)
            SetCellValue(c, r, record[ScreenRows * (c - 1) + (r - 1)]);
    for (int r = 1; r <= ScreenRows; ++r) {
        SetCellValue(0, r, TypeWall);
        SetCellValue(ScreenColumns + 1, r, TypeWall);
    }
    for (int c = 1; c <= ScreenColumns; ++c) SetCellValue(c, 0, 0);
}

void BuildScreen() {
    bool done[ScreenColumns + 1][ScreenRows + 1] = {};
    int left = 0;
    for (int c = 1; c <= ScreenColumns; ++c) {
        for (int r = 1; r <= ScreenRows; ++r) {
            done[c][r] = SkippedByBuildUp(CellValue(c, r));
            if (!done[c][r]) ++left;
        }
    }
    ClearPicture();
    if (!OpenBlockFile("BLOCKS")) FatalDiskError("BLOCKS");
    while (left > 0) {
        int c, r;
        do {
            // Row first, then column: the order of the draws decides the pattern.
            r = Random(ScreenRows) + 1;
            c = Random(ScreenColumns) + 1;
        } while (done[c][r]);
        done[c][r] = true;
        --left;
        ReadHeldBlock(CellValue(c, r), ScratchBlock);
        DrawBlock(CellX(c), CellY(r), ScratchBlock);
        Delay(8);
    }
    CloseBlockFile();
}

void DrawFrontEndFrame() {
    LoadLevelMap(FrameRecord);
    BuildScreen();
}

void SetUpLifts() {
    AttemptRec& s = Attempt;
    s.liftCount = 0;
    for (int c = 1; c <= ScreenColumns; ++c) {
        for (int r = 1; r <= ScreenRows; ++r) {
            const uint8_t v = CellValue(c, r);
            if (CellType(v) != TypeLiftStart) continue;
            // More than a level holds: the cell stays as it is and makes no lift.
            if (s.liftCount == MaxLifts) continue;
            ReadHeldBlock(v, s.liftPicture);
            Lift& l = s.lifts[++s.liftCount];
            DrawBlock(CellX(c), CellY(r), PlayerPicture(0));
            l.bottomY = CellY(r);
            l.x = CellX(c);
            // The highest stop marker of the column sets the top.
            int stop = 0;
            for (int k = r - 1; k >= 1; --k) {
                if (CellValue(c, k) == LiftStopValue) stop = k;
            }
            StartLiftOnTrack(stop, r, &l.topY, &l.y, &l.speed);
            SetCellValue(c, r, 0);
        }
    }
}

void CountAmbrel() {
    AttemptRec& s = Attempt;
    s.ambrelTotal = 0;
    s.ambrelCollected = 0;
    for (int c = 1; c <= ScreenColumns; ++c) {
        for (int r = 1; r <= ScreenRows; ++r) {
            const uint8_t v = CellValue(c, r);
            if (CellType(v) != TypeAmbrelFloor) continue;
            // The picture of a taken pickup is the block 8 before the first ambrel's; a failed
            // read leaves the picture as it was.
            if (s.ambrelTotal == 0) ReadOpenBlock(v - 8, s.collectedPicture);
            ++s.ambrelTotal;
        }
    }
}

void SetUpGuards() {
    AttemptRec& s = Attempt;
    s.guardCount = 0;
    for (int c = 1; c <= ScreenColumns; ++c) {
        for (int r = 1; r <= ScreenRows; ++r) {
            const uint8_t v = CellValue(c, r);
            if (v < FirstGuardStart || v > LastGuardStart) continue;
            // More than a level holds: the cell stays as it is and makes no Kelthar.
            if (s.guardCount == MaxGuards) continue;
            const int n = ++s.guardCount;
            Guard& g = s.guards[n];
            g.x = CellX(c);
            g.y = static_cast<uint16_t>(CellY(r) + 8);
            g.step = (v >= 174 && v <= 176) ? 4 : -4;
            const uint8_t* picture = GuardPicture(v - 171);
            SaveSprite(n + 1, g.x, g.y, picture);
            StampPicture(g.x, g.y, picture);
            SetCellValue(c, r, 0);
        }
    }
}

void PlacePlayer() {
    AttemptRec& s = Attempt;
    for (int c = 1; c <= ScreenColumns; ++c) {
        for (int r = 1; r <= ScreenRows; ++r) {
            const uint8_t v = CellValue(c, r);
            if (v < FirstPlayerStart || v > LastPlayerStart) continue;
            s.playerX = CellX(c);
            s.playerY = CellY(r);
            s.facing = v < FirstLeftPlayerStart ? 1 : -1;
            const uint8_t* picture = PlayerPicture(v - 187);
            SaveSprite(1, s.playerX, s.playerY, picture);
            DrawBlock(s.playerX, s.playerY, picture);
            SetCellValue(c, r, 0);
            return;
        }
    }
}

}  // namespace rufo1
