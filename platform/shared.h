// Small routines both games share: the picture stamp, the palette fade, the break key and the
// fatal disk-error exit.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Draws a 16 x 16 picture at (x, y) on the visible picture, colour 0 transparent; the sums
// x + j and y + i wrap in 16 bits, so positions a little left of or above 0 clip. A recolour
// other than 0 paints every opaque pixel in that colour (the games' frozen Kelthars).
void StampPicture(uint16_t x, uint16_t y, const uint8_t* picture, uint8_t recolour = 0);
// The same stamp into any 320 x 200 buffer (the games' off-screen pictures).
void StampPictureInto(uint8_t* buffer, uint16_t x, uint16_t y, const uint8_t* picture,
                      uint8_t recolour = 0);
// Brings palette entries 255 and 254 up from black in 31 steps, d ms apart.
void FadePair(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t d);
// Points Ctrl-Break at a routine that does nothing; the previous handler is kept, and put back
// at the program's exit.
void NeutraliseBreakKey();
// Puts the previous Ctrl-Break handler back.
void RestoreBreakKey();
// Undoes what is installed, prints "Disk access error." and ends the program with status 0;
// standard error is told which file could not be read, and in which directory.
[[noreturn]] void FatalDiskError(const char* file);
// A game's own undo step for the fatal exit (releasing its memory); run before graphics close.
void SetFatalReleaseHook(void (*release)());
// Prints one line on standard output (the text screen).
void PrintLine(const char* text);

}  // namespace platform
