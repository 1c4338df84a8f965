// Screen utilities of the front end: opaque blocks, the square dissolve, the start palette,
// colour ramps and marked (tinted) drawing.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace frontend {

// The palette as graphics start-up left it (768 bytes of 6-bit levels).
extern uint8_t StartPalette[768];
// Scratch table of 256 RGB entries that screens fill with ramps.
extern uint8_t RampTable[768];
// One 256-byte block buffer.
extern uint8_t ScratchBlock[256];

// Copies a 16 x 16 block opaque to the picture at (x, y); rows from 200 down and columns from
// 320 on are skipped.
void DrawBlock(uint16_t x, uint16_t y, const uint8_t* block);
// Covers the picture with black 16 x 16 squares in random order, 3 ms a square.
void DissolveToBlack();
// Reads all 256 palette entries into StartPalette.
void SaveStartPalette();
// Writes StartPalette back.
void RestoreStartPalette();
// Writes RampTable entries 0..count-1 to palette entries first..first+count-1.
void LoadPaletteBlock(int first, int count);
// Sets RampTable entry i (0..255) to (r, g, b).
void SetRampEntry(int i, uint8_t r, uint8_t g, uint8_t b);
// The colour a marked pixel at (x, y) gets.
using TintRule = uint8_t (*)(int x, int y);
// Replaces every pixel of colour 255 in the rectangle (inclusive) by rule(x, y).
void TintMarked(int x0, int y0, int x1, int y1, TintRule rule);
// Draws portrait n (1..4) of world::Portraits opaque with its top-left corner at (x, y).
void DrawPortrait(int n, int x, int y);
// Reads one typed key, waiting for it, and both bytes of a key that types two (0 and its scan
// code, such as the cursor keys and Page Down), so that no second byte reaches the next screen;
// returns the first byte.
uint8_t ReadWholeKey();
// Throws away the waiting typed keys, then reads one key whole (ReadWholeKey), waiting for it.
uint8_t WaitForKey();
// Reads typed characters until Y or N (either case) comes; true for Y.
bool WaitForYesOrNo();

}  // namespace frontend
