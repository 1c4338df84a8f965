// The 320 x 200 picture of 256 colours: one palette index per pixel, and the palette of
// 256 entries of 6-bit levels.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <cstdio>

namespace platform {

// Width of the picture in pixels.
constexpr int PictureWidth = 320;
// Height of the picture in pixels.
constexpr int PictureHeight = 200;
// Bytes in the picture (and in every ScreenBuffer).
constexpr int PictureBytes = 64000;

// The visible picture: pixel (x, y) is byte 320 * y + x.
extern uint8_t VisiblePicture[PictureBytes];

// The routine that draws a picture the program owes, nullptr when it owes none. A program that
// composes a picture no one can see yet may keep what it needs to draw it and owe it instead.
extern void (*OwedPicture)();
// The rows of VisiblePicture that the owed picture draws (it reads none of them).
extern int OwedFirstRow, OwedLastRow;
// Owes the picture that compose draws into rows first to last of VisiblePicture (and into the
// program's own buffers), exactly as it would have been drawn now; the owed one before it is
// settled first unless compose draws over everything it drew.
inline void OwePicture(void (*compose)(), int first, int last) {
    OwedPicture = compose;
    OwedFirstRow = first;
    OwedLastRow = last;
}
// Draws the owed picture, if any. Whatever reads or writes VisiblePicture (or a buffer an owed
// picture draws into) calls this first: the screenshots, the display's refresh, the drawing
// operations and the screens' own writes.
inline void SettlePicture() {
    if (!OwedPicture) return;
    void (*compose)() = OwedPicture;
    OwedPicture = nullptr;
    compose();
}
// For a drawing operation that only writes rows first to last of VisiblePicture (reading at most
// those rows): draws the owed picture first only when it draws any of them, since writes to
// other rows come out the same in either order.
inline void SettlePictureRows(int first, int last) {
    if (OwedPicture && first <= OwedLastRow && last >= OwedFirstRow) SettlePicture();
}
// SettlePictureRows for the 16 rows of a block or figure drawn at y, or for every row when those
// wrap past the top (y is taken in 16 bits, as the drawing does).
inline void SettleBlockRows(uint16_t y) {
    if (y <= PictureHeight - 16)
        SettlePictureRows(y, y + 15);
    else
        SettlePicture();
}

// Sets palette entry n to (r, g, b), levels 0..63 (higher bits are dropped).
void SetPaletteEntry(uint8_t n, uint8_t r, uint8_t g, uint8_t b);
// Writes count entries from rgb (3 bytes an entry) starting at entry first.
void WritePaletteRun(int first, int count, const uint8_t* rgb);
// Reads all 256 entries into out (768 bytes).
void ReadPalette(uint8_t out[768]);
// The palette as 768 bytes of 6-bit levels, for the display backends.
const uint8_t* PaletteLevels();
// Loads the standard default palette of the 256-colour mode.
void LoadDefaultPalette();
// The default palette, 768 bytes.
const uint8_t* DefaultPalette();
// 6-bit level to 8-bit: 63 becomes 255.
uint8_t Level8(uint8_t level6);

// Writes the picture through the current palette to a PNG file (a testing output: written as a
// stream, its close checked); false on failure.
bool WritePicturePng(const char* path);
// Writes any 8-bit indexed image through the given palette (768 bytes, 6-bit) to a PNG file as a
// stream, its close checked; with zeroTransparent, colour 0 is marked transparent. False on failure.
bool WriteIndexedPng(const char* path, const uint8_t* pixels, int width, int height,
                     const uint8_t* palette6,
                     bool zeroTransparent = false);
// The same image saved as a file of the tools: through the crash-safe writer and its rules.
// 0 or the error number (files.h).
int SaveIndexedPng(const char* path, const uint8_t* pixels, int width, int height,
                   const uint8_t* palette6, bool zeroTransparent = false);
// Encodes the image as PNG onto an open stream (png_libpng.cpp, or png_plain.cpp in the browser
// build); false when it cannot.
bool EncodeIndexedPng(std::FILE* out, const uint8_t* pixels, int width, int height,
                      const uint8_t* palette6, bool zeroTransparent);

}  // namespace platform
