// Screen utilities of the front end: opaque blocks, the square dissolve that changes pages, the
// start palette, the 64-entry colour ramps and the tinting of text drawn in colour 255.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/screen_utils.h"

#include <cstring>

#include "platform/blockcopy.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/random.h"
#include "world/portraits.h"

using namespace platform;
using namespace world;

namespace frontend {

uint8_t StartPalette[768];
uint8_t RampTable[768];
// Left all zero by DissolveToBlack; the options page also zeroes it and draws it to erase its
// walking figure.
uint8_t ScratchBlock[256];

void DrawBlock(uint16_t x, uint16_t y, const uint8_t* block) {
    SettleBlockRows(y);
    CopyBlock16({VisiblePicture, PictureWidth, PictureHeight}, x, y, block, BlockLook::Opaque, 0);
}

void DissolveToBlack() {
    constexpr int Columns = 20, Rows = 13;
    bool done[Columns][Rows] = {};
    std::memset(ScratchBlock, 0, sizeof ScratchBlock);
    // Counts the squares still to be blacked, 20 x 13 = 260. The bottom row of squares starts at y
    // = 192, so only its upper 8 rows fall on the picture.
    for (int left = Columns * Rows; left > 0; --left) {
        int c, r;
        do {
            // Column first, then row: the order of the draws decides the pattern.
            c = Random(Columns) + 1;
            r = Random(Rows) + 1;
        } while (done[c - 1][r - 1]);
        done[c - 1][r - 1] = true;
        DrawBlock(static_cast<uint16_t>(16 * (c - 1)), static_cast<uint16_t>(16 * (r - 1)),
                  ScratchBlock);
        // Squares drawn twice by the random numbers are rejected before this wait, so the waits
        // add up to 260 x 3 = 780 ms.
        Delay(3);
    }
}

void SaveStartPalette() { ReadPalette(StartPalette); }

// StartPalette is all zero until SaveStartPalette has run; restoring before that would turn every
// entry black.
void RestoreStartPalette() { WritePaletteRun(0, 256, StartPalette); }

void LoadPaletteBlock(int first, int count) {
    if (first < 0 || count <= 0 || first >= 256) return;
    if (first + count > 256) count = 256 - first;
    // The source is always RampTable from entry 0, whatever first is, so two ramps must each be
    // filled and loaded in turn.
    WritePaletteRun(first, count, RampTable);
}

void SetRampEntry(int i, uint8_t r, uint8_t g, uint8_t b) {
    RampTable[3 * i] = r;
    RampTable[3 * i + 1] = g;
    RampTable[3 * i + 2] = b;
}

void TintMarked(int x0, int y0, int x1, int y1, TintRule rule) {
    SettlePicture();
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > PictureWidth - 1) x1 = PictureWidth - 1;
    if (y1 > PictureHeight - 1) y1 = PictureHeight - 1;
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = VisiblePicture + PictureWidth * y;
        int x = x0;
        // Eight pixels at a time past those with no 255 among them: most of a box is not marked.
        for (; x + 8 <= x1 + 1; x += 8) {
            uint64_t v;
            std::memcpy(&v, row + x, 8);
            // A byte of 255 becomes 0 in ~v, so eight non-zero bytes mean that nothing here is
            // marked.
            if (NonZeroBytes(~v) == ~0ull) continue;
            for (int k = x; k < x + 8; ++k)
                if (row[k] == 255) row[k] = rule(k, y);
        }
        for (; x <= x1; ++x) {
            if (row[x] == 255) row[x] = rule(x, y);
        }
    }
}

void DrawPortrait(int n, int x, int y) {
    SettlePicture();
    // Nothing is clipped below: the whole portrait must fit inside the picture.
    const uint8_t* p = Portraits[n - 1];
    for (int r = 0; r < PortraitHeight; ++r)
        std::memcpy(VisiblePicture + PictureWidth * (y + r) + x, p + PortraitWidth * r,
                    PortraitWidth);
}

uint8_t ReadWholeKey() {
    const uint8_t key = ReadChar();
    // The check keeps a lone 0 from blocking until another key is typed.
    if (key == 0 && KeyWaiting()) ReadChar();
    return key;
}

uint8_t WaitForKey() {
    DrainTypedKeys();
    return ReadWholeKey();
}

bool WaitForYesOrNo() {
    // The previous pad screen is kept so that the caller's comes back once Y or N is read.
    const PadScreen before = SetPadScreen(PadScreen::YesNo);
    for (;;) {
        uint8_t ch = ReadChar();
        if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
        if (ch == 'Y' || ch == 'N') {
            SetPadScreen(before);
            return ch == 'Y';
        }
    }
}

}  // namespace frontend
